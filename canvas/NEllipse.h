#pragma once
#include "canvas/NShape.h"

namespace nvs {

// An axis-parallel ellipse inside the box of two corners; hit along a band on its outline.
class TNEllipse : public TNShape {
public:
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // opposite corners of its box

    TNEllipse(double x1, double y1, double x2, double y2, int layerId);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNEllipse>(*this); }
};

}  // namespace nvs
