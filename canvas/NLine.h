#pragma once
#include "canvas/NShape.h"

namespace nvs {

// A straight segment from (X1, Y1) to (X2, Y2).
class TNLine : public TNShape {
public:
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;

    TNLine(double x1, double y1, double x2, double y2, int layerId);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNLine>(*this); }

    // Lines come by the million (a track is one line per fix) and live for hours: they are
    // carved from large blocks and their memory is kept for the next lines, instead of a
    // trip through the general heap per fix.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

}  // namespace nvs
