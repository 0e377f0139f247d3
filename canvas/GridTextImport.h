#pragma once
// Loads x, y, z grid text onto a layer of the canvas, coloured by the ramp: a filled cell per
// point when the points form a regular lattice, else a small coloured point. The map canvas
// forwards LoadXyzGrid here. The whole file is read and checked first: a file that cannot be
// read or holds no valid line adds nothing.
#include <string>

namespace nvs {

class CanvasModel;

class GridTextImport {
public:
    // zMin and zMax bound the ramp; both 0: the smallest and largest z read. fileName is UTF-8.
    static bool LoadXyzGrid(CanvasModel& canvas, const std::string& fileName, int layerId, double zMin, double zMax);
};

}  // namespace nvs
