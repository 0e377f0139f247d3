#pragma once
#include "canvas/NShape.h"

namespace nvs {

// A text anchored at (X, Y). Text is UTF-8. HAlign 0 anchors its left end, 1 its centre,
// 2 its right end; VAlign 0 its top, 1 its middle, 2 its bottom. Its bounding box takes the
// font size as world units (a rough box used for culling and extents).
class TNText : public TNShape {
public:
    double X = 0, Y = 0;
    ShortText Text;
    double Angle = 0;  // degrees, counter-clockwise
    double FontSize = 10;
    ShortText FontName = "Arial";
    int StyleIndex = 0;
    int HAlign = 0;
    int VAlign = 0;
    bool Bold = false;
    bool Italic = false;

    TNText(double x, double y, const std::string& text, int styleIndex, int layerId);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNText>(*this); }

    // Number of characters (code points) of Text.
    int CharCount() const;
    // Font size used when drawing: 10 when not positive, else truncated and held to 4..72.
    int DrawnFontSize() const;
};

// Number of code points in a UTF-8 string.
int Utf8Length(std::string_view s);

}  // namespace nvs
