#include "canvas/NShape.h"

#include <cmath>

namespace nvs {

int ClampToInt(double v) {
    if (!(v == v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int>(v);
}

TNPixelMap::TNPixelMap(double l, double right, double t, double bottom, int width, int height)
    : left(l), top(t) {
    const double w = right - l, h = t - bottom;
    valid = w != 0 && h != 0 && width > 0 && height > 0 && std::isfinite(w) && std::isfinite(h);
    if (valid) {
        sx = width / w;
        sy = height / h;
        valid = std::isfinite(sx) && std::isfinite(sy);
    }
}

int TNPixelMap::Px(double x) const { return ClampToInt(std::floor((x - left) * sx + 0.5)); }
int TNPixelMap::Py(double y) const { return ClampToInt(std::floor((top - y) * sy + 0.5)); }

double PointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double l = dx * dx + dy * dy;
    if (l == 0) return std::hypot(px - x1, py - y1);
    double t = ((px - x1) * dx + (py - y1) * dy) / l;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

}  // namespace nvs
