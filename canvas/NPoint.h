#pragma once
#include "canvas/NShape.h"

namespace nvs {

// A point marker. PenWidth chooses the marker: 0 one pixel, 1 a 2x2 block, 2-3 a filled
// square, 4 or more a filled circle. Size is half the side of its world bounding box only.
class TNPoint : public TNShape {
public:
    double X = 0, Y = 0;
    double Value = 0.0;

    // The half side of the box it is given when made or moved; setting it leaves the box.
    int Size() const { return Look().Size; }
    void SetSize(int v) { if (v != Look().Size) EditLook([v](ShapeLook& l) { l.Size = v; }); }

    TNPoint(double x, double y, int layerId);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNPoint>(*this); }

    // A sounding list brings a point and a label per sounding, by the million: both are
    // carved from slabs (see ShapePool).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

}  // namespace nvs
