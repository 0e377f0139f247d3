#pragma once
#include "canvas/NShape.h"

namespace nvs {

// A circle about (CX, CY). Only its outline is hit, also when it is filled.
class TNCircle : public TNShape {
public:
    double CX = 0, CY = 0;
    double Radius = 0;  // world units

    TNCircle(double cx, double cy, double radius, int layerId);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNCircle>(*this); }
};

}  // namespace nvs
