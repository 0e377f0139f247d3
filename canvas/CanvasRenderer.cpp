#include "canvas/CanvasRenderer.h"

#include <bit>
#include <cstdint>

#include "foundation/GridStep.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <typeinfo>

#include "canvas/BandWorkers.h"
#include "canvas/CanvasTileProvider.h"
#include "canvas/QtShapePainter.h"

namespace nvs {

namespace {

constexpr int MaxGridLinesPerAxis = 4096;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Puts an opaque ink on the pixels of a row whose cover is 0xFF and leaves those whose
// cover is 0: the same as drawing unantialiased text of that ink. The cover is read 8 pixels
// at a time and only the pixels of covered eights are touched, without a branch per pixel.
void LayWholeInk(const uchar* cover, QRgb* dst, int n, QRgb ink) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i inks = _mm_set1_epi32(static_cast<int>(ink));
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, cover + i, 8);
        if (eight == 0) continue;
        const __m128i c8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover + i));
        const __m128i c16 = _mm_unpacklo_epi8(c8, c8);
        const __m128i lo = _mm_unpacklo_epi16(c16, c16), hi = _mm_unpackhi_epi16(c16, c16);
        auto* d = reinterpret_cast<__m128i*>(dst + i);
        const __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1);
        _mm_storeu_si128(d, _mm_or_si128(_mm_andnot_si128(lo, d0), _mm_and_si128(lo, inks)));
        _mm_storeu_si128(d + 1, _mm_or_si128(_mm_andnot_si128(hi, d1), _mm_and_si128(hi, inks)));
    }
#endif
    for (; i < n; ++i)
        if (cover[i]) dst[i] = ink;
}

// Ellipse/rectangle with exclusive right and bottom edges, as everywhere on the map.
QRect GdiRect(int l, int t, int r, int b) { return QRect(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1)); }

void FillGdi(QPainter& p, int l, int t, int r, int b, const QColor& c) {
    if (r > l && b > t) p.fillRect(QRect(l, t, r - l, b - t), c);
}

}  // namespace

// ---------------------------------------------------------------- helpers

double CanvasRenderer::AutoGridStep(double viewWidth) {
    const double e = viewWidth * 0.25;
    if (!(e > 0) || !std::isfinite(e)) return 0;
    const double p = std::pow(10.0, std::floor(std::log10(e)));
    const double n = e / p;
    return p * (n < 1.5 ? 1 : n < 3.5 ? 2 : n < 7.5 ? 5 : 10);
}

void CanvasRenderer::ScaleBarLength(double m, double& lengthWorld, int& lengthPixels) {
    lengthWorld = 0;
    lengthPixels = 0;
    if (!(m > 0) || !std::isfinite(m)) return;
    // The largest round length (1, 2 or 5 times a power of ten) that fits 150 pixels; the
    // steps between round lengths are at most 2.5, so the bar is 60 to 150 pixels long and
    // always exactly as long as its label says.
    double p = std::pow(10.0, std::floor(std::log10(150.0 * m)));
    static const double mult[] = {5, 2, 1};
    for (int k = 0; k < 2 && lengthWorld == 0; ++k, p /= 10) {
        for (double f : mult) {
            if (f * p / m <= 150.0 + 1e-9) {
                lengthWorld = f * p;
                break;
            }
        }
    }
    lengthPixels = ClampToInt(lengthWorld / m);
}

std::string CanvasRenderer::ScaleBarLabel(double l) {
    if (l >= 1000) return Fixed(l / 1000, 1) + " km";
    if (l >= 1) return Fixed(l, 0) + " m";
    return Fixed(l * 100, 0) + " cm";
}

