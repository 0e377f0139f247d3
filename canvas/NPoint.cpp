/*
 * Draws a point as a marker whose form follows the pen width, and keeps a box of half side Size
 * around it. The marker is sized in pixels and the box in world units, so neither follows from the
 * other. HitTest uses neither, only the distance to the point. Objects come from the shape pool
 * through the class's own new and delete.
 */
#include "canvas/NPoint.h"

#include "canvas/ShapePool.h"

#include <cmath>

namespace nvs {

TNPoint::TNPoint(double x, double y, int layerId) : X(x), Y(y) {
    LayerId = layerId;
    ShapeType = ShapePoint;
    UpdateBounds();
}

void TNPoint::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                   int width, int height) {
    if (!Visible) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    const int px = map.Px(X), py = map.Py(Y);
    const TColor color = ShapeColor();
    const int w = PenWidth();
    if (w <= 0) {
        canvas.SetPixel(px, py, color);
    } else if (w == 1) {
        // The block grows right and down from the mapped pixel, so it is not centred on it.
        canvas.SetPixel(px, py, color);
        canvas.SetPixel(px + 1, py, color);
        canvas.SetPixel(px, py + 1, color);
        canvas.SetPixel(px + 1, py + 1, color);
    } else if (w <= 3) {
        // Widths 2 and 3 give h 1 and 2. As the right and bottom edges are exclusive, the squares
        // are 3 and 5 pixels wide, centred on px, py.
        const int h = (w + 1) / 2;
        canvas.SetBrush(color, 0);
        canvas.SetPenClear(true);
        canvas.FillRect(px - h, py - h, px + 1 + h, py + 1 + h);
        // The painter is shared, so the pen is made solid again for whatever is drawn next.
        canvas.SetPenClear(false);
    } else {
        // Width 4 gives u 2, width 5 gives u 3.
        const int u = (w + 1) / 2;
        canvas.SetPenColor(color);
        canvas.SetBrush(color, 0);
        canvas.Ellipse(px - u, py - u, px + u, py + u);
    }
}

bool TNPoint::HitTest(double x, double y, double tolerance) const {
    // Comparing squares saves the root: offsets 3 and 4 with tolerance 5 give 25 <= 25, a hit.
    return (x - X) * (x - X) + (y - Y) * (y - Y) <= tolerance * tolerance;
}

void TNPoint::UpdateBounds() {
    MinX = X - Size();
    MaxX = X + Size();
    MinY = Y - Size();
    MaxY = Y + Size();
}

void TNPoint::Move(double dx, double dy) {
    X += dx;
    Y += dy;
    UpdateBounds();
}

void TNPoint::Scale(double sx, double sy, double cx, double cy) {
    X = (X - cx) * sx + cx;
    Y = (Y - cy) * sy + cy;
    UpdateBounds();
}

void TNPoint::Rotate(double degrees, double cx, double cy) {
    const double a = degrees * M_PI / 180.0;
    RotatePoint(X, Y, std::cos(a), std::sin(a), cx, cy);
    UpdateBounds();
}

void* TNPoint::operator new(std::size_t size) { return PooledNew<TNPoint>(size); }

void TNPoint::operator delete(void* p, std::size_t size) noexcept { PooledDelete<TNPoint>(p, size); }

}  // namespace nvs
