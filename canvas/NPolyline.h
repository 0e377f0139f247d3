#pragma once
#include <vector>

#include "canvas/NShape.h"

namespace nvs {

struct TNVertex {
    double x = 0;
    double y = 0;
};

// An open polyline (type 5), polygon (6), spline through the vertices (8) or three-point arc
// (10). Vertices are kept as doubles: at a northing of 4.5 million metres a float steps by
// half a metre, which would bend tracks and runlines. Closed holds the kind given when the
// shape was made (0 polyline, 1 polygon, 3 spline, 5 arc); only 1 draws closed.
class TNPolyline : public TNShape {
public:
    std::vector<TNVertex> Vertices;
    std::uint8_t Closed = 0;

    TNPolyline(int layerId, int kind);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNPolyline>(*this); }

    int Count() const { return static_cast<int>(Vertices.size()); }
    void AddVertex(double x, double y);
    double GetVertexX(int index) const;
    double GetVertexY(int index) const;
    void SetVertex(int index, double x, double y);
    // Inserts before index (index == Count appends); false when out of range.
    bool InsertVertex(int index, double x, double y);
    bool DeleteVertex(int index);
};

}  // namespace nvs
