/*
 * Keeps a circle as centre and radius and derives its box and pixels from them. The constructor
 * and the transforms finish with UpdateBounds, so the box follows changes made through them. Draw
 * and HitTest work from centre and radius, not from the box.
 */
#include "canvas/NCircle.h"

#include <cmath>

namespace nvs {

TNCircle::TNCircle(double cx, double cy, double radius, int layerId) : CX(cx), CY(cy), Radius(radius) {
    LayerId = layerId;
    ShapeType = ShapeCircle;
    UpdateBounds();
}

void TNCircle::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                    int width, int height) {
    if (!Visible) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    const int pcx = map.Px(CX), pcy = map.Py(CY);
    // Adding 0.5 before floor rounds to the nearest pixel: 2.4 gives 2, 2.5 gives 3.
    const int rx = ClampToInt(std::floor(Radius * map.sx + 0.5));
    const int ry = ClampToInt(std::floor(Radius * map.sy + 0.5));
    canvas.SetPen(ShapeColor(), PenWidth());
    canvas.SetBrush(BrushColor(), BrushStyle());
    canvas.Ellipse(pcx - rx, pcy - ry, pcx + rx, pcy + ry);
}

// With radius 10 and tolerance 1, distances of 9 to 11 from the centre hit.
bool TNCircle::HitTest(double x, double y, double tolerance) const {
    return std::fabs(std::hypot(x - CX, y - CY) - Radius) <= tolerance;
}

void TNCircle::UpdateBounds() {
    MinX = CX - Radius; MaxX = CX + Radius;
    MinY = CY - Radius; MaxY = CY + Radius;
}

void TNCircle::Move(double dx, double dy) {
    CX += dx; CY += dy;
    UpdateBounds();
}

void TNCircle::Scale(double sx, double sy, double cx, double cy) {
    CX = (CX - cx) * sx + cx;
    CY = (CY - cy) * sy + cy;
    // The mean factor keeps the shape round: sx 2 and sy 4 triple the radius.
    Radius *= (sx + sy) / 2;
    UpdateBounds();
}

void TNCircle::Rotate(double degrees, double cx, double cy) {
    const double a = degrees * M_PI / 180.0;
    RotatePoint(CX, CY, std::cos(a), std::sin(a), cx, cy);
    UpdateBounds();
}

}  // namespace nvs