std::string CanvasRenderer::GridLabel(double value, double step) {
    std::string s = Fixed(value, step >= 1 ? 1 : 3);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::vector<char> CanvasRenderer::VisibleLayers(const CanvasModel& m, bool live) const {
    std::vector<char> on(static_cast<size_t>(std::max(m.NextLayerId(), 0)) + 1, 0);
    for (const TNLayer& l : m.Layers())
        if (l.Id >= 0 && static_cast<size_t>(l.Id) < on.size() && l.Visible && l.Live == live) on[static_cast<size_t>(l.Id)] = 1;
    return on;
}

CanvasRenderer::PassView CanvasRenderer::MakeView(const CanvasModel& m) const {
    PassView v;
    v.left = m.ViewLeft; v.right = m.ViewRight; v.top = m.ViewTop; v.bottom = m.ViewBottom;
    v.w = m.Width() < 2 ? 1 : m.Width();
    v.h = m.Height() < 2 ? 1 : m.Height();
    double w = m.ViewRight - m.ViewLeft, h = m.ViewTop - m.ViewBottom;
    if (!(w > 0)) w = 1.0;
    if (!(h > 0)) h = 1.0;
    v.cullL = m.ViewLeft; v.cullR = m.ViewRight; v.cullB = m.ViewBottom; v.cullT = m.ViewTop;
    if (m.Rotation != 0) {
        // Whatever the rotation brings into sight lies within half the diagonal of the centre.
        const double cx = m.ViewLeft + w / 2, cy = m.ViewBottom + h / 2, r = std::sqrt(w * w + h * h) / 2;
        v.cullL = cx - r; v.cullR = cx + r; v.cullB = cy - r; v.cullT = cy + r;
    }
    v.f = w / v.w;
    v.kx = v.w / (v.right - v.left);
    v.ky = v.h / (v.top - v.bottom);
    return v;
}

void CanvasRenderer::BeginRotation(QPainter& p, const CanvasModel& m, int width, int height) const {
    if (m.Rotation == 0) return;
    p.setWorldTransform(RotationOf(m, width, height));
}

QTransform CanvasRenderer::RotationOf(const CanvasModel& m, int width, int height) {
    if (m.Rotation == 0) return QTransform();
    const double a = m.Rotation * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    double ex = width * 0.5, ey = height * 0.5;
    if (m.HasRotationCenter) {
        int px, py;
        m.WorldToScreen(m.RotationCenterX, m.RotationCenterY, px, py);
        ex = px;
        ey = py;
    }
    // (x, y) lands at (ex + c(x-ex) + s(y-ey), ey - s(x-ex) + c(y-ey)): counter-clockwise
    // on the screen by Rotation degrees about the centre.
    return QTransform(c, -s, s, c, ex - c * ex - s * ey, ey + s * ex - c * ey);
}

// ---------------------------------------------------------------- picture

QImage* CanvasRenderer::BandableTarget(QPainter& target, const CanvasModel& m) {
    QPaintDevice* device = target.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    if (image->width() != std::max(m.Width(), 1) || image->height() != std::max(m.Height(), 1) ||
        (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32) ||
        !target.deviceTransform().isIdentity() || target.hasClipping() ||
        target.compositionMode() != QPainter::CompositionMode_SourceOver || target.opacity() != 1.0)
        return nullptr;
    return image;
}

void CanvasRenderer::Paint(QPainter& target, CanvasModel& model) { PaintWithin(target, model, nullptr); }

void CanvasRenderer::Paint(QPainter& target, CanvasModel& model, std::chrono::nanoseconds budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    PaintWithin(target, model, &until);
}

void CanvasRenderer::PaintWithin(QPainter& target, CanvasModel& model, const std::chrono::steady_clock::time_point* until) {
    // A picture drawn again in bands is copied onto a target picture band by band as each
    // is done, while it is still in the cache.
    QImage* copyTo = BandableTarget(target, model);
    copiedTo_ = nullptr;
    liveDrawn_ = false;
    UpdatePictureInto(model, copyTo, copyTo != nullptr ? until : nullptr);
    if (copyTo != nullptr && copiedTo_ == copyTo) {
        // The bands put the picture there, and the live layers when they could.
        copiedTo_ = nullptr;
        if (liveDrawn_)
            PaintOverlaysAboveLive(target, model);
        else
            PaintOverlays(target, model);
        liveDrawn_ = false;
        return;
    }
    copiedTo_ = nullptr;
    liveDrawn_ = false;
    if (unfinished_.active)
        PaintShownPicture(target, model);
    else
        target.drawImage(0, 0, picture_);
    PaintOverlays(target, model);
}

void CanvasRenderer::PaintShownPicture(QPainter& target, const CanvasModel& m) const {
    // The map moved by a whole number of pixels at the same scale (the view following the
    // boat): the last picture is shown where its ground now is, the rest plain, until the
    // new one is done. Otherwise it is shown as it was.
    const PassView v = MakeView(m);
    int dx = 0, dy = 0;
    if (m.Rotation == 0 && shownView_.rotation == 0 && shownView_.f > 0 &&
        std::abs(v.f - shownView_.f) <= 1e-9 * shownView_.f) {
        const double x = (shownView_.left - v.left) / v.f, y = (v.top - shownView_.top) / v.f;
        if (std::abs(x) < 1e6 && std::abs(y) < 1e6) {
            dx = static_cast<int>(std::lround(x));
            dy = static_cast<int>(std::lround(y));
        }
    }
    const QRect whole(0, 0, std::max(m.Width(), 1), std::max(m.Height(), 1));
    if (dx != 0 || dy != 0 || picture_.size() != whole.size()) target.fillRect(whole, ToQColor(m.BackgroundColor));
    target.drawImage(dx, dy, picture_);
}

BandWorkers& CanvasRenderer::Workers() const { return workers_ != nullptr ? *workers_ : BandWorkers::Shared(); }

bool CanvasRenderer::UpdatePictureInto(CanvasModel& m, QImage* copyTo, const std::chrono::steady_clock::time_point* until) {
    NoteKeptColours(m);
    const int width = std::max(m.Width(), 1), height = std::max(m.Height(), 1);
    if (unfinished_.active) {
        // The picture under way goes on while what it is drawn from stands: shapes appended
        // meanwhile wait in the pending tail and are drawn on when it is done; any other
        // change marks the model dirty, and it is drawn again from the start.
        if (!m.Dirty && drawing_.width() == width && drawing_.height() == height) {
            GoOnDrawing(m, nullptr, until);
            return !unfinished_.active;
        }
        unfinished_.active = false;
        drawList_.clear();
        m.ClearPendingTail();
        m.Dirty = true;
    }
    bool rebuild = m.Dirty || picture_.width() != width || picture_.height() != height;
    if (!rebuild && !m.PendingTail().empty()) rebuild = !AppendPending(m);
    m.ClearPendingTail();
    if (!rebuild) return false;

    const size_t firstText = SelectShapes(m, width, height);
    // In bands, each band clears its own rows first when nothing lies under the shapes, and
    // is copied out when nothing comes over them.
    const bool banded = Banded(height);
    lastOnThreads_ = banded;
    const bool under = tiles_ != nullptr || (m.ShowGrid && m.GridOrder == 0);
    const bool over = m.ShowGrid && m.GridOrder == 1;
    const bool clearInBands = banded && !under;
    // A picture in bands is drawn beside the one shown, which it replaces when done.
    QImage& into = banded ? drawing_ : picture_;
    if (into.width() != width || into.height() != height) into = QImage(width, height, QImage::Format_RGB32);
    if (!clearInBands) into.fill(ToQColor(m.BackgroundColor));
    QPainter p(&into);
    BeginRotation(p, m, width, height);
    if (tiles_) {
        p.save();
        tiles_->DrawTiles(p, m, width, height);
        p.restore();
    }
    if (m.GridOrder == 0) DrawGrid(p, m, width, height);
    if (banded) {
        unfinished_.active = true;
        unfinished_.firstText = firstText;
        unfinished_.nextBand = 0;
        unfinished_.clear = clearInBands;
        unfinished_.over = over;
        unfinished_.ranged = false;
        unfinished_.turn = p.worldTransform();
        p.end();
        // What comes after this is drawn on what the bands are drawn from.
        m.Dirty = false;
        GoOnDrawing(m, over ? nullptr : copyTo, until);
        return !unfinished_.active;
    }
    DrawInOneGo(p.worldTransform(), m, firstText);
    drawList_.clear();
    if (m.GridOrder == 1) DrawGrid(p, m, width, height);
    p.end();
    m.Dirty = false;
    shownView_ = {m.ViewLeft, m.ViewTop, MakeView(m).f, m.Rotation};
    ++rebuildCount_;
    return true;
}

void CanvasRenderer::GoOnDrawing(CanvasModel& m, QImage* copyTo, const std::chrono::steady_clock::time_point* until) {
    const int bands = (drawing_.height() + BandRows - 1) / BandRows;
    const int first = unfinished_.nextBand;
    // Bands copied out as they are drawn make the whole target only when all are drawn now.
    unfinished_.nextBand += DrawBanded(m, first, first == 0 ? copyTo : nullptr, until);
    if (unfinished_.nextBand < bands) {
        copiedTo_ = nullptr;
        liveDrawn_ = false;
        return;
    }
    if (unfinished_.over) {
        QPainter p(&drawing_);
        BeginRotation(p, m, drawing_.width(), drawing_.height());
        DrawGrid(p, m, drawing_.width(), drawing_.height());
    }
    std::swap(picture_, drawing_);
    std::swap(pictureBands_, drawingBands_);
    unfinished_.active = false;
    drawList_.clear();
    shownView_ = {m.ViewLeft, m.ViewTop, MakeView(m).f, m.Rotation};
    ++rebuildCount_;
    // Shapes appended while it was drawn go on it now, as onto any finished picture.
    if (!m.PendingTail().empty()) {
        if (AppendPending(m))
            m.ClearPendingTail();
        else
            m.Redraw();
    }
}

bool CanvasRenderer::FirstPassAccepts(const TNShape& s, const PassView& v) {
    Verdict verdict;
    Classify(s, v, verdict);
    return Settle(verdict);
}

void CanvasRenderer::Classify(const TNShape& s, const PassView& v, Verdict& out) const {
    out.kind = Verdict::Reject;
    if (s.ShapeType == ShapeText) {
        out.kind = Verdict::Text;
        return;
    }
    if (!s.Visible) return;
    if (s.LayerId < 0 || static_cast<size_t>(s.LayerId) >= layerOn_.size() || !layerOn_[static_cast<size_t>(s.LayerId)])
        return;
    if (v.cullL > s.MaxX || s.MinX > v.cullR || v.cullB > s.MaxY || s.MinY > v.cullT) return;
    const int type = s.ShapeType;
    if (type == ShapePoint) {
        const auto& pt = static_cast<const TNPoint&>(s);
        out.kind = Verdict::Point;
        out.a = ClampToInt((pt.X - v.left) / v.f);
        out.b = ClampToInt((v.top - pt.Y) / v.f);
        return;
    }
    if (type != ShapeRectangle && type != ShapeLine) {
        if (s.MaxX - s.MinX < 0.5 * v.f && s.MaxY - s.MinY < 0.5 * v.f) return;
    }
    out.kind = Verdict::Accept;
    // typeid is a pointer comparison; a dynamic_cast per segment of a long track is not.
    if (type != ShapeLine || typeid(s) != typeid(TNLine)) return;
    switch (LineKey(static_cast<const TNLine&>(s), v, out.key)) {
    case LineKeyResult::OnePixel: out.kind = Verdict::Reject; return;
    case LineKeyResult::OutOfRange: return;
    case LineKeyResult::Key: break;
    }
    out.kind = Verdict::Line;
    out.a = static_cast<std::int32_t>(((s.Selected ? SelectedColor : s.PenColor()) & 0xFFFFFFu) |
                                      (static_cast<std::uint32_t>(s.PenWidth()) << 24));
}

bool CanvasRenderer::Settle(const Verdict& verdict) {
    switch (verdict.kind) {
    case Verdict::Accept: return true;
    case Verdict::Point:
        if (std::abs(verdict.a - prevPx_) <= 2 && std::abs(verdict.b - prevPy_) <= 2) return false;
        prevPx_ = verdict.a;
        prevPy_ = verdict.b;
        return true;
    case Verdict::Line: return !lineKeys_.SeenElseStore(verdict.key, static_cast<std::uint32_t>(verdict.a));
    default: return false;
    }
}

CanvasRenderer::LineKeyResult CanvasRenderer::LineKey(const TNLine& ln, const PassView& v, std::uint64_t& key) {
    const double ax = FloorExact((ln.X1 - v.left) * v.kx + 0.5), ay = FloorExact((v.top - ln.Y1) * v.ky + 0.5);
    const double bx = FloorExact((ln.X2 - v.left) * v.kx + 0.5), by = FloorExact((v.top - ln.Y2) * v.ky + 0.5);
    if (ax == bx && ay == by) return LineKeyResult::OnePixel;
    const auto in16 = [](double c) { return c >= -32768 && c <= 32767; };
    if (!(in16(ax) && in16(ay) && in16(bx) && in16(by))) return LineKeyResult::OutOfRange;
    int xa = static_cast<int>(ax), ya = static_cast<int>(ay), xb = static_cast<int>(bx), yb = static_cast<int>(by);
    if (xb < xa || (xb == xa && yb < ya)) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    key = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(xa))) |
          (static_cast<std::uint64_t>(static_cast<std::uint16_t>(ya)) << 16) |
          (static_cast<std::uint64_t>(static_cast<std::uint16_t>(xb)) << 32) |
          (static_cast<std::uint64_t>(static_cast<std::uint16_t>(yb)) << 48);
    return LineKeyResult::Key;
}

bool CanvasRenderer::TextAccepts(const TNText& t, const PassView& v, int& cell) const {
    if (!t.Visible) return false;
    if (t.LayerId < 0 || static_cast<size_t>(t.LayerId) >= layerOn_.size() || !layerOn_[static_cast<size_t>(t.LayerId)])
        return false;
    if (v.left > t.MaxX || t.MinX > v.right || v.bottom > t.MaxY || t.MinY > v.top) return false;
    int col = ClampToInt(ClampToInt((t.X - v.left) / v.f) / TextCellSize);
    int row = ClampToInt(ClampToInt((v.top - t.Y) / v.f) / TextCellSize);
    col = std::clamp(col, 0, cellCols_ - 1);
    row = std::clamp(row, 0, cellRows_ - 1);
    cell = row * cellCols_ + col;
    return !cellTaken_[static_cast<size_t>(cell)];
}

