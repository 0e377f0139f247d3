#include "canvas/QtShapePainter.h"

#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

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

bool QtShapePainter::WideDirect(WideLineRaster*& raster) {
    // Wide segments through the painter's stroker cost far more than their few pixels, above
    // all under the head-up rotation; where the painter draws straight into a picture of
    // opaque pixels with nothing in between, through a turn, a uniform scale and a shift at
    // most, they are filled into the picture directly.
    if (penClear_ || penWidth_ <= 1) return false;
    QPaintDevice* device = p_.device();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32)
        return false;
    if (p_.hasClipping() || p_.compositionMode() != QPainter::CompositionMode_SourceOver ||
        p_.testRenderHint(QPainter::Antialiasing) || p_.opacity() != 1.0)
        return false;
    const QTransform t = p_.deviceTransform();
    if (t.type() > QTransform::TxRotate) return false;
    const double scale = std::hypot(t.m11(), t.m12());
    const double tolerance = 1e-12 * scale;
    if (!(scale > 0) || std::abs(t.m11() - t.m22()) > tolerance || std::abs(t.m12() + t.m21()) > tolerance) return false;
    m11_ = t.m11(), m12_ = t.m12(), m21_ = t.m21(), m22_ = t.m22(), dx_ = t.dx(), dy_ = t.dy();
    const bool rows = image->bytesPerLine() % 4 == 0;
    if (!rows) return false;
    wide_.emplace(reinterpret_cast<std::uint32_t*>(image->bits()), image->bytesPerLine() / 4, image->width(), image->height());
    wide_->SetPen(penWidth_ * scale / 2, 0xFF000000u | ToQColor(penColor_).rgb());
    raster = &*wide_;
    return true;
}

void QtShapePainter::WideSegment(WideLineRaster& raster, double x0, double y0, double x1, double y1) const {
    raster.Segment(m11_ * x0 + m21_ * y0 + dx_, m12_ * x0 + m22_ * y0 + dy_, m11_ * x1 + m21_ * y1 + dx_,
                   m12_ * x1 + m22_ * y1 + dy_);
}

