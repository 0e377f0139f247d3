#pragma once
#include "canvas/NShape.h"

namespace nvs {

// A text anchored at (X, Y). Text is UTF-8. HAlign 0 anchors its left end, 1 its centre,
// 2 its right end; VAlign 0 its top, 1 its middle, 2 its bottom. Its bounding box takes the
// font size as world units (a rough box used for culling and extents).
class TNText : public TNShape {
public:
    int StyleIndex = 0;  // first: it takes the four bytes the base leaves free
    double X = 0, Y = 0;
    ShortText Text;
    double Angle = 0;  // degrees, counter-clockwise
    double FontSize = 10;
    ShortText FontName = "Arial";
    std::int16_t HAlign = 0;
    std::int16_t VAlign = 0;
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

    // An alignment as held: only 1 and 2 mean anything beyond the left or top end, so a
    // value beyond what two bytes hold is held as the nearest one, which means the same.
    static std::int16_t Align(int value) {
        return static_cast<std::int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
    }

    // Number of characters (code points) of Text.
    int CharCount() const;
    // Font size used when drawing: 10 when not positive, else truncated and held to 4..72.
    int DrawnFontSize() const;
};

// Number of code points in a UTF-8 string.
int Utf8Length(std::string_view s);

}  // namespace nvs