namespace {

// WCAG relative luminance of a 0x00BBGGRR colour.
double Luminance(TColor c) {
    const auto channel = [](unsigned v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) + 0.0722 * channel((c >> 16) & 0xFF);
}

double ContrastRatio(TColor a, TColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text keeps its colour while it stands out from the map by 3:1 (the least that large
// map lettering may have to be read at a glance); a fainter one is drawn black or white,
// whichever stands out more.
TColor ReadableText(TColor text, TColor background) {
    if (ContrastRatio(text, background) >= 3.0) return text;
    return ContrastRatio(0x000000, background) >= ContrastRatio(0xFFFFFF, background) ? 0x000000 : 0xFFFFFF;
}

}  // namespace

// The colour a shape is drawn with on this map: its own on a layer that keeps its colour,
// else one that stands out against the background.
TColor CanvasRenderer::DrawnColor(const CanvasModel& m, const TNShape& s, TColor own) const {
    if (s.LayerId >= 0 && static_cast<size_t>(s.LayerId) < keptColour_.size() && keptColour_[static_cast<size_t>(s.LayerId)])
        return own;
    return s.ShapeType == ShapeText ? ReadableText(own, m.BackgroundColor) : m.ContrastColor(own);
}

void CanvasRenderer::NoteKeptColours(const CanvasModel& m) {
    keptColour_.assign(static_cast<size_t>(std::max(m.NextLayerId(), 0)) + 1, 0);
    for (const TNLayer& l : m.Layers())
        if (l.KeepsColour && l.Id >= 0 && static_cast<size_t>(l.Id) < keptColour_.size())
            keptColour_[static_cast<size_t>(l.Id)] = 1;
}

void CanvasRenderer::DrawWithContrast(TNShape& s, QtShapePainter& sp, const CanvasModel& m, const PassView& v) {
    const SharedLook::Raw own = serialLoans_.Lend(s, DrawnColor(m, s, s.PenColor()));
    s.Draw(sp, m.ViewLeft, m.ViewRight, m.ViewTop, m.ViewBottom, v.w, v.h);
    LookLoans::GiveBack(s, own);
    // Every loan is back: the records lent for a map of many looks need not pile up.
    if (serialLoans_.Holding() && own.p == nullptr) serialLoans_.Drop();
}

void CanvasRenderer::DrawOne(TNShape& s, QtShapePainter& sp, const CanvasModel& m, const PassView& v) {
    DrawWithContrast(s, sp, m, v);
    ++draws_;
}

namespace {

// A shape's pixel box with room for its pen; kx, ky: pixels per world unit across and down
// (a view need not have the control's shape).
QRect PixelBoxOf(const TNShape& s, double left, double top, double kx, double ky) {
    const double pad = std::max(s.PenWidth(), 1) + 2;
    return QRect(QPoint(ClampToInt((s.MinX - left) * kx - pad), ClampToInt((top - s.MaxY) * ky - pad)),
                 QPoint(ClampToInt((s.MaxX - left) * kx + pad), ClampToInt((top - s.MinY) * ky + pad)));
}

}  // namespace

void CanvasRenderer::TextBoxes(const TNText& t, const CanvasModel& m, const PassView& v, QRect& reach, QRect& drawn) {
    // Sounding texts come by the hundred in one or two fonts: their metrics are kept.
    const std::string font = t.FontName().str() + '\n' + std::to_string(t.DrawnFontSize()) + (t.Bold() ? "b" : "") + (t.Italic() ? "i" : "");
    auto it = textMetrics_.find(font);
    if (it == textMetrics_.end()) {
        if (textMetrics_.size() > 64) textMetrics_.clear();
        it = textMetrics_.emplace(font, QFontMetrics(MakeCanvasFont(t.FontName(), t.DrawnFontSize(), t.Bold(), t.Italic()))).first;
    }
    const QFontMetrics& fm = it->second;
    const TNPixelMap map(m.ViewLeft, m.ViewRight, m.ViewTop, m.ViewBottom, v.w, v.h);
    const int px = map.Px(t.X), py = map.Py(t.Y);
    const int tw = fm.horizontalAdvance(Q(t.Text())), th = fm.height();
    const int r = std::max(tw, th) + 2;
    reach = QRect(px - r, py - r, 2 * r, 2 * r);
    if (t.Angle() == 0) {
        // Where the text is drawn (as its own drawing places it), with room for glyphs that
        // reach past their advance.
        const int dx = t.HAlign() == 2 ? -tw : t.HAlign() == 1 ? -tw / 2 : 0;
        const int dy = t.VAlign() == 2 ? -th : t.VAlign() == 1 ? -th / 2 : 0;
        drawn = QRect(px + dx, py + dy, tw, th).adjusted(-6, -6, 6, 6);
        if (m.Rotation != 0) {
            // The text stays upright on a turned map; only its anchor turns. The box given
            // back is in the unturned pixels the bands turn, so it is the upright box turned
            // back, and turning it again covers the rows the text is drawn in.
            const QTransform turn = RotationOf(m, std::max(m.Width(), 1), std::max(m.Height(), 1));
            const QPointF a = turn.map(QPointF(px, py));
            const QRect upright = QRect(static_cast<int>(std::lround(a.x())) + dx, static_cast<int>(std::lround(a.y())) + dy, tw, th)
                                      .adjusted(-6, -6, 6, 6);
            drawn = turn.inverted().mapRect(upright);
        }
    } else {
        // Turned about its corner: anywhere its length reaches around the anchor.
        drawn = reach.adjusted(-reach.width(), -reach.height(), reach.width(), reach.height());
    }
}

size_t CanvasRenderer::SelectShapes(CanvasModel& m, int width, int height) {
    const PassView v = MakeView(m);
    layerOn_ = VisibleLayers(m, false);
    for (const TNLayer& l : m.Layers())
        if (m.IsDenseSkipped(l.Id) && static_cast<size_t>(l.Id) < layerOn_.size()) layerOn_[static_cast<size_t>(l.Id)] = 0;
    prevPx_ = prevPy_ = -9999;
    lineKeys_.Reset(4096);
    draws_ = 0;
    cellCols_ = v.w / TextCellSize + 2;
    cellRows_ = v.h / TextCellSize + 2;
    cellTaken_.assign(static_cast<size_t>(cellCols_) * static_cast<size_t>(cellRows_), 0);
    textRects_.clear();
    textDrawn_.clear();
    textNumbers_.clear();
    textScratch_.clear();
    textCells_.clear();

    // A view over a small part of a big map draws from the shapes the spatial index finds
    // there, in drawing order: the ones it leaves out are those the walk would cull, which
    // change no thinning or duplicate-line state, so the picture is the same.
    const std::vector<TNShape*>* walk = &m.Shapes().Order();
    lastUsedIndex_ = !walkAll_ && m.Shapes().RenderCandidates({v.cullL, v.cullB, v.cullR, v.cullT}, candidates_);
    if (lastUsedIndex_) walk = &candidates_;
    const std::vector<TNShape*>& order = *walk;
    // What is drawn is settled first, in drawing order (the thinning, duplicate-line and
    // text-cell rules depend on what came before), then drawn.
    drawList_.clear();
    stateless_ = true;
    // What each shape asks of the rules is found first, on several threads for many
    // shapes (it depends on the shape and the view alone); the rules are then applied in
    // order on this one. Both go a block of shapes at a time: a block's verdicts stay in
    // the cache, and a map of millions of shapes needs no memory for a verdict of each at
    // once (first touched, tens of megabytes cost the first picture of the map more than
    // finding what it holds).
    const size_t n = order.size();
    constexpr size_t Block = 65536;
    verdicts_.resize(std::min(n, Block));
    const auto classify = [&](size_t from, size_t to, size_t start) {
        constexpr size_t Ahead = 24;
        for (size_t i = from; i < to; ++i) {
            if (i + Ahead < to) {
                // The shape a little further on is fetched from memory meanwhile: its type
                // and flags at the start, the bounds and a line's ends at the end.
                const TNShape* next = order[i + Ahead];
                __builtin_prefetch(next);
                __builtin_prefetch(&next->MinX);
                __builtin_prefetch(reinterpret_cast<const char*>(next) + sizeof(TNLine) - 1);
            }
            Classify(*order[i], v, verdicts_[i - start]);
        }
    };
    constexpr size_t Chunk = 4096;
    constexpr size_t KeyAhead = 16;
    for (size_t start = 0; start < n && draws_ < MaxDrawsPerPicture; start += Block) {
        const size_t end = std::min(n, start + Block);
        if (parallel_ && end - start >= 4 * Chunk && Workers().Helpers() > 0)
            Workers().Run(static_cast<int>((end - start + Chunk - 1) / Chunk), [&](int c) {
                const size_t from = start + static_cast<size_t>(c) * Chunk;
                classify(from, std::min(end, from + Chunk), start);
            });
        else
            classify(start, end, start);
        for (size_t i = start; i < end; ++i) {
            if (draws_ >= MaxDrawsPerPicture) break;
            // A million track segments hash all over a table of megabytes: the key's slot
            // is fetched a few shapes ahead.
            if (i + KeyAhead < end && verdicts_[i + KeyAhead - start].kind == Verdict::Line)
                lineKeys_.Prefetch(verdicts_[i + KeyAhead - start].key);
            const Verdict& verdict = verdicts_[i - start];
            TNShape* s = order[i];
            if (verdict.kind == Verdict::Text) {
                // Texts are drawn after every other shape, one a cell: the cells go to the
                // texts in drawing order, so each text that takes one is known here and only
                // those are kept (a million soundings' labels fill a few hundred cells).
                int cell;
                if (auto* t = dynamic_cast<TNText*>(s); t && TextAccepts(*t, v, cell)) {
                    cellTaken_[static_cast<size_t>(cell)] = 1;
                    textScratch_.push_back(t);
                    textCells_.push_back(cell);
                }
                continue;
            }
            if (!Settle(verdict)) continue;
            drawList_.push_back(s);
            ++draws_;
            // A large point takes its outline's width from the shape drawn before it.
            if (s->ShapeType == ShapePoint && s->PenWidth() >= 4) stateless_ = false;
        }
    }
    const size_t firstText = drawList_.size();
    size_t k = 0;
    for (; k < textScratch_.size() && draws_ < MaxDrawsPerPicture; ++k) {
        TNText* t = textScratch_[k];
        drawList_.push_back(t);
        ++draws_;
        // Remember where it went: a shape appended later over it needs a rebuild, since
        // texts lie on top of every other shape.
        QRect reach, drawn;
        TextBoxes(*t, m, v, reach, drawn);
        textRects_.push_back(reach);
        textDrawn_.push_back(drawn);
        textNumbers_.push_back(t->ShapeNumber);
    }
    // The texts the bound on draws leaves out take no cell.
    for (; k < textScratch_.size(); ++k) cellTaken_[static_cast<size_t>(textCells_[k])] = 0;
    textScratch_.clear();
    textCells_.clear();
    candidates_.clear();

    return firstText;
}

bool CanvasRenderer::Banded(int height) const {
    return parallel_ && stateless_ && drawList_.size() >= BandedFrom && (height + BandRows - 1) / BandRows >= 4 &&
           Workers().Helpers() > 0;
}

// The picture is always drawn in bands of rows, each through a painter of its own clipped
// to it: the painter's one-pixel lines come out a little differently when clipped at
// another place, so a picture is the same however it is drawn (in one go or on several
// threads, whole or a shape appended) only when the bands are the same.
CanvasRenderer::Band::Band(QImage& image, int top, const QTransform& turn, const QRect& guard) {
    painter = std::make_unique<QPainter>(&image);
    painter->setWorldTransform(turn * QTransform::fromTranslate(0, -top));
    shapes = std::make_unique<QtShapePainter>(*painter, guard);
}

CanvasRenderer::Band::~Band() {
    shapes.reset();
    painter.reset();
}

std::vector<QImage>& CanvasRenderer::BandImages::Over(QImage& picture) {
    // A picture's painter engine is made the first time it is painted on and is costly to
    // make: the pictures over the bands' rows are kept while the rows stay where they are.
    uchar* const b = picture.bits();
    if (b != bits || picture.bytesPerLine() != bytesPerLine || picture.width() != width ||
        picture.height() != height || picture.format() != format) {
        bits = b;
        bytesPerLine = picture.bytesPerLine();
        width = picture.width();
        height = picture.height();
        format = picture.format();
        images.clear();
        for (int top = 0; top < height; top += BandRows)
            images.emplace_back(bits + top * bytesPerLine, width, std::min(BandRows, height - top), bytesPerLine, format);
    }
    return images;
}

CanvasRenderer::Bands::Bands(BandImages& kept, QImage& picture, const QTransform& turn)
    : images(kept.Over(picture)),
      bits(picture.bits()),
      bytesPerLine(picture.bytesPerLine()),
      width(picture.width()),
      height(picture.height()),
      turn(turn),
      guard(-(width + height + 2000), -(width + height + 2000), width + 2 * (width + height + 2000),
            height + 2 * (width + height + 2000)),
      open(images.size()) {}

QtShapePainter& CanvasRenderer::Bands::Painter(int b) {
    auto& band = open[static_cast<size_t>(b)];
    if (!band) band = std::make_unique<Band>(images[static_cast<size_t>(b)], b * BandRows, turn, guard);
    return *band->shapes;
}

void CanvasRenderer::Bands::Close(int b) { open[static_cast<size_t>(b)].reset(); }

void CanvasRenderer::RowRange(const TNShape& s, const QRect* textBox, const PassView& v, const QTransform& turn,
                              int height, int& from, int& to) {
    // The shape's pixel box with room for its pen and symbol (a text: the box it is drawn
    // in), turned with the view.
    double l, t, r, b;
    if (textBox) {
        l = textBox->left();
        t = textBox->top();
        r = textBox->right() + 1.0;
        b = textBox->bottom() + 1.0;
    } else {
        // Each axis by its own scale: a view set without the control's shape (the first
        // view of a project) stretches one of them.
        const double pad = std::max(s.PenWidth(), 1) + 34;
        l = (s.MinX - v.left) * v.kx - pad;
        r = (s.MaxX - v.left) * v.kx + pad;
        t = (v.top - s.MaxY) * v.ky - pad;
        b = (v.top - s.MinY) * v.ky + pad;
    }
    const double xs[2] = {turn.m12() * l, turn.m12() * r};
    const double ys[2] = {turn.m22() * t, turn.m22() * b};
    double lo = turn.dy() + std::min(xs[0], xs[1]) + std::min(ys[0], ys[1]);
    double hi = turn.dy() + std::max(xs[0], xs[1]) + std::max(ys[0], ys[1]);
    if (!(lo <= hi)) lo = -HUGE_VAL, hi = HUGE_VAL;
    from = static_cast<int>(std::clamp(std::floor(lo) - 2, -1.0, height + 1.0));
    to = static_cast<int>(std::clamp(std::ceil(hi) + 2, -1.0, height + 1.0));
}

namespace {

// Follows only the pen width a painter is left with. A large point draws its outline with
// the width the shape before it left, and in bands the shape before it may have gone to
// other bands.
class PenWidthProbe : public TNPainter {
public:
    int width = 1;
    void SetPen(TColor, int w) override { width = w; }
    void SetPenColor(TColor) override {}
    void SetPenClear(bool) override {}
    void SetBrush(TColor, std::uint8_t) override {}
    void SetFont(const std::string&, int, bool, bool) override {}
    void SetFontColor(TColor) override {}
    void SetFontOrientation(int) override {}
    void SetPixel(int, int, TColor) override {}
    void FillRect(int, int, int, int) override {}
    void Rectangle(int, int, int, int) override {}
    void RoundRect(int, int, int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void Polyline(const std::vector<TNPixel>&) override {}
    void Polygon(const std::vector<TNPixel>&) override {}
    void PolyBezier(const TNPixel&, const TNPixel&, const TNPixel&, const TNPixel&) override {}
    void TextOut(int, int, const std::string&) override {}
    int TextWidth(const std::string&) override { return 0; }
    int TextHeight(const std::string&) override { return 0; }
};

bool TakesPenFromBefore(const TNShape& s) { return s.ShapeType == ShapePoint && s.PenWidth() >= 4; }

}  // namespace

void CanvasRenderer::DrawIntoBands(Bands& bands, TNShape& s, const QRect* textBox, const CanvasModel& m, const PassView& v) {
    int from, to;
    RowRange(s, textBox, v, bands.turn, bands.height, from, to);
    const bool inherits = bands.followPen && TakesPenFromBefore(s);
    if (to >= 0 && from < bands.height) {
        const int first = std::max(from, 0) / BandRows, last = std::min(to, bands.height - 1) / BandRows;
        for (int b = first; b <= last; ++b) {
            QtShapePainter& sp = bands.Painter(b);
            if (inherits) sp.SetPen(sp.CurrentPenColor(), bands.penWidth);
            DrawWithContrast(s, sp, m, v);
        }
    }
    if (bands.followPen && !inherits) {
        PenWidthProbe probe;
        probe.width = bands.penWidth;
        s.Draw(probe, m.ViewLeft, m.ViewRight, m.ViewTop, m.ViewBottom, v.w, v.h);
        bands.penWidth = probe.width;
    }
}

void CanvasRenderer::DrawInOneGo(const QTransform& turn, const CanvasModel& m, size_t firstText) {
    const PassView v = MakeView(m);
    Bands bands(pictureBands_, picture_, turn);
    bands.followPen = !stateless_;
    for (size_t i = 0; i < drawList_.size(); ++i)
        DrawIntoBands(bands, *drawList_[i], i >= firstText ? &textDrawn_[i - firstText] : nullptr, m, v);
}

int CanvasRenderer::DrawBanded(const CanvasModel& m, int first, QImage* copyTo,
                               const std::chrono::steady_clock::time_point* until) {
    // Every band on a thread of its own, each drawing every shape that reaches into it, in
    // drawing order, then copied onto the target with the live layers drawn over it. The
    // shapes are only read meanwhile; their contrast colours are set for the while, and
    // given back before this returns (between two parts of a picture the shapes are the
    // program's again).
    const QTransform& turn = unfinished_.turn;
    const size_t firstText = unfinished_.firstText;
    const bool clear = unfinished_.clear;
    const size_t n = drawList_.size();
    std::vector<QRect> liveReach;
    liveList_.clear();
    if (copyTo) CollectLive(m, true, liveList_, liveReach);
    // A large point among them takes its pen from the shape before it: they are drawn after,
    // in order, through the same bands.
    // A few live shapes (a boat) cost more in many bands than drawn once after the copy; a
    // large point among them takes its pen from the shape before it.
    if (liveList_.size() < LiveBandedFrom ||
        std::any_of(liveList_.begin(), liveList_.end(), [](const TNShape* s) { return TakesPenFromBefore(*s); }))
        liveList_.clear();
    const size_t live = liveList_.size();
    std::vector<SharedLook::Raw> own(n + live);
    std::vector<char> pictureText(live, 0);
    for (size_t k = 0; k < live; ++k) {
        const int layer = liveList_[k]->LayerId;
        pictureText[k] = !liveReach[k].isNull() && layer >= 0 && static_cast<size_t>(layer) < layerOn_.size() &&
                         layerOn_[static_cast<size_t>(layer)];
    }
    const PassView v = MakeView(m);
    Bands bands(drawingBands_, drawing_, turn);
    const int width = bands.width, height = bands.height;
    const int count = static_cast<int>(bands.open.size());
    const QRgb background = ToQColor(m.BackgroundColor).rgb();
    std::vector<QImage>* targetImages = copyTo ? &targetBands_.Over(*copyTo) : nullptr;
    uchar* const target = copyTo ? copyTo->bits() : nullptr;
    const qsizetype targetBytesPerLine = copyTo ? copyTo->bytesPerLine() : 0;
    // The rows each shape reaches are found once a picture; only the shapes that reach the
    // bands still to draw are lent their colours.
    const bool ranged = unfinished_.ranged;
    rowFrom_.resize(n + live);
    rowTo_.resize(n + live);
    const int fromRow = first * BandRows;
    constexpr size_t Chunk = 2048;
    const size_t chunks = (n + live + Chunk - 1) / Chunk;
    std::vector<LookLoans> loans(chunks);
    Workers().Run(static_cast<int>(chunks), [&](int c) {
        const size_t end = std::min(n + live, (static_cast<size_t>(c) + 1) * Chunk);
        for (size_t i = static_cast<size_t>(c) * Chunk; i < end; ++i) {
            TNShape* s = i < n ? drawList_[i] : liveList_[i - n];
            if (i < n) {
                if (!ranged)
                    RowRange(*drawList_[i], i >= firstText ? &textDrawn_[i - firstText] : nullptr, v, turn, height,
                             rowFrom_[i], rowTo_[i]);
                if (rowTo_[i] < fromRow) continue;
            } else {
                const QRect& r = liveReach[i - n];
                RowRange(*liveList_[i - n], r.isNull() ? nullptr : &r, v, turn, height, rowFrom_[i], rowTo_[i]);
            }
            // A picture's text drawn again over the boat is among the picture's shapes too,
            // which set its contrast colour and bring its own back.
            if (i < n || !pictureText[i - n])
                own[i] = loans[static_cast<size_t>(c)].Lend(*s, DrawnColor(m, *s, s->PenColor()));
        }
    });
    unfinished_.ranged = true;
    const auto drawBand = [&](int k) {
        const int b = first + k;
        const int top = b * BandRows, rows = std::min(BandRows, height - top);
        if (clear) {
            for (int y = top; y < top + rows; ++y) {
                auto* row = reinterpret_cast<QRgb*>(bands.bits + y * bands.bytesPerLine);
                std::fill(row, row + width, background);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            if (rowTo_[i] < top || rowFrom_[i] >= top + rows) continue;
            drawList_[i]->Draw(bands.Painter(b), m.ViewLeft, m.ViewRight, m.ViewTop, m.ViewBottom, v.w, v.h);
        }
        bands.Close(b);
        if (copyTo) {
            // Opaque pixels: the same bits in each of the target's formats.
            for (int y = top; y < top + rows; ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(bands.bits + y * bands.bytesPerLine);
                auto* to = reinterpret_cast<QRgb*>(target + y * targetBytesPerLine);
                for (int x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
            }
            if (live == 0) return;
            // The target's rows, with the target's format, through the same bands.
            const Band onTarget((*targetImages)[static_cast<size_t>(b)], top, turn, bands.guard);
            for (size_t i = n; i < n + live; ++i) {
                if (rowTo_[i] < top || rowFrom_[i] >= top + rows) continue;
                liveList_[i - n]->Draw(*onTarget.shapes, m.ViewLeft, m.ViewRight, m.ViewTop, m.ViewBottom, v.w, v.h);
            }
        }
    };
    int done = 0;
    try {
        if (until != nullptr)
            done = Workers().RunUntil(count - first, drawBand, *until);
        else
            Workers().Run(count - first, drawBand), done = count - first;
    } catch (...) {
        for (size_t i = 0; i < n + live; ++i) LookLoans::GiveBack(*(i < n ? drawList_[i] : liveList_[i - n]), own[i]);
        liveList_.clear();
        throw;
    }
    if (copyTo && first + done == count) {
        copiedTo_ = copyTo;
        liveDrawn_ = live > 0;
    }
    for (size_t i = 0; i < n + live; ++i) LookLoans::GiveBack(*(i < n ? drawList_[i] : liveList_[i - n]), own[i]);
    liveList_.clear();
    return done;
}

bool CanvasRenderer::AppendPending(CanvasModel& m) {
    if (m.ShowGrid && m.GridOrder == 1) return false;
    const PassView v = MakeView(m);
    layerOn_ = VisibleLayers(m, false);
    for (const TNLayer& l : m.Layers())
        if (m.IsDenseSkipped(l.Id) && static_cast<size_t>(l.Id) < layerOn_.size()) layerOn_[static_cast<size_t>(l.Id)] = 0;
    Bands bands(pictureBands_, picture_, RotationOf(m, picture_.width(), picture_.height()));
    for (int n : m.PendingTail()) {
        const TNShape* s = m.ShapeById(n);
        if (s && TakesPenFromBefore(*s)) bands.followPen = true;
    }
    std::vector<TNText*> texts;
    TextCover cover(m);
    for (int n : m.PendingTail()) {
        TNShape* s = m.ShapeById(n);
        if (!s || draws_ >= MaxDrawsPerPicture) continue;
        if (s->ShapeType == ShapeText) {
            if (auto* t = dynamic_cast<TNText*>(s)) texts.push_back(t);
            continue;
        }
        if (!FirstPassAccepts(*s, v)) continue;
        DrawIntoBands(bands, *s, nullptr, m, v);
        ++draws_;
        if (!textRects_.empty()) cover.Add(PixelBoxOf(*s, v.left, v.top, v.kx, v.ky));
    }
    // The shapes go under the picture's texts, as in a rebuild: the texts over any of them
    // are drawn again once, after all of them (a thousand soundings of an import going in
    // would otherwise draw the labels around each of them again, each time).
    if (!cover.Empty())
        textsDrawnAgain_ += RedrawTextsOver(m, cover, [&](TNShape& t, size_t i) { DrawIntoBands(bands, t, &textDrawn_[i], m, v); });
    for (TNText* t : texts) {
        if (draws_ >= MaxDrawsPerPicture) break;
        int cell;
        if (!TextAccepts(*t, v, cell)) continue;
        cellTaken_[static_cast<size_t>(cell)] = 1;
        QRect reach, drawn;
        TextBoxes(*t, m, v, reach, drawn);
        textRects_.push_back(reach);
        textDrawn_.push_back(drawn);
        textNumbers_.push_back(t->ShapeNumber);
        DrawIntoBands(bands, *t, &textDrawn_.back(), m, v);
        ++draws_;
    }
    return true;
}

CanvasRenderer::TextCover::TextCover(const CanvasModel& m) {
    // The unturned pixels the picture shows: on a turned map the picture's corners turned
    // back, which may lie well off the control.
    const int width = std::max(m.Width(), 1), height = std::max(m.Height(), 1);
    const QRect picture(0, 0, width, height);
    area_ = m.Rotation == 0 ? picture : RotationOf(m, width, height).inverted().mapRect(picture).united(picture);
    area_.adjust(-2, -2, 2, 2);
    // A few hundred thousand tiles at most, whatever the control.
    while (static_cast<long long>(area_.width() / tile_ + 1) * (area_.height() / tile_ + 1) > (1 << 18)) tile_ *= 2;
    cols_ = area_.width() / tile_ + 1;
    rows_ = area_.height() / tile_ + 1;
}

bool CanvasRenderer::TextCover::Tiles(const QRect& box, int& c0, int& r0, int& c1, int& r1) const {
    const QRect in = box.intersected(area_);
    if (in.isEmpty()) return false;
    c0 = (in.left() - area_.left()) / tile_;
    r0 = (in.top() - area_.top()) / tile_;
    c1 = (in.right() - area_.left()) / tile_;
    r1 = (in.bottom() - area_.top()) / tile_;
    return true;
}

void CanvasRenderer::TextCover::Add(const QRect& box) {
    int c0, r0, c1, r1;
    if (!Tiles(box, c0, r0, c1, r1)) return;
    if (covered_.empty()) covered_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), 0);
    for (int r = r0; r <= r1; ++r) {
        char* row = covered_.data() + static_cast<size_t>(r) * static_cast<size_t>(cols_);
        std::fill(row + c0, row + c1 + 1, 1);
    }
    empty_ = false;
}

bool CanvasRenderer::TextCover::Meets(const QRect& box) const {
    int c0, r0, c1, r1;
    if (empty_ || !Tiles(box, c0, r0, c1, r1)) return false;
    for (int r = r0; r <= r1; ++r) {
        const char* row = covered_.data() + static_cast<size_t>(r) * static_cast<size_t>(cols_);
        if (std::find(row + c0, row + c1 + 1, 1) != row + c1 + 1) return true;
    }
    return false;
}

size_t CanvasRenderer::RedrawTextsOver(const CanvasModel& m, TextCover& cover,
                                       const std::function<void(TNShape&, size_t)>& draw) {
    // Texts are drawn without antialiasing, so drawing one again over a shape gives the
    // pixels a rebuild gives. A text drawn again may cover a later text: that one follows.
    size_t drawn = 0;
    for (size_t i = 0; i < textRects_.size(); ++i) {
        const QRect r = textRects_[i];
        if (!cover.Meets(r)) continue;
        TNShape* t = m.ShapeById(textNumbers_[i]);
        if (!t || t->ShapeType != ShapeText) continue;
        draw(*t, i);
        ++drawn;
        cover.Add(r);
    }
    return drawn;
}

void CanvasRenderer::DrawGrid(QPainter& p, const CanvasModel& m, int width, int height) {
    if (!m.ShowGrid) return;
    const double vw = m.ViewRight - m.ViewLeft, vh = m.ViewTop - m.ViewBottom;
    if (!(vw > 0) || !(vh > 0)) return;
    double sx, sy;
    if (m.GridAutoScale || !(m.GridSpacingX > 0) || !(m.GridSpacingY > 0)) {
        sx = sy = AutoGridStep(vw);
    } else {
        // A spacing far below the shown area would draw more lines than pixels: use the
        // smallest multiple of it that keeps the lines countable, so they stay on its grid.
        sx = GridStepForPaint(m.GridSpacingX, vw);
        sy = GridStepForPaint(m.GridSpacingY, vh);
    }
    if (!(sx > 0) || !(sy > 0)) return;
    // Lines are counted by an integer index: a tiny step would otherwise draw millions of
    // lines, or never end once x + step == x. More lines than pixels show nothing useful.
    const auto range = [](double lo, double hi, double step, long long& first, long long& count) {
        const double a = std::floor(lo / step), b = std::floor(hi / step);
        if (!std::isfinite(a) || !std::isfinite(b) || b - a + 1 > MaxGridLinesPerAxis) return false;
        first = static_cast<long long>(a);
        count = static_cast<long long>(b - a) + 1;
        // (first + count - 1) * step may still exceed hi by rounding; the loop checks.
        return true;
    };
    long long fx = 0, nx = 0, fy = 0, ny = 0;
    const bool doX = range(m.ViewLeft, m.ViewRight, sx, fx, nx);
    const bool doY = range(m.ViewBottom, m.ViewTop, sy, fy, ny);

    QPen pen(ToQColor(m.GridColor), 0, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    std::vector<double> xs, ys;
    for (long long i = 0; doX && i < nx; ++i) {
        const double x = static_cast<double>(fx + i) * sx;
        if (x > m.ViewRight) break;
        xs.push_back(x);
        int x0, y0, x1, y1;
        m.WorldToScreen(x, m.ViewTop, x0, y0);
        m.WorldToScreen(x, m.ViewBottom, x1, y1);
        p.drawLine(x0, y0, x1, y1);
    }
    for (long long i = 0; doY && i < ny; ++i) {
        const double y = static_cast<double>(fy + i) * sy;
        if (y > m.ViewTop) break;
        ys.push_back(y);
        int x0, y0, x1, y1;
        m.WorldToScreen(m.ViewLeft, y, x0, y0);
        m.WorldToScreen(m.ViewRight, y, x1, y1);
        p.drawLine(x0, y0, x1, y1);
    }
    const QFont font = MakeCanvasFont("Tahoma", 8);
    const QFontMetrics fm(font);
    p.setFont(font);
    // On a turned map a label's place turns with its grid line, but the label itself stays
    // upright, as every other text of the map does: its box is moved to where the turn
    // takes the box's centre and drawn unturned.
    const QTransform turn = p.worldTransform();
    const bool turned = !turn.isIdentity();
    if (turned) p.resetTransform();
    const auto label = [&](int l, int t, int r, int b, int tx, int ty, const QString& text) {
        int dx = 0, dy = 0;
        if (turned) {
            const QPointF centre((l + r) / 2.0, (t + b) / 2.0), to = turn.map(centre);
            dx = static_cast<int>(std::lround(to.x() - centre.x()));
            dy = static_cast<int>(std::lround(to.y() - centre.y()));
        }
        FillGdi(p, l + dx, t + dy, r + dx, b + dy, Qt::white);
        p.setPen(Qt::black);
        p.drawText(tx + dx, ty + dy, text);
    };
    for (double x : xs) {
        int px, py;
        m.WorldToScreen(x, m.ViewBottom, px, py);
        if (px < 5 || px > width - 50) continue;
        const QString t = Q(GridLabel(x, sx));
        const int tw = fm.horizontalAdvance(t), th = fm.height();
        label(px - tw / 2 - 2, height - th - 4, px + tw / 2 + 2, height - 2, px - tw / 2, height - th - 3 + fm.ascent(), t);
    }
    for (double y : ys) {
        int px, py;
        m.WorldToScreen(m.ViewLeft, y, px, py);
        if (py < 15 || py > height - 20) continue;
        const QString t = Q(GridLabel(y, sy));
        const int tw = fm.horizontalAdvance(t), th = fm.height();
        label(2, py - th / 2 - 1, tw + 6, py + th / 2 + 1, 4, py - th / 2 + fm.ascent(), t);
    }
    if (turned) p.setWorldTransform(turn);
}

// ---------------------------------------------------------------- overlays

void CanvasRenderer::PaintOverlays(QPainter& p, const CanvasModel& m) {
    DrawLiveLayers(p, m);
    PaintOverlaysAboveLive(p, m);
}

void CanvasRenderer::PaintOverlaysAboveLive(QPainter& p, const CanvasModel& m) {
    DrawRubberBand(p, m);
    DrawMeasure(p, m);
    if (!CompositeValueLabels(p, m)) DrawValueLabels(p, m);
    DrawMarkers(p, m);
    DrawDepthOverlay(p, m);
    DrawStatusBox(p, m);
    DrawScaleBar(p, m);
}

void CanvasRenderer::CollectLive(const CanvasModel& m, bool textsFresh, std::vector<TNShape*>& out,
                                 std::vector<QRect>& reach) {
    out.clear();
    reach.clear();
    std::vector<TNShape*> shapes;
    for (const TNLayer& l : m.Layers()) {
        if (!l.Live || !l.Visible || m.IsDenseSkipped(l.Id)) continue;
        std::vector<TNShape*> part = m.Shapes().LayerShapes(l.Id);
        shapes.insert(shapes.end(), part.begin(), part.end());
    }
    if (shapes.empty()) return;
    // Each layer's shapes come in drawing order; the layers are interleaved by their keys,
    // each looked up once (thousands of guidance arrows are drawn at every repaint).
    if (shapes.size() > 1) {
        std::vector<std::pair<std::int64_t, TNShape*>> keyed;
        keyed.reserve(shapes.size());
        for (TNShape* s : shapes) keyed.emplace_back(m.Shapes().OrderKey(s), s);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) shapes[i] = keyed[i].second;
    }
    const PassView v = MakeView(m);
    QRect drawn;
    for (TNShape* s : shapes) {
        if (!s->Visible || s->ShapeType == ShapeText) continue;
        if (v.cullL > s->MaxX || s->MinX > v.cullR || v.cullB > s->MaxY || s->MinY > v.cullT) continue;
        out.push_back(s);
        reach.push_back(QRect());
        drawn = drawn.united(PixelBoxOf(*s, v.left, v.top, v.kx, v.ky));
    }
    // The map's texts lie above the boat as above every other shape.
    if (!drawn.isEmpty() && !textRects_.empty() && textsFresh) {
        TextCover cover(m);
        cover.Add(drawn);
        RedrawTextsOver(m, cover, [&](TNShape& t, size_t i) {
            out.push_back(&t);
            reach.push_back(textDrawn_[i]);
        });
    }
    for (TNShape* s : shapes) {
        if (!s->Visible || s->ShapeType != ShapeText) continue;
        if (v.left > s->MaxX || s->MinX > v.right || v.bottom > s->MaxY || s->MinY > v.top) continue;
        out.push_back(s);
        QRect textReach, textDrawn;
        if (auto* t = dynamic_cast<TNText*>(s)) TextBoxes(*t, m, v, textReach, textDrawn);
        reach.push_back(textDrawn);
    }
}

void CanvasRenderer::DrawLiveLayers(QPainter& p, const CanvasModel& m) {
    NoteKeptColours(m);
    std::vector<QRect> reach;
    CollectLive(m, !m.Dirty && !unfinished_.active, liveList_, reach);
    if (liveList_.empty()) return;
    const PassView v = MakeView(m);
    QImage* image = liveList_.size() >= LiveBandedFrom ? BandableTarget(p, m) : nullptr;
    if (image) {
        // Thousands of guidance arrows on a picture: through the bands, as when the picture
        // is drawn again and the bands draw them on the way.
        Bands bands(targetBands_, *image, RotationOf(m, image->width(), image->height()));
        const size_t n = liveList_.size();
        for (TNShape* s : liveList_)
            if (TakesPenFromBefore(*s)) bands.followPen = true;
        if (bands.followPen || !parallel_ || bands.open.size() < 4 || Workers().Helpers() == 0) {
            for (size_t i = 0; i < n; ++i) DrawIntoBands(bands, *liveList_[i], reach[i].isNull() ? nullptr : &reach[i], m, v);
            liveList_.clear();
            return;
        }
        // The bands on several threads, as for the picture.
        std::vector<SharedLook::Raw> own(n);
        LookLoans loans;
        rowFrom_.resize(n);
        rowTo_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            TNShape* s = liveList_[i];
            own[i] = loans.Lend(*s, DrawnColor(m, *s, s->PenColor()));
            RowRange(*s, reach[i].isNull() ? nullptr : &reach[i], v, bands.turn, bands.height, rowFrom_[i], rowTo_[i]);
        }
        Workers().Run(static_cast<int>(bands.open.size()), [&](int b) {
            const int top = b * BandRows, rows = std::min(BandRows, bands.height - top);
            for (size_t i = 0; i < n; ++i) {
                if (rowTo_[i] < top || rowFrom_[i] >= top + rows) continue;
                liveList_[i]->Draw(bands.Painter(b), m.ViewLeft, m.ViewRight, m.ViewTop, m.ViewBottom, v.w, v.h);
            }
            bands.Close(b);
        });
        for (size_t i = 0; i < n; ++i) LookLoans::GiveBack(*liveList_[i], own[i]);
        liveList_.clear();
        return;
    }
    p.save();
    BeginRotation(p, m, m.Width(), m.Height());
    const int width = m.Width(), height = m.Height();
    const int margin = width + height + 2000;
    QtShapePainter sp(p, QRect(-margin, -margin, width + 2 * margin, height + 2 * margin));
    for (TNShape* s : liveList_) DrawWithContrast(*s, sp, m, v);
    sp.Flush();
    p.restore();
    liveList_.clear();
}

void CanvasRenderer::DrawRubberBand(QPainter& p, const CanvasModel& m) {
    if (!(m.DrawingActive && m.AnchorPlaced)) return;
    int ax, ay, cx, cy;
    m.WorldToScreen(m.AnchorX, m.AnchorY, ax, ay);
    m.WorldToScreen(m.CursorX, m.CursorY, cx, cy);
    p.save();
    // Inverted colours: visible on any background, and drawing it twice erases it.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 0));
    p.setBrush(Qt::NoBrush);
    const int mode = m.DrawMode;
    if (mode == 1 || mode == 4 || mode == -3 || mode == -1) {
        p.drawRect(GdiRect(std::min(ax, cx), std::min(ay, cy), std::max(ax, cx), std::max(ay, cy)));
    } else if (mode == 3) {
        p.drawLine(ax, ay, cx, cy);
    } else if (mode == 5 || mode == 6 || mode == 8 || mode == 10) {
        const TNPolyline* pl = m.PendingPolyline();
        if (pl && !pl->Vertices.empty()) {
            QPolygon poly;
            for (const TNVertex& vx : pl->Vertices) {
                int px, py;
                m.WorldToScreen(vx.x, vx.y, px, py);
                poly << QPoint(px, py);
            }
            poly << QPoint(cx, cy);
            if (mode == 6) poly << poly.first();
            p.drawPolyline(poly);
        }
    } else if (mode == 19) {
        const double r = std::hypot(m.CursorX - m.AnchorX, m.CursorY - m.AnchorY);
        int ox, oy;
        m.WorldToScreen(m.AnchorX + r, m.AnchorY + r, ox, oy);
        const int o = std::abs(ox - ax);
        p.drawEllipse(GdiRect(ax - o, ay - o, ax + o, ay + o));
    }
    p.restore();
}

void CanvasRenderer::DrawMeasure(QPainter& p, const CanvasModel& m) {
    if (!m.Measuring) return;
    int ox, oy, cx, cy;
    m.WorldToScreen(m.MeasureOriginX, m.MeasureOriginY, ox, oy);
    m.WorldToScreen(m.MeasureX, m.MeasureY, cx, cy);
    const int dx = cx - ox, dy = cy - oy;
    if (static_cast<double>(dx) * dx + static_cast<double>(dy) * dy < 4) return;
    const int r = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    p.save();
    p.setPen(QPen(ToQColor(255), 0));
    p.setBrush(Qt::NoBrush);
    if (r >= 3) p.drawEllipse(GdiRect(ox - r, oy - r, ox + r, oy + r));
    p.setBrush(ToQColor(255));
    p.drawEllipse(GdiRect(ox - 3, oy - 3, ox + 3, oy + 3));
    p.setPen(QPen(ToQColor(0xFF0000), 0));
    p.drawLine(ox, oy, cx, cy);
    p.drawLine(cx - 8, cy, cx + 8, cy);
    p.drawLine(cx, cy - 8, cx, cy + 8);
    const QFont font = MakeCanvasFont("Arial", 11, true);
    const QFontMetrics fm(font);
    p.setFont(font);
    const QString t1 = Q(Fixed(m.MeasureDistance, 2) + " m");
    const QString t2 = Q(Fixed(m.MeasureBearing, 1)) + QChar(0x00B0);
    const int mx = ox + dx / 2, my = oy + dy / 2;
    const int tw1 = fm.horizontalAdvance(t1), tw2 = fm.horizontalAdvance(t2);
    const int w = std::max(tw1, tw2), th = fm.height();
    p.setBrush(ToQColor(0x00FFFF));
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(GdiRect(mx - w / 2 - 8, my - 32, mx + w / 2 + 8, my + 2 * th - 24));
    p.setPen(Qt::black);
    p.drawText(mx - tw1 / 2, my - 30 + fm.ascent(), t1);
    p.setPen(ToQColor(0x800000));
    p.drawText(mx - tw2 / 2, my + th - 28 + fm.ascent(), t2);
    p.restore();
}

const QStaticText& CanvasRenderer::LabelText(LabelCache& cache, const QString& text) {
    auto it = cache.texts.find(text);
    if (it == cache.texts.end()) {
        if (cache.texts.size() > 4096) cache.texts.clear();
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        st.prepare(QTransform(), cache.font);
        it = cache.texts.insert(text, st);
    }
    return *it;
}

void CanvasRenderer::DrawValueLabels(QPainter& p, const CanvasModel& m, std::size_t from, std::vector<QRect>* boxes) {
    const auto& labels = m.GetValueLabels();
    if (!m.ShowValueLabels || labels.size() <= from) return;
    const QFont font = MakeCanvasFont(m.ValueLabelFontName, m.ValueLabelFontSize);
    if (!valueLabelCache_.valid || valueLabelCache_.font != font) {
        valueLabelCache_.font = font;
        valueLabelCache_.texts.clear();
        valueLabelCache_.valid = true;
        valueLabelTexts_.clear();
    }
    if (valueLabelTexts_.size() > labels.size()) valueLabelTexts_.resize(labels.size());
    const QFontMetrics fm(font);
    const int halfHeight = fm.height() / 2;
    p.setFont(font);
    p.setPen(ToQColor(ReadableText(m.ValueLabelColor, m.BackgroundColor)));
    const int width = m.Width(), height = m.Height();
    for (std::size_t i = from; i < labels.size(); ++i) {
        const TNValueLabel& l = labels[i];
        int px, py;
        m.WorldToScreen(l.x, l.y, px, py);
        if (px < -50 || px > width + 50 || py < -20 || py > height + 20) continue;
        // The value is compared bit for bit: a NaN label is formatted once, like any other.
        if (i >= valueLabelTexts_.size()) valueLabelTexts_.resize(i + 1, PreparedLabel{std::nan(""), {}, 0});
        PreparedLabel& prepared = valueLabelTexts_[i];
        if (std::bit_cast<std::uint64_t>(prepared.value) != std::bit_cast<std::uint64_t>(l.value) ||
            prepared.text.text().isEmpty()) {
            prepared.text = LabelText(valueLabelCache_, Q(Fixed(l.value, 1)));
            prepared.value = l.value;
            prepared.halfWidth = static_cast<int>(prepared.text.size().width()) / 2;
        }
        const QPoint at(px - prepared.halfWidth, py - halfHeight);
        p.drawStaticText(at, prepared.text);
        if (boxes) boxes->push_back(QRect(at, prepared.text.size().toSize()));
    }
}

void CanvasRenderer::TakeInk(LabelLayer& layer, const QRect& r) {
    // r in control pixels; the layer may hold more pixels to each of them.
    const int ratio = static_cast<int>(layer.ratio);
    const int x0 = r.left() * ratio, x1 = (r.right() + 1) * ratio, y0 = r.top() * ratio, y1 = (r.bottom() + 1) * ratio;
    const size_t cols = static_cast<size_t>(layer.cols);
    const int across = LabelTileWidth * ratio;
    for (int y = y0; y < y1; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(layer.image.constScanLine(y));
        char* tiles = layer.inked.data() + static_cast<size_t>(y / ratio / LabelTileHeight) * cols;
        if (!layer.cover.empty()) {
            uchar* cover = layer.cover.data() + static_cast<size_t>(y) * static_cast<size_t>(layer.width);
            int part = 0;
            for (int x = x0; x < x1; ++x) {
                const int a = qAlpha(src[x]);
                cover[x] = a != 0 ? 0xFF : 0;
                part |= a != 0 && a != 255;
            }
            if (part) layer.partial = true;
        }
        // A tile found inked is not looked at again.
        for (int tx = x0 / across; tx * across < x1; ++tx) {
            if (tiles[tx]) continue;
            QRgb any = 0;
            for (int x = std::max(x0, tx * across), end = std::min(x1, (tx + 1) * across); x < end; ++x) any |= src[x];
            if (qAlpha(any) != 0) tiles[tx] = 1;
        }
    }
}

bool CanvasRenderer::CompositeValueLabels(QPainter& p, const CanvasModel& m) {
    LabelLayer& layer = labelLayer_;
    const auto& labels = m.GetValueLabels();
    if (!m.ShowValueLabels || labels.empty()) return true;
    // The layer stands for the labels drawn straight only where it lands pixel for pixel
    // and is laid on as they would have been.
    const QPaintDevice* device = p.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    if (!device || ratio < 1 || ratio != std::floor(ratio) || !p.worldTransform().isIdentity() ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0)
        return false;
    const int width = std::max(m.Width(), 1), height = std::max(m.Height(), 1);
    const QFont font = MakeCanvasFont(m.ValueLabelFontName, m.ValueLabelFontSize);
    const QRgb ink = ToQColor(ReadableText(m.ValueLabelColor, m.BackgroundColor)).rgba();
    const bool same = layer.valid && layer.left == m.ViewLeft && layer.right == m.ViewRight &&
                      layer.top == m.ViewTop && layer.bottom == m.ViewBottom && layer.width == width &&
                      layer.height == height && layer.ratio == ratio && layer.font == font && layer.ink == ink &&
                      layer.revision == m.ValueLabelRevision() && layer.drawn <= labels.size();
    if (!same) {
        const QSize pixels(static_cast<int>(width * ratio), static_cast<int>(height * ratio));
        if (layer.image.size() != pixels) {
            layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            layer.image.setDevicePixelRatio(ratio);
        }
        layer.image.fill(Qt::transparent);
        layer.cols = (width + LabelTileWidth - 1) / LabelTileWidth;
        layer.rows = (height + LabelTileHeight - 1) / LabelTileHeight;
        layer.inked.assign(static_cast<size_t>(layer.cols) * static_cast<size_t>(layer.rows), 0);
        if (ratio == 1)
            layer.cover.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        else
            layer.cover.clear();
        layer.partial = false;
        layer.left = m.ViewLeft;
        layer.right = m.ViewRight;
        layer.top = m.ViewTop;
        layer.bottom = m.ViewBottom;
        layer.width = width;
        layer.height = height;
        layer.ratio = ratio;
        layer.font = font;
        layer.ink = ink;
        layer.revision = m.ValueLabelRevision();
        layer.drawn = 0;
        layer.valid = true;
    }
    if (layer.drawn < labels.size()) {
        layer.boxes.clear();
        QPainter lp(&layer.image);
        DrawValueLabels(lp, m, layer.drawn, &layer.boxes);
        lp.end();
        layer.drawn = labels.size();
        // The ink of the labels just drawn, found where it lies (a glyph may reach past the
        // box its text was laid out in): their boxes widened, or the whole layer after many.
        const int reach = QFontMetrics(font).height();
        const QRect all(0, 0, width, height);
        QRect region;
        const bool whole = layer.boxes.size() > 64;
        for (const QRect& box : layer.boxes) {
            const QRect r = box.adjusted(-reach, -reach, reach, reach) & all;
            if (whole)
                region = region.united(r);
            else if (!r.isEmpty())
                TakeInk(layer, r);
        }
        if (whole && !region.isEmpty()) TakeInk(layer, region);
    }
    // A picture painted on directly takes the whole ink pixel by pixel; any other device the
    // layer's inked tiles, each run of them along a row of tiles in one go.
    QImage* direct = layer.cover.empty() || layer.partial ? nullptr : BandableTarget(p, m);
    if (direct && direct->format() != QImage::Format_ARGB32_Premultiplied && direct->format() != QImage::Format_RGB32)
        direct = nullptr;
    // Each run of inked tiles along a row of tiles, as a box of control pixels.
    auto eachInkedRun = [&](auto&& lay) {
        for (int ty = 0; ty < layer.rows; ++ty) {
            const char* row = layer.inked.data() + static_cast<size_t>(ty) * static_cast<size_t>(layer.cols);
            for (int tx = 0; tx < layer.cols;) {
                if (!row[tx]) {
                    ++tx;
                    continue;
                }
                int end = tx + 1;
                while (end < layer.cols && row[end]) ++end;
                const int x0 = tx * LabelTileWidth, x1 = std::min(end * LabelTileWidth, width);
                const int y0 = ty * LabelTileHeight, y1 = std::min(y0 + LabelTileHeight, height);
                lay(x0, x1, y0, y1);
                tx = end;
            }
        }
    };
    if (direct) {
        uchar* const bits = direct->bits();
        const qsizetype stride = direct->bytesPerLine();
        eachInkedRun([&](int x0, int x1, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                LayWholeInk(layer.cover.data() + static_cast<size_t>(y) * static_cast<size_t>(width) + x0,
                            reinterpret_cast<QRgb*>(bits + y * stride) + x0, x1 - x0, ink);
        });
        return true;
    }
    eachInkedRun([&](int x0, int x1, int y0, int y1) {
        p.drawImage(QPoint(x0, y0), layer.image,
                    QRect(static_cast<int>(x0 * ratio), static_cast<int>(y0 * ratio), static_cast<int>((x1 - x0) * ratio),
                          static_cast<int>((y1 - y0) * ratio)));
    });
    return true;
}

void CanvasRenderer::DrawMarkers(QPainter& p, const CanvasModel& m) {
    const auto& markers = m.Markers();
    if (markers.empty()) return;
    const QFont font = MakeCanvasFont("Arial", m.EventLabelFontSize, true);
    if (!markerCache_.valid || markerCache_.font != font) {
        markerCache_.font = font;
        markerCache_.texts.clear();
        markerCache_.valid = true;
    }
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(ToQColor(ReadableText(m.EventLabelColor, m.BackgroundColor)));
    const int width = m.Width(), height = m.Height();
    for (const TNMarker& mk : markers) {
        int px, py;
        m.WorldToScreen(mk.x, mk.y, px, py);
        if (px < -50 || px > width + 50 || py < -20 || py > height + 20) continue;
        const QStaticText& t = LabelText(markerCache_, QString::number(mk.number));
        p.drawStaticText(px - static_cast<int>(t.size().width()) / 2, py - fm.height() / 2, t);
    }
}

namespace {

// The depth and speed box's texts and where they go: the big and small part of each value,
// the left and top of the first text, its total width and the big font's height. False when
// nothing is shown.
struct DepthOverlayLayout {
    std::string bigDepth, smallDepth, bigSpeed, smallSpeed;
    int x = 0, y = 0, total = 0, th = 0;
};

bool LayOutDepthOverlay(const CanvasModel& m, DepthOverlayLayout& l) {
    if (!m.ShowDepths && !m.ShowSpeed) return false;
    if (m.ShowDepths) {
        if (m.Depth1 > 0) {
            const std::string s = Fixed(m.Depth1, 2);
            l.bigDepth = s.substr(0, s.size() - 1);
            l.smallDepth = s.substr(s.size() - 1) + (m.Depth2 > 0 ? "m/" + Fixed(m.Depth2, 2) + "m" : "m");
        } else {
            l.bigDepth = "--.-";
            l.smallDepth = "m";
        }
    }
    if (m.ShowSpeed) {
        l.bigSpeed = Fixed(m.Speed, 1);
        l.smallSpeed = "kn";
    }
    if (l.bigDepth.empty() && l.bigSpeed.empty()) return false;
    const QFontMetrics fb(MakeCanvasFont("Arial Black", m.OverlayFontSize, true)),
        fs(MakeCanvasFont("Arial Black", 10, true));
    const auto wb = [&](const std::string& s) { return s.empty() ? 0 : fb.horizontalAdvance(Q(s)); };
    const auto ws = [&](const std::string& s) { return s.empty() ? 0 : fs.horizontalAdvance(Q(s)); };
    l.total = wb(l.bigDepth) + ws(l.smallDepth) + wb(l.bigSpeed) + ws(l.smallSpeed);
    l.th = fb.height();
    const int width = m.Width(), height = m.Height();
    l.x = 10;
    l.y = height - l.th - 10;
    switch (m.DepthOverlayCorner) {
    case 1: l.x = width - l.total - 10; l.y = height - l.th - 10; break;
    case 2: l.x = width - l.total - 10; l.y = 10; break;
    case 3: l.x = 10; l.y = 10; break;
    default: break;
    }
    return true;
}

}  // namespace

QRect CanvasRenderer::DepthOverlayRect(const CanvasModel& m) {
    DepthOverlayLayout l;
    if (!LayOutDepthOverlay(m, l)) return QRect();
    return QRect(QPoint(l.x - 6, l.y - 6), QPoint(l.x + l.total + 6, l.y + l.th + 6));
}

void CanvasRenderer::DrawDepthOverlay(QPainter& p, const CanvasModel& m) {
    DepthOverlayLayout l;
    if (!LayOutDepthOverlay(m, l)) return;
    const QFont big = MakeCanvasFont("Arial Black", m.OverlayFontSize, true);
    const QFont small = MakeCanvasFont("Arial Black", 10, true);
    const QFontMetrics fb(big), fs(small);
    const auto wb = [&](const std::string& s) { return s.empty() ? 0 : fb.horizontalAdvance(Q(s)); };
    const auto ws = [&](const std::string& s) { return s.empty() ? 0 : fs.horizontalAdvance(Q(s)); };
    const std::string &bigDepth = l.bigDepth, &smallDepth = l.smallDepth, &bigSpeed = l.bigSpeed,
                      &smallSpeed = l.smallSpeed;
    const int total = l.total, th = l.th;
    int x = l.x;
    const int y = l.y;
    p.save();
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::black, 0));
    p.drawRoundedRect(GdiRect(x - 6, y - 6, x + total + 6, y + th + 6), 3, 3);
    p.setBrush(Qt::NoBrush);
    const auto part = [&](const std::string& b, const std::string& s, TColor color) {
        if (b.empty() && s.empty()) return;
        p.setPen(ToQColor(color));
        p.setFont(big);
        p.drawText(x, y + fb.ascent(), Q(b));
        const int bw = wb(b);
        p.setFont(small);
        p.drawText(x + bw, y + fs.ascent(), Q(s));
        x += bw + ws(s);
    };
    part(bigDepth, smallDepth, m.OverlayDepthColor);
    part(bigSpeed, smallSpeed, m.OverlaySpeedColor);
    p.restore();
}