void QtShapePainter::Flush() {
    if (!batch_.empty()) {
        WideLineRaster* raster = nullptr;
        if (WideDirect(raster)) {
            for (const QLine& l : batch_) WideSegment(*raster, l.x1(), l.y1(), l.x2(), l.y2());
        } else {
            ApplyPen();
            p_.drawLines(batch_.data(), static_cast<int>(batch_.size()));
        }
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
    // Finding a font is slow and a picture's texts are drawn by several painters on several
    // threads at every repaint: each thread keeps the fonts it has found. A font found on
    // one thread is found again on another, so the kept ones are the thread's own; they
    // are kept for the program's life, reachable from one list.
    struct Found {
        QFont font;
        QFontMetrics metrics;
    };
    using Fonts = std::unordered_map<std::string, Found>;
    static std::mutex everyMutex;
    static auto* every = new std::vector<Fonts*>;  // never destroyed: the fonts outlive every painter
    thread_local Fonts* fonts = [] {
        auto* made = new Fonts;
        std::lock_guard<std::mutex> lock(everyMutex);
        every->push_back(made);
        return made;
    }();
    const std::string key = name + '\n' + std::to_string(size) + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = fonts->find(key);
    if (it == fonts->end()) {
        if (fonts->size() > 64) fonts->clear();
        QFont font = MakeCanvasFont(name, size, bold, italic);
        QFontMetrics metrics(font);
        it = fonts->emplace(key, Found{font, metrics}).first;
    }
    font_ = it->second.font;
    metrics_.emplace(it->second.metrics);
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
    if (!batch_.empty() || (!points_.empty() && color != pointColor_) || points_.size() >= MaxBatch) Flush();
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
    // A batch stays small enough to live in the cache: a track of a million segments in one
    // pen would otherwise grow it to megabytes.
    if (batch_.size() >= MaxBatch) Flush();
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
    // With round ends and joins a wide polyline is its segments' round-ended strokes together.
    WideLineRaster* raster = nullptr;
    if (WideDirect(raster)) {
        for (size_t i = 0; i + 1 < pts.size(); ++i) WideSegment(*raster, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
        return;
    }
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

namespace {

// Sutherland-Hodgman against one side of the guard rectangle, in floating point: the kept
// part of the outline is where the true one runs, and the edges the clip adds lie on the
// guard, outside the picture.
template <typename Inside, typename Cross>
void ClipPolygonSide(const std::vector<QPointF>& in, std::vector<QPointF>& out, Inside inside, Cross cross) {
    out.clear();
    if (in.empty()) return;
    QPointF prev = in.back();
    bool prevIn = inside(prev);
    for (const QPointF& cur : in) {
        const bool curIn = inside(cur);
        if (curIn != prevIn) out.push_back(cross(prev, cur));
        if (curIn) out.push_back(cur);
        prev = cur;
        prevIn = curIn;
    }
}

QPointF CrossX(const QPointF& a, const QPointF& b, double x) {
    const double t = (x - a.x()) / (b.x() - a.x());
    return QPointF(x, a.y() + t * (b.y() - a.y()));
}

QPointF CrossY(const QPointF& a, const QPointF& b, double y) {
    const double t = (y - a.y()) / (b.y() - a.y());
    return QPointF(a.x() + t * (b.x() - a.x()), y);
}

struct Cubic {
    QPointF p0, c1, c2, p1;
};

QRectF HullBox(const Cubic& c) {
    const double l = std::min({c.p0.x(), c.c1.x(), c.c2.x(), c.p1.x()});
    const double r = std::max({c.p0.x(), c.c1.x(), c.c2.x(), c.p1.x()});
    const double t = std::min({c.p0.y(), c.c1.y(), c.c2.y(), c.p1.y()});
    const double b = std::max({c.p0.y(), c.c1.y(), c.c2.y(), c.p1.y()});
    return QRectF(QPointF(l, t), QPointF(r, b));
}

}  // namespace

void QtShapePainter::Polygon(const std::vector<TNPixel>& pts) {
    Flush();
    if (pts.size() < 2) return;
    ApplyPen();
    ApplyBrush();
    bool inside = true;
    for (const TNPixel& q : pts)
        if (!guard_.contains(q.x, q.y)) { inside = false; break; }
    if (inside) {
        QPolygon poly(static_cast<int>(pts.size()));
        for (size_t i = 0; i < pts.size(); ++i) poly.setPoint(static_cast<int>(i), pts[i].x, pts[i].y);
        p_.drawPolygon(poly);
        return;
    }
    const double xmin = guard_.left(), xmax = guard_.right(), ymin = guard_.top(), ymax = guard_.bottom();
    std::vector<QPointF> a, b;
    a.reserve(pts.size() + 8);
    for (const TNPixel& q : pts) a.emplace_back(q.x, q.y);
    ClipPolygonSide(a, b, [&](const QPointF& q) { return q.x() >= xmin; }, [&](const QPointF& u, const QPointF& v) { return CrossX(u, v, xmin); });
    ClipPolygonSide(b, a, [&](const QPointF& q) { return q.x() <= xmax; }, [&](const QPointF& u, const QPointF& v) { return CrossX(u, v, xmax); });
    ClipPolygonSide(a, b, [&](const QPointF& q) { return q.y() >= ymin; }, [&](const QPointF& u, const QPointF& v) { return CrossY(u, v, ymin); });
    ClipPolygonSide(b, a, [&](const QPointF& q) { return q.y() <= ymax; }, [&](const QPointF& u, const QPointF& v) { return CrossY(u, v, ymax); });
    if (a.size() < 2) return;
    p_.drawPolygon(a.data(), static_cast<int>(a.size()));
}

void QtShapePainter::PolyBezier(const TNPixel& a, const TNPixel& c1, const TNPixel& c2, const TNPixel& b) {
    Flush();
    ApplyPen();
    const QRectF guard(guard_.left(), guard_.top(), guard_.width() - 1, guard_.height() - 1);
    QPainterPath path;
    // The curve is split (de Casteljau) until each piece lies wholly inside the guard, wholly
    // outside it, or is shorter than a pixel; the inside pieces are drawn as they are, so the
    // curve keeps its true course however far its control points reach.
    std::vector<std::pair<Cubic, int>> todo;
    todo.push_back({Cubic{QPointF(a.x, a.y), QPointF(c1.x, c1.y), QPointF(c2.x, c2.y), QPointF(b.x, b.y)}, 0});
    std::vector<Cubic> kept;
    while (!todo.empty()) {
        const auto [c, depth] = todo.back();
        todo.pop_back();
        const QRectF box = HullBox(c);
        if (box.right() < guard.left() || box.left() > guard.right() || box.bottom() < guard.top() ||
            box.top() > guard.bottom())
            continue;
        if (guard.contains(box) || depth >= 60 || (box.width() < 1 && box.height() < 1)) {
            kept.push_back(c);
            continue;
        }
        const QPointF m01 = (c.p0 + c.c1) / 2, m12 = (c.c1 + c.c2) / 2, m23 = (c.c2 + c.p1) / 2;
        const QPointF m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2, mid = (m012 + m123) / 2;
        // Second half first, so the first half comes off the stack first: pieces in order.
        todo.push_back({Cubic{mid, m123, m23, c.p1}, depth + 1});
        todo.push_back({Cubic{c.p0, m01, m012, mid}, depth + 1});
    }
    QPointF last(std::nan(""), std::nan(""));
    for (const Cubic& c : kept) {
        if (c.p0 != last) path.moveTo(c.p0);
        path.cubicTo(c.c1, c.c2, c.p1);
        last = c.p1;
    }
    if (path.isEmpty()) return;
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

void QtShapePainter::TextOutAnchored(int x, int y, int dx, int dy, const std::string& utf8) {
    const QTransform t = p_.worldTransform();
    // A half turn is a scale by -1 to the toolkit: only a scale that keeps both axes' sense
    // leaves a text upright.
    if (t.type() <= QTransform::TxTranslate || (t.type() == QTransform::TxScale && t.m11() > 0 && t.m22() > 0)) {
        TextOut(x + dx, y + dy, utf8);
        return;
    }
    // The map is turned: only the anchor goes with it. The text is drawn from where the
    // anchor lands, at the map's scale but without its turn, so it reads upright.
    Flush();
    if (!metrics_) SetFont("Arial", 10, false, false);
    const QPointF at = t.map(QPointF(x, y));
    const double scale = std::sqrt(std::abs(t.determinant()));
    p_.save();
    p_.setWorldTransform(QTransform(scale, 0, 0, scale, std::round(at.x()), std::round(at.y())));
    p_.setFont(font_);
    p_.setPen(ToQColor(fontColor_));
    penDirty_ = true;
    if (orientation_ == 0) {
        p_.drawText(dx, dy + metrics_->ascent(), QString::fromStdString(utf8));
    } else {
        p_.translate(dx, dy);
        p_.rotate(-orientation_ / 10.0);
        p_.drawText(0, metrics_->ascent(), QString::fromStdString(utf8));
    }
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
