#include "canvas/CoordinateLimit.h"

#include <cmath>

#include "canvas/NCircle.h"
#include "canvas/NPoint.h"
#include "canvas/NText.h"

namespace nvs {

bool CoordinateLimit::Holds(const TNShape& s) {
    // The box must be one: finite and in order, whatever the shape's positions.
    if (!(std::isfinite(s.MinX) && std::isfinite(s.MaxX) && std::isfinite(s.MinY) && std::isfinite(s.MaxY)) ||
        s.MinX > s.MaxX || s.MinY > s.MaxY)
        return false;
    switch (s.ShapeType) {
        case ShapePoint: {
            const auto& p = static_cast<const TNPoint&>(s);
            return Within(p.X, p.Y) && Within(p.Size());
        }
        case ShapeText: {
            const auto& t = static_cast<const TNText&>(s);
            return Within(t.X, t.Y) && Within(t.FontSize());
        }
        case ShapeCircle: {
            const auto& c = static_cast<const TNCircle&>(s);
            return Within(c.CX, c.CY) && Within(c.Radius);
        }
        default:
            // Lines, rectangles, ellipses, polylines and arcs: the box is that of their
            // positions.
            return Within(s.MinX, s.MinY) && Within(s.MaxX, s.MaxY);
    }
}

}  // namespace nvs
