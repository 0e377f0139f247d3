/*
 * Draws, tests and transforms a shape kept as three points. The constructor and the transforms end
 * in UpdateBounds, because HitTest reads only the box. Code that sets a coordinate directly must
 * call UpdateBounds itself before the next test. Draw works from the points and does not need the
 * box.
 */
#include "canvas/NArc.h"

#include <algorithm>
#include <cmath>

namespace nvs {

TNArc::TNArc(double x1, double y1, double x2, double y2, double x3, double y3, int layerId)
    : X1(x1), Y1(y1), X2(x2), Y2(y2), X3(x3), Y3(y3) {
    LayerId = layerId;
    ShapeType = ShapeArc3P;
    UpdateBounds();
}

void TNArc::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                 int width, int height) {
    if (!Visible) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    canvas.SetPen(ShapeColor(), PenWidth());
    canvas.MoveTo(map.Px(X1), map.Py(Y1));
    canvas.LineTo(map.Px(X2), map.Py(Y2));
    canvas.LineTo(map.Px(X3), map.Py(Y3));
}

// The box grows by tolerance on each side, limits included: an x range of 0 to 10 with tolerance 2
// accepts -2 to 12.
bool TNArc::HitTest(double x, double y, double tolerance) const {
    return MinX - tolerance <= x && x <= MaxX + tolerance && MinY - tolerance <= y && y <= MaxY + tolerance;
}

void TNArc::UpdateBounds() {
    MinX = std::min({X1, X2, X3}); MaxX = std::max({X1, X2, X3});
    MinY = std::min({Y1, Y2, Y3}); MaxY = std::max({Y1, Y2, Y3});
}

void TNArc::Move(double dx, double dy) {
    X1 += dx; Y1 += dy; X2 += dx; Y2 += dy; X3 += dx; Y3 += dy;
    UpdateBounds();
}

void TNArc::Scale(double sx, double sy, double cx, double cy) {
    X1 = (X1 - cx) * sx + cx; Y1 = (Y1 - cy) * sy + cy;
    X2 = (X2 - cx) * sx + cx; Y2 = (Y2 - cy) * sy + cy;
    X3 = (X3 - cx) * sx + cx; Y3 = (Y3 - cy) * sy + cy;
    UpdateBounds();
}

// The box is taken anew from the turned points; turning the old box could give one too large.
void TNArc::Rotate(double degrees, double cx, double cy) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    RotatePoint(X1, Y1, c, s, cx, cy);
    RotatePoint(X2, Y2, c, s, cx, cy);
    RotatePoint(X3, Y3, c, s, cx, cy);
    UpdateBounds();
}

}  // namespace nvs
