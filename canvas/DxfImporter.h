#pragma once
// DXF import into one locked layer of the canvas, "_dxf_" and the file's name. The map canvas
// holds one importer and forwards ImportDXF, LoadDXF, FindDxfBlock and GetDxfLayerId to it.
//
// The whole file is read and converted before the canvas is touched: a file that is missing,
// unreadable, without an ENTITIES section or without a single shape the importer can make
// leaves the canvas, the import layer and its earlier shapes as they were. Only then is the
// import layer emptied and filled, so importing the same file twice leaves one copy.
// An entity whose shape lies beyond the map's limit of coordinates (CoordinateLimit) is
// skipped and counted, and the import says how many, with the line the first begins at.
#include <memory>
#include <string>
#include <vector>

#include "canvas/DxfReader.h"
#include "canvas/NDxfBlock.h"

namespace nvs {

class CanvasModel;

class DxfImporter {
public:
    // The message shown when the file has no ENTITIES section.
    static constexpr const char* NoEntitiesMessage = "DXF load failed: ENTITIES section not found";
    static constexpr const char* TruncatedMessage =
        "DXF load failed: the file ends inside a section (no ENDSEC); it is incomplete and was not loaded";

    // True when at least one shape was made. fileName is UTF-8.
    bool ImportDXF(CanvasModel& canvas, const std::string& fileName);
    bool LoadDXF(CanvasModel& canvas, const std::string& fileName) { return ImportDXF(canvas, fileName); }
    // The first block of the latest import with exactly that name, or null.
    TNDxfBlock* FindDxfBlock(const std::string& name) const;
    int GetDxfLayerId() const { return DxfLayerId; }

    int DxfLayerId = 0;
    std::vector<std::unique_ptr<TNDxfBlock>> DxfBlocks;

    // The import layer's name for a file path: "_dxf_" and the name without its folder.
    static std::string ImportLayerName(const std::string& fileName);
};

}  // namespace nvs
