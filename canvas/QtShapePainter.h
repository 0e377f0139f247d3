#pragma once
// TNPainter on a QPainter, keeping the GDI rules the map's pixels were designed with:
// rectangle and ellipse right/bottom edges exclusive, text anchored at its top-left, point
// sizes at 96 DPI, the Windows font names mapped to the Debian fonts. Coordinates far
// outside the picture are clipped in floating point before they reach the rasteriser.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QLine>
#include <QPoint>
#include <optional>
#include <vector>

#include "canvas/NPainter.h"
#include "canvas/WideLineRaster.h"

namespace nvs {

// 0x00BBGGRR to QColor.
inline QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A QFont for a Windows font name and a point size at 96 DPI.
QFont MakeCanvasFont(const std::string& name, int pointSize, bool bold = false, bool italic = false);

class QtShapePainter : public TNPainter {
public:
    // guard: the logical rectangle outside which lines are clipped (the picture plus a
    // margin for rotation).
    QtShapePainter(QPainter& painter, const QRect& guard);
    ~QtShapePainter() override;
    // Draws the lines and pixels collected so far. Consecutive segments in one pen, and
    // consecutive pixels of one colour, are drawn as one batch in their order; every other
    // call flushes first, so the result is unchanged.
    void Flush();

    TColor CurrentPenColor() const { return penColor_; }
    void SetPen(TColor color, int width) override;
    void SetPenColor(TColor color) override;
    void SetPenClear(bool clear) override;
    void SetBrush(TColor color, std::uint8_t style) override;
    void SetFont(const std::string& name, int size, bool bold, bool italic) override;
    void SetFontColor(TColor color) override;
    void SetFontOrientation(int tenthsOfDegree) override;
    void SetPixel(int x, int y, TColor color) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const std::vector<TNPixel>& points) override;
    void Polygon(const std::vector<TNPixel>& points) override;
    void PolyBezier(const TNPixel& p0, const TNPixel& c1, const TNPixel& c2, const TNPixel& p1) override;
    void TextOut(int x, int y, const std::string& utf8) override;
    void TextOutAnchored(int x, int y, int dx, int dy, const std::string& utf8) override;
    int TextWidth(const std::string& utf8) override;
    int TextHeight(const std::string& utf8) override;

private:
    void ApplyPen();
    void ApplyBrush();
    bool ClipSegment(double& x0, double& y0, double& x1, double& y1) const;
    // The filler for wide segments of the current pen when it can draw them here, set up for
    // the painter's transform; false when the painter must stroke them itself.
    bool WideDirect(WideLineRaster*& raster);
    // One segment in logical coordinates through the filler.
    void WideSegment(WideLineRaster& raster, double x0, double y0, double x1, double y1) const;
    int Clamp(int v, bool horizontal) const;

    static constexpr size_t MaxBatch = 4096;
    QPainter& p_;
    QRect guard_;
    TColor penColor_ = 0;
    int penWidth_ = 1;
    bool penClear_ = false;
    TColor brushColor_ = 0xFFFFFF;
    std::uint8_t brushStyle_ = 1;
    bool penDirty_ = true, brushDirty_ = true;
    QFont font_;
    std::string fontName_;
    int fontSize_ = 0;
    bool fontBold_ = false, fontItalic_ = false;
    std::optional<QFontMetrics> metrics_;
    TColor fontColor_ = 0;
    int orientation_ = 0;
    int curX_ = 0, curY_ = 0;
    std::vector<QLine> batch_;
    std::vector<QPoint> points_;  // pending pixels, all of pointColor_
    TColor pointColor_ = 0;
    std::optional<WideLineRaster> wide_;
    double m11_ = 1, m12_ = 0, m21_ = 0, m22_ = 1, dx_ = 0, dy_ = 0;  // logical to device
};

}  // namespace nvs
