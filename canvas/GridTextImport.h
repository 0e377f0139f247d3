#pragma once
// Loads x, y, z grid text onto a layer of the canvas, coloured by the ramp: a filled cell per
// point when the points form a regular lattice, else a small coloured point. The map canvas
// forwards LoadXyzGrid here. The whole file is read and checked first: a file that cannot be
// read, is empty, holds no valid line or would take the map past its limits adds nothing, and
// says why. A line whose x, y or z (or whose cell) lies beyond the map's limit of coordinates
// is skipped and counted, and said with the first such line.
#include <string>

namespace nvs {

class CanvasModel;

// What a load did: why nothing was loaded (empty when the shapes went in), and the lines
// skipped for lying beyond the map's limit.
struct GridTextLoad {
    std::string failure;
    long long shapes = 0;
    long long beyondMap = 0;
    long long firstBeyondLine = 0;
    bool Loaded() const { return failure.empty(); }
    // The lines beyond the map's limit in one sentence; empty when there were none.
    std::string Beyond(const std::string& fileName) const;
};

class GridTextImport {
public:
    // zMin and zMax bound the ramp; both 0: the smallest and largest z read. fileName is UTF-8.
    static GridTextLoad Load(CanvasModel& canvas, const std::string& fileName, int layerId, double zMin, double zMax);
    // Load, saying through the message sink why nothing was loaded, or what was skipped.
    static bool LoadXyzGrid(CanvasModel& canvas, const std::string& fileName, int layerId, double zMin, double zMax);
};

}  // namespace nvs
