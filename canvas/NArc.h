#pragma once
#include "canvas/NShape.h"

namespace nvs {

// An arc through three points, drawn as the two segments through them (as imported DXF
// arcs are shown); hit inside its bounding box.
class TNArc : public TNShape {
public:
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;  // start, middle, end

    TNArc(double x1, double y1, double x2, double y2, double x3, double y3, int layerId);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNArc>(*this); }
};

}  // namespace nvs
