/*
 * Turns the offset between two grid points into distance and bearing.
 */
#include "navigation/MapMeasure.h"

#include <cmath>

namespace nvs {

MeasureFigures MeasureBetween(double originX, double originY, double x, double y) {
    const double dx = x - originX, dy = y - originY;
    MeasureFigures m;
    m.distance = std::sqrt(dx * dx + dy * dy);
    if (dx == 0 && dy == 0) return m;
    // With dx first, north is 0 and west -90, wrapped to 270.
    double b = std::atan2(dx, dy) * 180.0 / M_PI;
    if (b < 0) b += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360.
    if (b >= 360.0) b -= 360.0;
    m.bearing = b;
    return m;
}

}  // namespace nvs
