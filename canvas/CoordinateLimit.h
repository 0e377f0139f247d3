#pragma once
// The map's one limit of coordinates (MapLimits::kMaxCoordinate), held to a shape: what every
// importer skips (and counts) and what zoom to extents takes, so that whatever the map takes
// in, zoom to extents shows.
//
// A shape's positions (a point, a text's anchor, a line's ends, a rectangle's or an ellipse's
// corners, a polyline's vertices, an arc's three points, a circle's centre) and its sizes (a
// circle's radius, a text's height, a point's marker) are held to the limit, each in
// magnitude, and NaN is beyond it. Its box may reach past the limit by what is drawn about a
// position (a marker, a text's run): a point at exactly the limit lies within it.
#include "canvas/MapLimits.h"

namespace nvs {

class TNShape;

class CoordinateLimit {
public:
    static bool Within(double v) { return v >= -MapLimits::kMaxCoordinate && v <= MapLimits::kMaxCoordinate; }
    static bool Within(double x, double y) { return Within(x) && Within(y); }
    static bool Holds(const TNShape& shape);
};

}  // namespace nvs
