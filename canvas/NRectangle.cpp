/*
 * Draws, hit-tests and transforms a rectangle held as two opposite world corners. The corners may
 * come in any order, so drawing, hit tests and bounds sort them with min and max. Move and Scale
 * change the corners and then call UpdateBounds, which keeps MinX..MaxY true to them.
 */
#include "canvas/NRectangle.h"

#include <algorithm>
#include <cmath>

namespace nvs {

TNRectangle::TNRectangle(double x1, double y1, double x2, double y2, int layerId, bool rounded, double value)
    : X1(x1), Y1(y1), X2(x2), Y2(y2), Value(value), Rounded(rounded) {
    LayerId = layerId;
    ShapeType = rounded ? ShapeRoundRectangle : ShapeRectangle;
    UpdateBounds();
}

void TNRectangle::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                       int width, int height) {
    if (!Visible) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    const int ax = map.Px(X1), ay = map.Py(Y1), bx = map.Px(X2), by = map.Py(Y2);
    // Sorted in pixels because Py flips Y: with top 100 and one pixel per metre, Y 90 is row 10
    // and Y 20 is row 80.
    const int l = std::min(ax, bx), r = std::max(ax, bx), t = std::min(ay, by), b = std::max(ay, by);
    // A selected cell leaves this branch: a fill has no outline to show in red.
    if (PenWidth() == 0 && BrushStyle() == 0 && !Selected && !Rounded) {
        // Grid cells: fill only, so neighbouring cells show no seams.
        canvas.SetBrush(BrushColor(), 0);
        canvas.FillRect(l, t, r, b);
        return;
    }
    canvas.SetPen(ShapeColor(), PenWidth());
    canvas.SetBrush(BrushColor(), BrushStyle());
    if (Rounded) {
        const int c = ClampToInt(std::min(map.sx, map.sy) * CornerRadius);
        canvas.RoundRect(l, t, r, b, c, c);
    } else {
        canvas.Rectangle(l, t, r, b);
    }
}

bool TNRectangle::HitTest(double x, double y, double tolerance) const {
    return std::min(X1, X2) - tolerance <= x && x <= std::max(X1, X2) + tolerance &&
           std::min(Y1, Y2) - tolerance <= y && y <= std::max(Y1, Y2) + tolerance;
}

void TNRectangle::UpdateBounds() {
    MinX = std::min(X1, X2); MaxX = std::max(X1, X2);
    MinY = std::min(Y1, Y2); MaxY = std::max(Y1, Y2);
}

void TNRectangle::Move(double dx, double dy) {
    X1 += dx; Y1 += dy; X2 += dx; Y2 += dy;
    UpdateBounds();
}

// A corner at 30 with centre 10 and factor 2 moves to 50; a negative factor swaps the sides, which
// the sorting absorbs.
void TNRectangle::Scale(double sx, double sy, double cx, double cy) {
    X1 = (X1 - cx) * sx + cx; Y1 = (Y1 - cy) * sy + cy;
    X2 = (X2 - cx) * sx + cx; Y2 = (Y2 - cy) * sy + cy;
    UpdateBounds();
}

void TNRectangle::Rotate(double, double, double) { UpdateBounds(); }

}  // namespace nvs
