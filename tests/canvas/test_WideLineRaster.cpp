// Wide lines filled straight into the picture against the painter's own stroker: the same
// round-ended strokes, differing only on the rim where the painter flattens the round ends
// into short straight pieces. Checked on single segments (every direction, under turns of
// the view, partly or wholly outside the picture) and through the renderer, whose live
// layers are filled directly on a picture and stroked by the painter on a pixmap.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/WideLineRaster.h"

using namespace nvs;

namespace {

double DistanceToSegment(double px, double py, QPointF a, QPointF b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y(), l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - a.x()) * dx + (py - a.y()) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x() + t * dx - px, a.y() + t * dy - py);
}

struct Compared {
    int filled = 0;     // pixels the painter filled
    int differ = 0;     // pixels filled by one and not the other
    double worst = 0;   // largest distance of a differing pixel's centre from the rim
};

constexpr QRgb kInk = 0xFF203040u;

// The painter strokes a; the filler fills b; both start white.
Compared Compare(const QImage& a, const QImage& b, QPointF p, QPointF q, double halfWidth) {
    Compared c;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = a.pixel(x, y) == kInk, inB = b.pixel(x, y) == kInk;
            c.filled += inA;
            if (inA == inB) continue;
            ++c.differ;
            c.worst = std::max(c.worst, std::abs(DistanceToSegment(x + 0.5, y + 0.5, p, q) - halfWidth));
        }
    return c;
}

struct SegmentCase {
    const char* name;
    double ax, ay, bx, by;
    int width;
    double turn;  // degrees, about the picture's centre
};

class WideLineRasterVsPainter : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(WideLineRasterVsPainter, SameStrokeButForTheRim) {
    const SegmentCase& c = GetParam();
    QImage painted(120, 90, QImage::Format_RGB32), filled(120, 90, QImage::Format_RGB32);
    painted.fill(Qt::white);
    filled.fill(Qt::white);
    QTransform t;
    t.translate(60, 45);
    t.rotate(c.turn);
    t.translate(-60, -45);
    {
        QPainter p(&painted);
        p.setWorldTransform(t);
        QPen pen(QColor::fromRgb(kInk), c.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawLine(QLineF(c.ax, c.ay, c.bx, c.by));
    }
    const QPointF a = t.map(QPointF(c.ax, c.ay)), b = t.map(QPointF(c.bx, c.by));
    WideLineRaster raster(reinterpret_cast<std::uint32_t*>(filled.bits()), filled.bytesPerLine() / 4, filled.width(),
                          filled.height());
    raster.SetPen(c.width / 2.0, kInk);
    raster.Segment(a.x(), a.y(), b.x(), b.y());
    const Compared cmp = Compare(painted, filled, a, b, c.width / 2.0);
    EXPECT_LE(cmp.worst, 0.3) << c.name;
    EXPECT_LE(cmp.differ, std::max(3, cmp.filled / 25)) << c.name << ": " << cmp.differ << " of " << cmp.filled;
}

INSTANTIATE_TEST_SUITE_P(
    Segments, WideLineRasterVsPainter,
    ::testing::Values(SegmentCase{"across", 10, 40, 100, 40, 3, 0}, SegmentCase{"down", 30, 5, 30, 80, 2, 0},
                      SegmentCase{"down_wide", 30, 5, 30, 80, 8, 0}, SegmentCase{"diagonal", 5, 5, 80, 70, 3, 0},
                      SegmentCase{"steep", 50, 2, 58, 88, 5, 0}, SegmentCase{"shallow", 2, 50, 115, 41, 2, 0},
                      SegmentCase{"dot", 40, 40, 40, 40, 5, 0}, SegmentCase{"short", 40, 40, 42, 41, 3, 0},
                      SegmentCase{"turned", 10, 40, 100, 40, 3, 17.5}, SegmentCase{"turned_back", 20, 10, 90, 75, 2, -63},
                      SegmentCase{"turned_upright", 30, 5, 30, 80, 5, 90}, SegmentCase{"turned_dot", 40, 40, 40, 40, 8, 33},
                      SegmentCase{"past_the_edges", -300, -50, 400, 160, 3, 0},
                      SegmentCase{"ending_outside", 60, 45, 60, 5000, 4, 12}),
    [](const ::testing::TestParamInfo<SegmentCase>& i) { return std::string(i.param.name); });

TEST(WideLineRaster, NothingOutsideThePictureAndNothingForBadNumbers) {
    // A picture inside a larger buffer: the rows and columns around it must stay untouched.
    constexpr int W = 40, H = 30, Stride = 60;
    std::vector<std::uint32_t> buffer(static_cast<size_t>(Stride) * (H + 20), 0u);
    WideLineRaster raster(buffer.data() + 10 * Stride + 10, Stride, W, H);
    raster.SetPen(2.5, 0xFFFFFFFFu);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    raster.Segment(nan, 5, 20, 5);
    raster.Segment(5, inf, 20, 5);
    raster.Segment(-1e300, 10, 1e300, 10);
    raster.Segment(-1e9, -1e9, 1e9, 1e9);
    raster.Segment(20, -500, 20, 500);
    raster.Segment(-100, -100, -50, -50);
    raster.Segment(30, 20, 30, 20);
    for (int y = 0; y < H + 20; ++y)
        for (int x = 0; x < Stride; ++x) {
            const bool inside = y >= 10 && y < 10 + H && x >= 10 && x < 10 + W;
            if (!inside) EXPECT_EQ(buffer[static_cast<size_t>(y) * Stride + x], 0u) << x << "," << y;
        }
    // The three lines that cross the picture are there; the bad numbers drew nothing.
    const auto at = [&](int x, int y) { return buffer[static_cast<size_t>(y + 10) * Stride + x + 10]; };
    EXPECT_EQ(at(0, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(at(20, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(10, 5), 0u);
    EXPECT_EQ(at(30, 20), 0u);
}

// The renderer's live layers go straight into a picture but through the painter's stroker
// on a pixmap: a head-up view's wide lines come out the same but for the rim.
TEST(WideLineRaster, LiveLayerOnAPictureMatchesThePainterOnAPixmap) {
    CanvasModel m;
    m.SetControlSize(320, 240);
    m.SetWorldWindow(0, 750, 1000, 0);
    const int live = m.AddLayer("boat");
    m.SetLayerLive(live, true);
    m.SetLayerColor(live, 0x0000FF);
    m.SetLayerPenWidth(live, 3);
    for (int i = 0; i < 24; ++i) {
        const double a = i * 15 * M_PI / 180;
        m.AddLine(500 + 40 * std::cos(a), 375 + 40 * std::sin(a), 500 + 300 * std::cos(a), 375 + 300 * std::sin(a), live);
    }
    m.AddPolyline({{100, 100}, {300, 650}, {900, 600}, {850, 120}}, live, 0);
    m.SetRotationCenter(500, 375);
    m.SetRotation(23.5);
    CanvasRenderer onImage, onPixmap;
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        onImage.Paint(p, m);
    }
    QPixmap pixmap(320, 240);
    {
        QPainter p(&pixmap);
        onPixmap.Paint(p, m);
    }
    const QImage stroked = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int red = 0, differ = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool a = (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000, b = (stroked.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
            red += b;
            differ += a != b;
        }
    EXPECT_GT(red, 3000);
    EXPECT_LE(differ, red / 25) << differ << " of " << red;
}

}  // namespace
