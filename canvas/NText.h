#pragma once
#include "canvas/NShape.h"

namespace nvs {

// A text anchored at (X, Y). Text is UTF-8. HAlign 0 anchors its left end, 1 its centre,
// 2 its right end; VAlign 0 its top, 1 its middle, 2 its bottom. Its bounding box takes the
// font size as world units (a rough box used for culling and extents).
class TNText : public TNShape {
public:
    double X = 0, Y = 0;

    const ShortText& Text() const { return text_; }
    // The tag stays the text the shape was made with.
    void SetText(std::string_view text);

    int StyleIndex() const { return Look().StyleIndex; }
    double Angle() const { return Look().Angle; }  // degrees, counter-clockwise
    double FontSize() const { return Look().FontSize; }
    const ShortText& FontName() const { return Look().FontName; }
    std::int16_t HAlign() const { return Look().HAlign; }
    std::int16_t VAlign() const { return Look().VAlign; }
    bool Bold() const { return Look().Bold; }
    bool Italic() const { return Look().Italic; }

    void SetStyleIndex(int v) { if (v != Look().StyleIndex) EditLook([v](ShapeLook& l) { l.StyleIndex = v; }); }
    void SetAngle(double v) { EditLook([v](ShapeLook& l) { l.Angle = v; }); }
    void SetFontSize(double v) { EditLook([v](ShapeLook& l) { l.FontSize = v; }); }
    void SetFontName(std::string_view v) { if (Look().FontName != v) EditLook([v](ShapeLook& l) { l.FontName = v; }); }
    void SetHAlign(int v) { EditLook([v](ShapeLook& l) { l.HAlign = Align(v); }); }
    void SetVAlign(int v) { EditLook([v](ShapeLook& l) { l.VAlign = Align(v); }); }
    void SetBold(bool v) { if (v != Look().Bold) EditLook([v](ShapeLook& l) { l.Bold = v; }); }
    void SetItalic(bool v) { if (v != Look().Italic) EditLook([v](ShapeLook& l) { l.Italic = v; }); }

    TNText(double x, double y, std::string_view text, int styleIndex, int layerId);
    void Draw(TNPainter& canvas, double left, double right, double top, double bottom, int width,
              int height) override;
    bool HitTest(double x, double y, double tolerance) const override;
    void UpdateBounds() override;
    void Move(double dx, double dy) override;
    void Scale(double sx, double sy, double cx, double cy) override;
    void Rotate(double degrees, double cx, double cy) override;
    std::unique_ptr<TNShape> Clone() const override { return std::make_unique<TNText>(*this); }

    // A sounding list brings a point and a label per sounding, by the million: both are
    // carved from slabs (see ShapePool).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // An alignment as held: only 1 and 2 mean anything beyond the left or top end, so a
    // value beyond what two bytes hold is held as the nearest one, which means the same.
    static std::int16_t Align(int value) {
        return static_cast<std::int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
    }

    // Number of characters (code points) of Text.
    int CharCount() const;
    // Font size used when drawing: 10 when not positive, else truncated and held to 4..72.
    int DrawnFontSize() const;

private:
    ShortText text_;
};

// Number of code points in a UTF-8 string.
int Utf8Length(std::string_view s);

}  // namespace nvs