namespace {

// Where the status box's text goes: its position, width and height.
void StatusBoxPlace(const CanvasModel& m, const QFontMetrics& fm, const QString& t, int& x, int& y, int& tw, int& th) {
    tw = fm.horizontalAdvance(t);
    th = fm.height();
    const int width = m.Width(), height = m.Height();
    x = 8;
    y = 8;
    switch (m.StatusBoxCorner) {
    case 1: x = width - tw - 8; y = 8; break;
    case 2: x = width - tw - 8; y = height - th - 10; break;
    case 3: x = 8; y = height - th - 10; break;
    default: break;
    }
}

}  // namespace

QRect CanvasRenderer::StatusBoxRect(const CanvasModel& m) {
    const std::string text = m.StatusBoxText();
    if (text.empty()) return QRect();
    const QFontMetrics fm(MakeCanvasFont("Consolas", 12, true));
    int x, y, tw, th;
    StatusBoxPlace(m, fm, Q(text), x, y, tw, th);
    return QRect(QPoint(x - 6, y - 6), QPoint(x + tw + 6, y + th + 6));
}

QRect CanvasRenderer::StatusBoxRow(const CanvasModel& m) {
    const QFontMetrics fm(MakeCanvasFont("Consolas", 12, true));
    int x, y, tw, th;
    StatusBoxPlace(m, fm, QString(), x, y, tw, th);
    return QRect(QPoint(0, y - 6), QPoint(std::max(0, m.Width() - 1), y + th + 6));
}

