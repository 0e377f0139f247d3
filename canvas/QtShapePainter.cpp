#include "canvas/QtShapePainter.h"

#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace nvs {

QFont MakeCanvasFont(const std::string& name, int pointSize, bool bold, bool italic) {
    QString family = QString::fromStdString(name);
    const QString lower = family.toLower();
    if (lower == QLatin1String("arial")) {
        family = QStringLiteral("Liberation Sans");
    } else if (lower == QLatin1String("arial black")) {
        family = QStringLiteral("Liberation Sans");
        bold = true;
    } else if (lower == QLatin1String("tahoma")) {
        family = QStringLiteral("DejaVu Sans");
    } else if (lower == QLatin1String("consolas")) {
        family = QStringLiteral("DejaVu Sans Mono");
    }
    QFont f(family);
    // Point sizes are meant at 96 DPI whatever the screen says.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

QtShapePainter::QtShapePainter(QPainter& painter, const QRect& guard) : p_(painter), guard_(guard) {
    batch_.reserve(1024);
    points_.reserve(1024);
}

QtShapePainter::~QtShapePainter() { Flush(); }

void QtShapePainter::Flush() {
    if (!batch_.empty()) {
        ApplyPen();
        p_.drawLines(batch_.data(), static_cast<int>(batch_.size()));
        batch_.clear();
    }
    if (!points_.empty()) {
        p_.setPen(QPen(ToQColor(pointColor_), 0));
        p_.drawPoints(points_.data(), static_cast<int>(points_.size()));
        points_.clear();
        penDirty_ = true;
    }
}

void QtShapePainter::ApplyPen() {
    if (!penDirty_) return;
    if (penClear_) {
        p_.setPen(Qt::NoPen);
    } else {
        // Width 0 and 1 are both one pixel; a cosmetic pen is the rasteriser's fast path.
        QPen pen(ToQColor(penColor_), penWidth_ <= 1 ? 0 : penWidth_);
        if (penWidth_ > 1) {
            // Wide lines end round, as geometric pens do on the original platform.
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        } else {
            pen.setCapStyle(Qt::FlatCap);
        }
        p_.setPen(pen);
    }
    penDirty_ = false;
}

void QtShapePainter::ApplyBrush() {
    if (!brushDirty_) return;
    if (brushStyle_ == 0)
        p_.setBrush(ToQColor(brushColor_));
    else
        p_.setBrush(Qt::NoBrush);
    brushDirty_ = false;
}

void QtShapePainter::SetPen(TColor color, int width) {
    if (color != penColor_ || width != penWidth_ || penClear_) {
        Flush();
        penColor_ = color;
        penWidth_ = width;
        penClear_ = false;
        penDirty_ = true;
    }
}

void QtShapePainter::SetPenColor(TColor color) {
    if (color != penColor_) {
        Flush();
        penColor_ = color;
        penDirty_ = true;
    }
}

void QtShapePainter::SetPenClear(bool clear) {
    if (clear != penClear_) {
        Flush();
        penClear_ = clear;
        penDirty_ = true;
    }
}

void QtShapePainter::SetBrush(TColor color, std::uint8_t style) {
    if (color != brushColor_ || style != brushStyle_) {
        brushColor_ = color;
        brushStyle_ = style;
        brushDirty_ = true;
    }
}

void QtShapePainter::SetFont(const std::string& name, int size, bool bold, bool italic) {
    // Sounding texts come by the thousand in one style: build the font once.
    if (metrics_ && name == fontName_ && size == fontSize_ && bold == fontBold_ && italic == fontItalic_) return;
    fontName_ = name;
    fontSize_ = size;
    fontBold_ = bold;
    fontItalic_ = italic;
    font_ = MakeCanvasFont(name, size, bold, italic);
    metrics_.emplace(font_);
}

void QtShapePainter::SetFontColor(TColor color) { fontColor_ = color; }
void QtShapePainter::SetFontOrientation(int tenths) { orientation_ = tenths; }

int QtShapePainter::Clamp(int v, bool horizontal) const {
    const int lo = horizontal ? guard_.left() : guard_.top();
    const int hi = horizontal ? guard_.right() : guard_.bottom();
    return std::clamp(v, lo, hi);
}

void QtShapePainter::SetPixel(int x, int y, TColor color) {
    // Sounding points come by the ten thousand, four pixels each: pixels of one colour in a
    // row are drawn as one batch, in their order, like the segments.
    if (!batch_.empty() || (!points_.empty() && color != pointColor_)) Flush();
    if (!guard_.contains(x, y)) return;
    pointColor_ = color;
    points_.emplace_back(x, y);
}

void QtShapePainter::FillRect(int l, int t, int r, int b) {
    Flush();
    if (r <= l || b <= t || brushStyle_ != 0) return;
    l = Clamp(l, true); r = Clamp(r, true); t = Clamp(t, false); b = Clamp(b, false);
    p_.fillRect(QRect(l, t, r - l, b - t), ToQColor(brushColor_));
}

void QtShapePainter::Rectangle(int l, int t, int r, int b) {
    Flush();
    l = Clamp(l, true); r = Clamp(r, true); t = Clamp(t, false); b = Clamp(b, false);
    if (r <= l || b <= t) return;
    ApplyPen();
    ApplyBrush();
    // The outline runs along the inside of the exclusive right and bottom edges.
    p_.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

void QtShapePainter::RoundRect(int l, int t, int r, int b, int cw, int ch) {
    Flush();
    l = Clamp(l, true); r = Clamp(r, true); t = Clamp(t, false); b = Clamp(b, false);
    if (r <= l || b <= t) return;
    ApplyPen();
    ApplyBrush();
    p_.drawRoundedRect(QRectF(l, t, r - l - 1, b - t - 1), cw / 2.0, ch / 2.0);
}

void QtShapePainter::Ellipse(int l, int t, int r, int b) {
    Flush();
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // A circle much larger than the picture is drawn as its path clipped by the painter.
    const double big = 4.0 * (guard_.width() + guard_.height());
    if (r - l > big || b - t > big) {
        if (r < guard_.left() || l > guard_.right() || b < guard_.top() || t > guard_.bottom()) return;
    }
    ApplyPen();
    ApplyBrush();
    p_.drawEllipse(QRectF(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1)));
}

bool QtShapePainter::ClipSegment(double& x0, double& y0, double& x1, double& y1) const {
    // Liang-Barsky against the guard rectangle.
    const double xmin = guard_.left(), xmax = guard_.right(), ymin = guard_.top(), ymax = guard_.bottom();
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0) {
                if (t > t1) return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0) return false;
                t1 = std::min(t1, t);
            }
        }
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0; y0 = ny0; x1 = nx1; y1 = ny1;
    return true;
}

