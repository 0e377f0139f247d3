#pragma once
// Following a boat on the map without rebuilding the picture at every fix: the view moves
// only when the followed point has come within a margin of the view's edge, and then puts
// it back in the middle. Between those moves the boat and its track are drawn over the
// cached picture. Plain C++ on the canvas model.
#include "canvas/CanvasModel.h"

namespace nvs {

// Share of the view's width and height kept free at each side before the view moves.
constexpr double FollowMargin = 0.2;

// Re-centres the map on (x, y) when that point lies outside the view shrunk by the margin
// (on a rotated map: farther from the centre than the circle the margin leaves); returns
// whether it moved the view.
bool FollowPoint(CanvasModel& map, double x, double y);

}  // namespace nvs
