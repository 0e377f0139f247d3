#pragma once
// A vessel symbol read back from a map layer's lines: the bearing of its bow line, or the arms
// of the cross drawn for a boat without a direction.
#include <cmath>

#include "canvas/NorvikCanvas.h"

namespace nvs::test {

// a - b as a turn in (-180, 180].
inline double Turn(double a, double b) { return std::remainder(a - b, 360.0); }

inline double LineBearing(double x1, double y1, double x2, double y2) {
    return std::atan2(x2 - x1, y2 - y1) * 180.0 / M_PI;
}

// The bearing of the line that starts at the centre (e, n) and is `length` long (a symbol's
// bow line) among a layer's shapes; NaN when there is none.
inline double BowBearing(const TNorvikCanvas* map, int layer, double e, double n, double length) {
    for (int shape : map->GetLayerShapeNumbers(layer)) {
        double x1, y1, x2, y2;
        if (!map->GetLineEnds(shape, x1, y1, x2, y2)) continue;
        if (std::hypot(x1 - e, y1 - n) < 0.05 && std::fabs(std::hypot(x2 - x1, y2 - y1) - length) < 0.1)
            return LineBearing(x1, y1, x2, y2);
    }
    return NAN;
}

// The number of lines of the given length centred on (e, n): the arms of a cross.
inline int CrossArms(const TNorvikCanvas* map, int layer, double e, double n, double length) {
    int arms = 0;
    for (int shape : map->GetLayerShapeNumbers(layer)) {
        double x1, y1, x2, y2;
        if (!map->GetLineEnds(shape, x1, y1, x2, y2)) continue;
        if (std::hypot((x1 + x2) / 2 - e, (y1 + y2) / 2 - n) < 0.05 &&
            std::fabs(std::hypot(x2 - x1, y2 - y1) - length) < 0.1)
            ++arms;
    }
    return arms;
}

}  // namespace nvs::test