void QtShapePainter::MoveTo(int x, int y) {
    curX_ = x;
    curY_ = y;
}

void QtShapePainter::LineTo(int x, int y) {
    if (!points_.empty()) Flush();
    if (guard_.contains(curX_, curY_) && guard_.contains(x, y)) {
        batch_.emplace_back(curX_, curY_, x, y);
        curX_ = x;
        curY_ = y;
        return;
    }
    double x0 = curX_, y0 = curY_, x1 = x, y1 = y;
    curX_ = x;
    curY_ = y;
    if (!ClipSegment(x0, y0, x1, y1)) return;
    batch_.emplace_back(static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                        static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
}

void QtShapePainter::Polyline(const std::vector<TNPixel>& pts) {
    Flush();
    if (pts.size() < 2) return;
    bool inside = true;
    for (const TNPixel& q : pts)
        if (!guard_.contains(q.x, q.y)) { inside = false; break; }
    ApplyPen();
    if (inside) {
        QPolygon poly(static_cast<int>(pts.size()));
        for (size_t i = 0; i < pts.size(); ++i) poly.setPoint(static_cast<int>(i), pts[i].x, pts[i].y);
        p_.drawPolyline(poly);
        return;
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double x0 = pts[i].x, y0 = pts[i].y, x1 = pts[i + 1].x, y1 = pts[i + 1].y;
        if (ClipSegment(x0, y0, x1, y1)) p_.drawLine(QLineF(x0, y0, x1, y1));
    }
}

void QtShapePainter::Polygon(const std::vector<TNPixel>& pts) {
    Flush();
    if (pts.size() < 2) return;
    ApplyPen();
    ApplyBrush();
    QPolygon poly(static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i)
        poly.setPoint(static_cast<int>(i), Clamp(pts[i].x, true), Clamp(pts[i].y, false));
    p_.drawPolygon(poly);
}

void QtShapePainter::PolyBezier(const TNPixel& a, const TNPixel& c1, const TNPixel& c2, const TNPixel& b) {
    Flush();
    ApplyPen();
    QPainterPath path(QPointF(Clamp(a.x, true), Clamp(a.y, false)));
    path.cubicTo(QPointF(Clamp(c1.x, true), Clamp(c1.y, false)), QPointF(Clamp(c2.x, true), Clamp(c2.y, false)),
                 QPointF(Clamp(b.x, true), Clamp(b.y, false)));
    const QBrush old = p_.brush();
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path);
    p_.setBrush(old);
}

void QtShapePainter::TextOut(int x, int y, const std::string& utf8) {
    Flush();
    if (!metrics_) SetFont("Arial", 10, false, false);
    const QString s = QString::fromStdString(utf8);
    p_.setFont(font_);
    p_.setPen(ToQColor(fontColor_));
    penDirty_ = true;
    if (orientation_ == 0) {
        p_.drawText(x, y + metrics_->ascent(), s);
        return;
    }
    // Turned about the anchor, counter-clockwise on the screen.
    p_.save();
    p_.translate(x, y);
    p_.rotate(-orientation_ / 10.0);
    p_.drawText(0, metrics_->ascent(), s);
    p_.restore();
}

int QtShapePainter::TextWidth(const std::string& utf8) {
    if (!metrics_) SetFont("Arial", 10, false, false);
    return metrics_->horizontalAdvance(QString::fromStdString(utf8));
}

int QtShapePainter::TextHeight(const std::string&) {
    if (!metrics_) SetFont("Arial", 10, false, false);
    return metrics_->height();
}

}  // namespace nvs
