/*
 * Keeps a UTF-8 text at a world anchor and draws it at a font size that does not follow the map
 * window. Bounds and hit tests have no painter to measure with, so they estimate the extent from
 * the character count. While tagIsText_ is set the tag is read from the text itself, so SetText
 * stores the old string as the tag before replacing it.
 */
#include "canvas/NText.h"

#include "canvas/ShapePool.h"

#include <cmath>

namespace nvs {

int Utf8Length(std::string_view s) {
    int n = 0;
    // Continuation bytes (10xxxxxx) are skipped, so a two-byte letter counts once; malformed input
    // is not rejected.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

TNText::TNText(double x, double y, std::string_view text, int styleIndex, int layerId)
    : X(x), Y(y), text_(text) {
    LayerId = layerId;
    ShapeType = ShapeText;
    tagIsText_ = true;
    SetStyleIndex(styleIndex);
    UpdateBounds();
}

void TNText::SetText(std::string_view text) {
    if (text_ == text) return;
    if (tagIsText_) {
        // The tag keeps the text the shape was made with.
        const std::string made(text_.view());
        tagIsText_ = false;
        EditLook([&made](ShapeLook& l) { l.Tag = made; });
    }
    text_ = text;
}

int TNText::CharCount() const { return Utf8Length(text_.view()); }

int TNText::DrawnFontSize() const {
    // Negated so that a NaN size also gives 10.
    if (!(FontSize() > 0)) return 10;
    int size = ClampToInt(FontSize());
    if (size < 4) size = 4;
    if (size > 72) size = 72;
    return size;
}

void TNText::Draw(TNPainter& canvas, double left, double right, double top, double bottom,
                  int width, int height) {
    if (!Visible || text_.empty()) return;
    const TNPixelMap map(left, right, top, bottom, width, height);
    if (!map.valid) return;
    const int px = map.Px(X), py = map.Py(Y);
    // The anchor may lie outside the picture while its string still reaches in, hence the margins.
    if (px < -500 || px > width + 500 || py < -100 || py > height + 100) return;
    canvas.SetFont(FontName(), DrawnFontSize(), Bold(), Italic());
    // The map gives a text too faint on its background a readable colour before it is drawn.
    canvas.SetFontColor(Selected ? SelectedColor : PenColor());
    canvas.SetBrush(0xFFFFFF, 1);
    canvas.SetFontOrientation(Angle() == 0 ? 0 : ClampToInt(Angle() * 10));
    const std::string text(text_.view());
    const int tw = canvas.TextWidth(text), th = canvas.TextHeight(text);
    // Offsets from the anchor in pixels: a centred text 80 wide gets dx = -40.
    const int dx = HAlign() == 2 ? -tw : HAlign() == 1 ? -tw / 2 : 0;
    const int dy = VAlign() == 2 ? -th : VAlign() == 1 ? -th / 2 : 0;
    canvas.TextOutAnchored(px, py, dx, dy, text);
    // The painter keeps its orientation, so the next text drawn without setting one would come out
    // turned.
    canvas.SetFontOrientation(0);
}

bool TNText::HitTest(double x, double y, double tolerance) const {
    const int n = CharCount();
    // The tolerance serves as the unit of text size: 5 characters at tolerance 2 reach 12 to the
    // right, 6 down and 2 up.
    return X <= x && x <= X + (0.8 * n + 2) * tolerance && Y - 3 * tolerance <= y && y <= Y + tolerance;
}

void TNText::UpdateBounds() {
    const int n = CharCount();
    MinX = X - FontSize();
    MinY = Y - FontSize();
    // For 5 characters at size 10 this is X + 30 + 10.
    MaxX = X + 0.6 * FontSize() * n + FontSize();
    MaxY = Y + FontSize();
}

void TNText::Move(double dx, double dy) {
    X += dx; Y += dy;
    UpdateBounds();
}

void TNText::Scale(double sx, double sy, double cx, double cy) {
    X = (X - cx) * sx + cx;
    Y = (Y - cy) * sy + cy;
    UpdateBounds();
}

void TNText::Rotate(double degrees, double, double) {
    // The anchor stays where it is whatever the centre; angles add up without wrapping at 360.
    SetAngle(Angle() + degrees);
    UpdateBounds();
}

void* TNText::operator new(std::size_t size) { return PooledNew<TNText>(size); }

void TNText::operator delete(void* p, std::size_t size) noexcept { PooledDelete<TNText>(p, size); }

}  // namespace nvs
