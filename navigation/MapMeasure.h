#pragma once
// Measuring on the map with a right-button drag.
//
// A press becomes a drag once the pointer has moved at least sqrt(17) pixels (dx² + dy² >= 17:
// 4 and 1 pixels measure, 4 and 0 still open the context menu). Distance is plain grid
// distance; the bearing is grid bearing in degrees clockwise from grid north, 0 <= b < 360
// (east 90, south 180, west 270).
// Plain C++, no Qt.
namespace nvs {

inline bool MeasureDragReached(int dx, int dy) { return dx * dx + dy * dy >= 17; }

struct MeasureFigures {
    double distance = 0;
    double bearing = 0;
};

MeasureFigures MeasureBetween(double originX, double originY, double x, double y);

}  // namespace nvs
