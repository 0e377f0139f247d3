#pragma once
// A small GDI-like drawing surface the shapes draw into. Shapes stay free of any GUI
// library (the drawing file and DXF readers build them in fuzzed, Qt-free code); the map
// widget hands them a QPainter-backed implementation.
//
// Conventions kept from the stored drawings' origin, because pixels in saved screenshots
// and tests depend on them: rectangle and ellipse right/bottom edges are exclusive, text is
// anchored at its top-left corner, colours are 0x00BBGGRR.
#include <cstdint>
#include <string>
#include <vector>

namespace nvs {

using TColor = std::uint32_t;  // 0x00BBGGRR, red in the low byte

struct TNPixel {
    int x = 0;
    int y = 0;
};

enum class TNBrushStyle : std::uint8_t { Solid = 0, Clear = 1 };

class TNPainter {
public:
    virtual ~TNPainter() = default;

    // Pen: colour, width in pixels (0 and 1 both give a one-pixel line), solid or clear.
    virtual void SetPen(TColor color, int width) = 0;
    virtual void SetPenColor(TColor color) = 0;
    virtual void SetPenClear(bool clear) = 0;
    virtual void SetBrush(TColor color, std::uint8_t style) = 0;
    // Font: name, size in points at 96 DPI, bold, italic, colour, orientation in tenths of
    // a degree counter-clockwise.
    virtual void SetFont(const std::string& name, int size, bool bold, bool italic) = 0;
    virtual void SetFontColor(TColor color) = 0;
    virtual void SetFontOrientation(int tenthsOfDegree) = 0;

    virtual void SetPixel(int x, int y, TColor color) = 0;
    virtual void FillRect(int left, int top, int right, int bottom) = 0;  // brush only
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Polyline(const std::vector<TNPixel>& points) = 0;
    virtual void Polygon(const std::vector<TNPixel>& points) = 0;
    // One cubic Bezier: start, two controls, end.
    virtual void PolyBezier(const TNPixel& p0, const TNPixel& c1, const TNPixel& c2, const TNPixel& p1) = 0;
    virtual void TextOut(int x, int y, const std::string& utf8) = 0;
    // A map text: its top-left corner lies (dx, dy) screen pixels from the point (x, y).
    // The point turns with the map; the text itself is not turned by the map, so a label
    // stays readable however the map is rotated (only its own orientation turns it).
    virtual void TextOutAnchored(int x, int y, int dx, int dy, const std::string& utf8) { TextOut(x + dx, y + dy, utf8); }
    virtual int TextWidth(const std::string& utf8) = 0;
    virtual int TextHeight(const std::string& utf8) = 0;
};

}  // namespace nvs
