#pragma once
// The survey lines made from a route (grid metres, x = easting, y = northing).
//
// Perpendicular: for every route segment P -> Q of length len (segments shorter than 1 mm
// get none), cross lines at t = 0, s, 2s, ... while t <= len, each centred on the route and
// running from C + L * n to C - L * n, n the unit normal to the left of travel. Every segment
// starts again at t = 0, so a segment that is a whole multiple of s long ends on a line and
// the next one begins with another line on the same vertex. The positions are i * s for an
// integer i, not a running sum, so no rounding drift adds or drops a line at the far end.
//
// Parallel: m = trunc(L / s) offsets e = s, 2s .. m s on each side (left line first, then
// the right one, for each e). A vertex is moved by e along its normal: at the ends the left
// normal of the end segment, at an inner vertex the unit bisector of the two segment normals
// (not lengthened to a mitre, so near corners the lines come closer than e). A segment of
// 1 mm or less has the normal (0, 0); a bisector of length 1 mm or less is used unchanged.
//
// Spacing and length must be positive (the window replaces others by its defaults). The
// number of lines is bounded by maxLines: a spacing of a few millimetres over a long route
// would otherwise make millions of shapes at every keystroke. Plain C++, no Qt.
#include <cstddef>
#include <vector>

#include "canvas/CanvasModel.h"

namespace nvs {

struct RunlinePlan {
    std::vector<std::vector<TNPoint2>> lines;  // in drawing order, the route copy not included
    std::size_t wanted = 0;                    // lines the route and values ask for
    bool capped = false;                       // wanted > the lines made
};

inline constexpr std::size_t kMaxRunlines = 20000;

RunlinePlan PlanRunlines(const std::vector<TNPoint2>& route, double spacing, double length, bool perpendicular,
                         std::size_t maxLines = kMaxRunlines);

}  // namespace nvs
