#include "navigation/MapFollow.h"

#include <algorithm>
#include <cmath>

namespace nvs {

bool FollowPoint(CanvasModel& map, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const double w = map.ViewRight - map.ViewLeft, h = map.ViewTop - map.ViewBottom;
    bool inside;
    if (!(w > 0) || !(h > 0)) {
        inside = false;
    } else if (map.Rotation != 0) {
        // Turned about some point, the view's corners move; a circle about the centre that
        // the margin leaves stays in sight however the map is turned.
        const double cx = map.ViewLeft + w / 2, cy = map.ViewBottom + h / 2;
        inside = std::hypot(x - cx, y - cy) <= (0.5 - FollowMargin) * std::min(w, h);
    } else {
        inside = x >= map.ViewLeft + FollowMargin * w && x <= map.ViewRight - FollowMargin * w &&
                 y >= map.ViewBottom + FollowMargin * h && y <= map.ViewTop - FollowMargin * h;
    }
    if (inside) return false;
    map.CenterOn(x, y);
    return true;
}

}  // namespace nvs
