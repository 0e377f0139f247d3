/*
 * Keeps an ellipse as two corners, which Move and Scale shift before UpdateBounds derives the box.
 * HitTest works out centre and half axes from the same corners, so it does not depend on the
 * stored box. Draw hands the mapped corners to the painter.
 */
#include "canvas/NEllipse.h"

#include <algorithm>
#include <cmath>

namespace nvs {

TNEllipse::TNEllipse(double x1, double y1, double x2, double y2, int layerId) : X1(x1), Y1(y1), X2(x2), Y2(y2) {
    LayerId = layerId;
    ShapeType = ShapeEllipse;
    UpdateBounds();
}

void TNEllipse::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                     int width, int height) {
    if (!Visible) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    canvas.SetPen(ShapeColor(), PenWidth());
    canvas.SetBrush(BrushColor(), BrushStyle());
    canvas.Ellipse(map.Px(X1), map.Py(Y1), map.Px(X2), map.Py(Y2));
}

bool TNEllipse::HitTest(double x, double y, double tolerance) const {
    const double rx = std::fabs(X2 - X1) / 2, ry = std::fabs(Y1 - Y2) / 2;
    // A flat box would divide by zero below, so it is never hit.
    if (rx == 0 || ry == 0) return false;
    const double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    // The sum is 1 on the outline. Half axes 10 and 5 with tolerance 1 give a limit of 0.2: a
    // point 10.9 right of the centre yields 0.1881 and hits, one at 11 yields 0.21 and misses.
    return std::fabs(u * u + v * v - 1) <= tolerance / std::min(rx, ry);
}

// The corners may come in either order, and a negative scale factor swaps them.
void TNEllipse::UpdateBounds() {
    MinX = std::min(X1, X2); MaxX = std::max(X1, X2);
    MinY = std::min(Y1, Y2); MaxY = std::max(Y1, Y2);
}

void TNEllipse::Move(double dx, double dy) {
    X1 += dx; Y1 += dy; X2 += dx; Y2 += dy;
    UpdateBounds();
}

void TNEllipse::Scale(double sx, double sy, double cx, double cy) {
    X1 = (X1 - cx) * sx + cx; Y1 = (Y1 - cy) * sy + cy;
    X2 = (X2 - cx) * sx + cx; Y2 = (Y2 - cy) * sy + cy;
    UpdateBounds();
}

void TNEllipse::Rotate(double, double, double) { UpdateBounds(); }

}  // namespace nvs
