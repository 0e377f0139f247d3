/*
 * Draws, tests and transforms a segment kept as two end points, with its memory taken from a pool.
 * The constructor and the transforms change the ends first and then call UpdateBounds, so the box
 * matches them. Draw and HitTest read the ends themselves, not the box.
 */
#include "canvas/NLine.h"

#include "canvas/ShapePool.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace nvs {

// The size is that of the object being made, which in a class derived from TNLine may exceed
// sizeof(TNLine). Memory taken here must go back through the operator delete below.
void* TNLine::operator new(std::size_t size) { return PooledNew<TNLine>(size); }

void TNLine::operator delete(void* p, std::size_t size) noexcept { PooledDelete<TNLine>(p, size); }

TNLine::TNLine(double x1, double y1, double x2, double y2, int layerId) : X1(x1), Y1(y1), X2(x2), Y2(y2) {
    LayerId = layerId;
    ShapeType = ShapeLine;
    UpdateBounds();
}

void TNLine::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                  int width, int height) {
    if (!Visible) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    canvas.SetPen(ShapeColor(), PenWidth());
    canvas.MoveTo(map.Px(X1), map.Py(Y1));
    canvas.LineTo(map.Px(X2), map.Py(Y2));
}

// The limit itself counts as a hit.
bool TNLine::HitTest(double x, double y, double tolerance) const {
    return PointSegmentDistance(x, y, X1, Y1, X2, Y2) <= tolerance;
}

void TNLine::UpdateBounds() {
    MinX = std::min(X1, X2);
    MaxX = std::max(X1, X2);
    MinY = std::min(Y1, Y2);
    MaxY = std::max(Y1, Y2);
}

void TNLine::Move(double dx, double dy) {
    X1 += dx; Y1 += dy; X2 += dx; Y2 += dy;
    UpdateBounds();
}

// Each end keeps its offset from (cx, cy) times the factor: x 13 about cx 10 with sx 2 becomes 16.
void TNLine::Scale(double sx, double sy, double cx, double cy) {
    X1 = (X1 - cx) * sx + cx; Y1 = (Y1 - cy) * sy + cy;
    X2 = (X2 - cx) * sx + cx; Y2 = (Y2 - cy) * sy + cy;
    UpdateBounds();
}

void TNLine::Rotate(double degrees, double cx, double cy) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    RotatePoint(X1, Y1, c, s, cx, cy);
    RotatePoint(X2, Y2, c, s, cx, cy);
    UpdateBounds();
}

}  // namespace nvs