void CanvasRenderer::DrawStatusBox(QPainter& p, const CanvasModel& m) {
    const std::string text = m.StatusBoxText();
    if (text.empty()) return;
    const QFont font = MakeCanvasFont("Consolas", 12, true);
    const QFontMetrics fm(font);
    const QString t = Q(text);
    int x, y, tw, th;
    StatusBoxPlace(m, fm, t, x, y, tw, th);
    TColor box;
    QColor fontColor = Qt::black;
    if (m.FixInvalid || m.FixQuality == 0 || m.FixQuality == 1) {
        box = 255;
        fontColor = Qt::white;
    } else if (m.FixQuality == 2) {
        box = 0xFFFF00;
    } else if (m.FixQuality == 4 || m.FixQuality == 7) {
        box = 0x00FF00;
    } else {
        box = 0x00FFFF;
    }
    p.save();
    p.setBrush(ToQColor(box));
    p.setPen(QPen(ToQColor(box), 0));
    p.drawRoundedRect(GdiRect(x - 6, y - 6, x + tw + 6, y + th + 6), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setFont(font);
    const int at = static_cast<int>(t.indexOf(QLatin1String("THdg:")));
    if (!m.StatusTextPlain && at >= 0) {
        const QString left = t.left(at), right = t.mid(at);
        const int lw = fm.horizontalAdvance(left), rw = fm.horizontalAdvance(right);
        p.setPen(fontColor);
        p.drawText(x, y + fm.ascent(), left);
        FillGdi(p, x + lw - 2, y - 2, x + lw + rw + 2, y + th + 2, ToQColor(255));
        p.setPen(Qt::white);
        p.drawText(x + lw, y + fm.ascent(), right);
    } else {
        p.setPen(fontColor);
        p.drawText(x, y + fm.ascent(), t);
    }
    p.restore();
}

void CanvasRenderer::DrawScaleBar(QPainter& p, const CanvasModel& m) {
    const double vw = m.ViewRight - m.ViewLeft;
    const int width = m.Width(), height = m.Height();
    if (!(vw > 0) || width <= 0) return;
    double l;
    int b;
    ScaleBarLength(vw / width, l, b);
    if (b <= 0) return;
    p.save();
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(GdiRect(width - b - 25, height - 48, width - 15, height - 15));
    const int x0 = width - b - 20;
    FillGdi(p, x0, height - 43, x0 + b / 2, height - 35, Qt::black);
    FillGdi(p, x0 + b / 2, height - 43, width - 20, height - 35, Qt::white);
    p.setBrush(Qt::NoBrush);
    p.drawRect(GdiRect(x0, height - 43, width - 20, height - 35));
    const QFont font = MakeCanvasFont("Arial", 8);
    const QFontMetrics fm(font);
    p.setFont(font);
    const QString label = Q(ScaleBarLabel(l));
    p.drawText(x0 + (b - fm.horizontalAdvance(label)) / 2, height - 33 + fm.ascent(), label);
    p.restore();
}

}  // namespace nvs
