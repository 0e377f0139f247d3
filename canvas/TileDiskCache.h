#pragma once
// The disk cache of map tiles: one JPEG file per tile, <folder><zoom>/<x>_<y>.jpg. Only bytes
// that pass the tile acceptance rule are stored, each through a temporary file in the same
// folder that is flushed and renamed over the old one, so a crash or a full disk leaves the old
// tile or the new one, never a short file. Files read back are checked by the same rule, so a
// damaged file is never shown (a later download simply replaces it). Only Clear deletes
// files. Safe to use from any thread.
#include <QImage>
#include <QString>

#include <vector>

#include "canvas/TileMath.h"

namespace nvs {

class TileDiskCache {
public:
    // The folder used when none is set: "MapCache/" in the program's cache folder.
    static QString DefaultFolder();

    // An empty folder means DefaultFolder(). The folder name gets a trailing '/'.
    explicit TileDiskCache(const QString& folder = QString());

    QString Folder() const { return folder_; }
    QString FilePath(const TileId& tile) const;

    // Reads and checks the tile's file; false (and a null image) when it is missing or bad.
    bool Load(const TileId& tile, QImage& image) const;
    // Stores an accepted tile body. False when the folder or file cannot be written.
    bool Store(const TileId& tile, const std::vector<unsigned char>& body) const;
    // Deletes every stored tile (the zoom folders' tile files and the folders, when empty).
    // Returns the number of tile files deleted; *failed, when given, the number that could
    // not be.
    int Clear(int* failed = nullptr) const;

private:
    QString folder_;
};

}  // namespace nvs
