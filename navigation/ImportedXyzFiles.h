#pragma once
// The XYZ files imported in this run, so that importing one again is skipped while it would
// change nothing: only when the file is the very version imported (same size, same
// modification time to the nanosecond, same file) and the map still holds exactly what that
// import put on it. A file rewritten within the same second, or one whose soundings were
// deleted, moved or replaced since, is read again. Plain C++, no Qt; kept for the run only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/MappedFile.h"

namespace nvs {

class CanvasModel;

class ImportedXyzFiles {
public:
    // True when importing path again would change nothing: now is the version imported last
    // from there, and the layer it went into holds what it held right after.
    bool Unchanged(const std::string& path, const FileStamp& now, const CanvasModel& map) const;
    // The version of path that was just imported into the layer.
    void Imported(const std::string& path, const FileStamp& stamp, const CanvasModel& map, int layerId);

    // What a layer holds, in drawing order: the kind, box and text of every shape, folded
    // into one number, with the count of shapes beside it. Shape numbers are left out, so a
    // project saved and opened again still holds what the file gave.
    struct LayerContent {
        std::size_t shapes = 0;
        std::uint64_t fold = 0;
        bool operator==(const LayerContent&) const = default;
    };
    static LayerContent ContentOf(const CanvasModel& map, int layerId);

private:
    struct Entry {
        FileStamp stamp;
        std::string layerName;
        LayerContent content;
    };
    std::map<std::string, Entry> files_;
};

}  // namespace nvs
