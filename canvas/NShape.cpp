/*
 * Measures how far a point lies from a segment, and reads and sets a shape's tag, which a text may
 * leave to its own string.
 */
#include "canvas/NShape.h"

#include <cmath>

#include "canvas/NText.h"

namespace nvs {

double PointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double l = dx * dx + dy * dy;
    if (l == 0) return std::hypot(px - x1, py - y1);
    double t = ((px - x1) * dx + (py - y1) * dy) / l;
    // Held to 0..1 so that a point past an end measures to that end.
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
}

std::string_view TNShape::Tag() const {
    // The cast is valid only while TNText objects alone set this flag.
    if (tagIsText_) return static_cast<const TNText*>(this)->Text().view();
    return look_->Tag.view();
}

void TNShape::SetTag(std::string_view v) {
    if (!tagIsText_ && look_->Tag == v) return;
    tagIsText_ = false;
    EditLook([v](ShapeLook& l) { l.Tag = v; });
}

}  // namespace nvs
