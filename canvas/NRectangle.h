#pragma once
#include "canvas/NShape.h"

namespace nvs {

// An axis-parallel rectangle, plain (type 1) or with rounded corners (type 2). Rotation keeps
// its corners: a rectangle stays parallel to the axes.
class TNRectangle : public TNShape {
public:
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // two opposite corners
    double Value = 0.0;                     // an XYZ grid cell's value
    bool Rounded = false;
    double CornerRadius = 10.0;             // world units

    TNRectangle(double x1, double y1, double x2, double y2, int layerId, bool rounded = false, double value = 0.0);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNRectangle>(*this); }
};

}  // namespace nvs
