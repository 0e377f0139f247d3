/*
 * Holds a list of vertices and draws it as a polyline, polygon, spline or arc. ShapeType picks the
 * curve forms in Draw, while Closed decides between polygon and open line. Draw maps the vertices
 * to pixels first and works out the curves' control points from those. HitTest walks the straight
 * segments between consecutive vertices. The editing methods keep the box in step, but Vertices is
 * public, so code that changes it directly must call UpdateBounds afterwards.
 */
#include "canvas/NPolyline.h"

#include <algorithm>
#include <cmath>

namespace nvs {

TNPolyline::TNPolyline(int layerId, int kind) {
    LayerId = layerId;
    Closed = static_cast<std::uint8_t>(kind);
    // The kind is an offset from ShapePolyline: 5 + 3 makes 8, a spline. With no vertices yet
    // there is no box to work out.
    ShapeType = ShapePolyline + kind;
}

void TNPolyline::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                      int width, int height) {
    if (!Visible || Vertices.size() < 2) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    canvas.SetPen(ShapeColor(), PenWidth());
    canvas.SetBrush(BrushColor(), BrushStyle());
    std::vector<TNPixel> pts;
    pts.reserve(Vertices.size());
    for (const TNVertex& v : Vertices) pts.push_back(map.At(v.x, v.y));
    const auto trunc = [](double a, double b) { return TNPixel{ClampToInt(a), ClampToInt(b)}; };
    // An arc with any other number of vertices falls through to the plain polyline at the end.
    if (ShapeType == ShapeArc3P && pts.size() == 3) {
        // The parabola from P0 to P2 whose control point is P1.
        const TNPixel p0 = pts[0], p1 = pts[1], p2 = pts[2];
        // A cubic equals the parabola when its controls lie two thirds of the way from each end to
        // P1: x values 0, 30, 60 give controls at 20 and 40.
        const TNPixel c1 = trunc(p0.x + (p1.x - p0.x) * 2.0 / 3.0, p0.y + (p1.y - p0.y) * 2.0 / 3.0);
        const TNPixel c2 = trunc(p2.x + (p1.x - p2.x) * 2.0 / 3.0, p2.y + (p1.y - p2.y) * 2.0 / 3.0);
        canvas.PolyBezier(p0, c1, c2, p2);
        return;
    }
    if (ShapeType == ShapeSpline) {
        // Catmull-Rom through the vertices, one cubic per pair, ends reflected.
        const size_t n = pts.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            const TNPixel a = pts[i], b = pts[i + 1];
            // The first pair has no vertex before it, so b is mirrored about a: a.x 10 and b.x 28
            // give prevX -8, and c1.x becomes 10 + 36 / 6 = 16.
            const double prevX = i == 0 ? 2.0 * a.x - b.x : pts[i - 1].x;
            const double prevY = i == 0 ? 2.0 * a.y - b.y : pts[i - 1].y;
            // The last pair likewise mirrors a about b, which also keeps the index i + 2 inside
            // the list.
            const double nextX = i + 2 >= n ? 2.0 * b.x - a.x : pts[i + 2].x;
            const double nextY = i + 2 >= n ? 2.0 * b.y - a.y : pts[i + 2].y;
            const TNPixel c1 = trunc(a.x + (b.x - prevX) / 6.0, a.y + (b.y - prevY) / 6.0);
            const TNPixel c2 = trunc(b.x - (nextX - a.x) / 6.0, b.y - (nextY - a.y) / 6.0);
            canvas.PolyBezier(a, c1, c2, b);
        }
        return;
    }
    // A closed shape of two vertices encloses nothing and is drawn as a line.
    if (pts.size() > 2 && Closed == 1)
        canvas.Polygon(pts);
    else
        canvas.Polyline(pts);
}

bool TNPolyline::HitTest(double x, double y, double tolerance) const {
    for (size_t i = 0; i + 1 < Vertices.size(); ++i) {
        const TNVertex& a = Vertices[i];
        const TNVertex& b = Vertices[i + 1];
        // A repeated vertex makes a segment without length; its neighbours still cover that spot.
        if (a.x == b.x && a.y == b.y) continue;
        if (PointSegmentDistance(x, y, a.x, a.y, b.x, b.y) <= tolerance) return true;
    }
    return false;
}

void TNPolyline::UpdateBounds() {
    // Without vertices the previous box stays as it was.
    if (Vertices.empty()) return;
    MinX = MaxX = Vertices[0].x;
    MinY = MaxY = Vertices[0].y;
    for (const TNVertex& v : Vertices) {
        MinX = std::min(MinX, v.x); MaxX = std::max(MaxX, v.x);
        MinY = std::min(MinY, v.y); MaxY = std::max(MaxY, v.y);
    }
}

void TNPolyline::Move(double dx, double dy) {
    for (TNVertex& v : Vertices) { v.x += dx; v.y += dy; }
    UpdateBounds();
}

void TNPolyline::Scale(double sx, double sy, double cx, double cy) {
    for (TNVertex& v : Vertices) {
        v.x = (v.x - cx) * sx + cx;
        v.y = (v.y - cy) * sy + cy;
    }
    UpdateBounds();
}

void TNPolyline::Rotate(double degrees, double cx, double cy) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    for (TNVertex& v : Vertices) RotatePoint(v.x, v.y, c, s, cx, cy);
    UpdateBounds();
}

void TNPolyline::AddVertex(double x, double y) {
    Vertices.push_back({x, y});
    // Growing the box by the new vertex gives the same box as a full pass, in O(1).
    if (Vertices.size() == 1) {
        // The first vertex replaces the box, which may still be that of vertices since deleted;
        // growing it would keep that old extent.
        MinX = MaxX = x;
        MinY = MaxY = y;
    } else {
        MinX = std::min(MinX, x); MaxX = std::max(MaxX, x);
        MinY = std::min(MinY, y); MaxY = std::max(MaxY, y);
    }
}

// A bad index gives 0.0, which is also a possible coordinate, so callers who must tell them apart
// check against Count().
double TNPolyline::GetVertexX(int index) const {
    return index >= 0 && index < Count() ? Vertices[index].x : 0.0;
}

double TNPolyline::GetVertexY(int index) const {
    return index >= 0 && index < Count() ? Vertices[index].y : 0.0;
}

void TNPolyline::SetVertex(int index, double x, double y) {
    if (index < 0 || index >= Count()) return;
    Vertices[index] = {x, y};
    // The full pass is needed because the old vertex may have held an edge of the box, which must
    // then shrink.
    UpdateBounds();
}

bool TNPolyline::InsertVertex(int index, double x, double y) {
    // Unlike the other index checks this one admits Count(): with three vertices, 0 to 3 are valid
    // and 3 appends.
    if (index < 0 || index > Count()) return false;
    Vertices.insert(Vertices.begin() + index, TNVertex{x, y});
    UpdateBounds();
    return true;
}

bool TNPolyline::DeleteVertex(int index) {
    if (index < 0 || index >= Count()) return false;
    Vertices.erase(Vertices.begin() + index);
    UpdateBounds();
    return true;
}

}  // namespace nvs
