// A big picture is drawn in bands of rows on several threads: the picture must be the one
// drawn in one go, pixel for pixel, for every kind of shape, turned or not, with texts over
// the shapes and shapes reaching far outside the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NText.h"
#include "canvas/QtShapePainter.h"

using namespace nvs;

namespace {

struct Lcg {
    std::uint64_t s;
    double Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    }
    double In(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

// Every kind of shape in a few layers and widths, a dense track, sounding points with their
// texts, and lines far beyond the picture.
void BuildScene(CanvasModel& m) {
    m.SetControlSize(900, 700);
    m.SetWorldWindow(0, 700, 900, 0);
    Lcg rng{7};
    const int pts = m.AddLayer("soundings");
    const int thick = m.AddLayer("thick");
    const int shapes = m.AddLayer("shapes");
    const int track = m.AddLayer("track");
    m.SetLayerColor(pts, 0x800000);
    m.SetLayerColor(thick, 0x008080);
    m.SetLayerPenWidth(thick, 3);
    m.SetLayerColor(shapes, 0x00A000);
    m.SetLayerBrushColor(shapes, 0xC0E0FF);
    m.SetLayerBrushStyle(shapes, 0);
    m.SetLayerPenWidth(shapes, 2);
    m.SetLayerColor(track, 0x0000FF);
    for (int i = 0; i < 1500; ++i) {
        const double x = rng.In(-50, 950), y = rng.In(-50, 750);
        m.AddPoint(x, y, i % 3 ? pts : thick);
        if (i % 5 == 0) m.AddText(pts, std::to_string(static_cast<int>(rng.In(2, 40))) + ".5", x, y, 0);
    }
    for (int i = 0; i < 240; ++i) {
        const double x = rng.In(0, 900), y = rng.In(0, 700);
        switch (i % 6) {
        case 0: m.AddCircle(x, y, rng.In(1, 90), shapes); break;
        case 1: m.AddRectangle(x, y, x + rng.In(-80, 80), y + rng.In(-80, 80), shapes); break;
        case 2: m.AddEllipse(x, y, x + rng.In(5, 90), y + rng.In(5, 50), shapes); break;
        case 3: m.AddArc(x, y, x + 30, y + rng.In(10, 60), x + 60, y, shapes); break;
        case 4: {
            std::vector<TNPoint2> v;
            for (int k = 0; k < 7; ++k) v.push_back({x + k * rng.In(5, 25), y + rng.In(-40, 40)});
            m.AddPolyline(v, i % 12 == 4 ? shapes : thick, static_cast<std::uint8_t>((i / 6) % 4 == 1 ? 1 : 0));
            break;
        }
        default: m.AddLine(x, y, x + rng.In(-400, 400), y + rng.In(-400, 400), thick); break;
        }
    }
    m.AddLine(-1e7, 300, 1e7, 310, shapes);
    m.AddLine(500, -1e9, 520, 1e9, thick);
    double x = 20, y = 20;
    for (int i = 0; i < 9000; ++i) {
        const int row = static_cast<int>((y - 20) / 5);
        double nx = x + (row % 2 ? -1.7 : 1.7), ny = y;
        if (nx > 880 || nx < 20) {
            nx = x;
            ny = y + 5;
        }
        m.AddLine(x, y, nx, ny, track);
        x = nx;
        y = ny;
    }
    for (int n = 5; n < 900; n += 41) m.SelectShape(n, true);
}

QImage Rebuild(CanvasModel& m, bool banded) {
    CanvasRenderer r;
    r.SetParallel(banded);
    m.Redraw();
    r.UpdatePicture(m);
    return r.Picture().copy();
}

struct BandCase {
    const char* name;
    double rotation;
    double zoom;  // view width multiplier about the centre
};

class CanvasBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(CanvasBands, SamePictureAsInOneGo) {
    const BandCase& c = GetParam();
    CanvasModel m;
    BuildScene(m);
    if (c.zoom != 1) {
        const double cx = 450, cy = 350, hw = 450 * c.zoom, hh = 350 * c.zoom;
        m.SetWorldWindow(cx - hw, cy + hh, cx + hw, cy - hh);
    }
    if (c.rotation != 0) m.SetRotation(c.rotation);
    const QImage banded = Rebuild(m, true), whole = Rebuild(m, false);
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (banded.pixel(x, y) != whole.pixel(x, y) && differ++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(differ, 0) << c.name << ": first at " << firstX << "," << firstY;
}

INSTANTIATE_TEST_SUITE_P(Views, CanvasBands,
                         ::testing::Values(BandCase{"plain", 0, 1}, BandCase{"turned", 30, 1}, BandCase{"turned_back", -117.25, 1},
                                           BandCase{"zoomed_in_turned", 8.5, 0.3}, BandCase{"zoomed_out", 0, 3}),
                         [](const ::testing::TestParamInfo<BandCase>& i) { return std::string(i.param.name); });

// Live layers (the boat and its guidance arrows) drawn over the picture: when the picture is
// drawn again, the bands put them on the screen with it; when it is not, they are drawn over
// its copy. Both ways, and on one thread, the screen is the same.
TEST(CanvasBandsLive, ScreenTheSameWhetherThePictureIsDrawnAgainOrNot) {
    CanvasModel m;
    BuildScene(m);
    const int boat = m.AddLayer("~~boat");
    m.SetLayerLive(boat, true);
    m.SetLayerColor(boat, 0xFF00FF);
    m.SetLayerPenWidth(boat, 3);
    for (int i = 0; i < 600; ++i) {
        const double a = i * 0.6 * M_PI / 180, r0 = 60 + (i % 7) * 25;
        m.AddLine(450 + r0 * std::cos(a), 350 + r0 * std::sin(a), 450 + (r0 + 40) * std::cos(a),
                  350 + (r0 + 40) * std::sin(a), boat);
    }
    m.AddLine(300, 200, 620, 470, boat);
    m.SetLayerPenWidth(m.FindLayer("shapes"), 1);
    m.SetRotationCenter(450, 350);
    m.SetRotation(21.25);
    const auto paint = [&m](CanvasRenderer& r) {
        QImage screen(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::black);
        QPainter p(&screen);
        r.Paint(p, m);
        p.end();
        return screen;
    };
    CanvasRenderer banded, oneThread;
    oneThread.SetParallel(false);
    m.Redraw();
    const QImage drawnAgain = paint(banded);
    const int rebuilds = banded.RebuildCount();
    const QImage copied = paint(banded);
    EXPECT_EQ(banded.RebuildCount(), rebuilds);
    m.Redraw();
    const QImage alone = paint(oneThread);
    int magenta = 0, differCopied = 0, differAlone = 0;
    for (int y = 0; y < drawnAgain.height(); ++y)
        for (int x = 0; x < drawnAgain.width(); ++x) {
            magenta += (drawnAgain.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
            differCopied += drawnAgain.pixel(x, y) != copied.pixel(x, y);
            differAlone += drawnAgain.pixel(x, y) != alone.pixel(x, y);
        }
    EXPECT_GT(magenta, 20000);
    EXPECT_EQ(differCopied, 0);
    EXPECT_EQ(differAlone, 0);
}

}  // namespace

namespace {

// A large point draws its outline with the pen width the shape before it left, wherever in
// the picture that shape lies: drawn in bands, the point far below a wide line still takes
// its width.
TEST(CanvasBandsPen, ALargePointTakesThePenOfTheShapeBeforeItFromAnotherBand) {
    const auto point = [](double lineY, int lineWidth) {
        CanvasModel m;
        m.SetControlSize(400, 600);
        m.SetWorldWindow(0, 600, 400, 0);
        const int lines = m.AddLayer("lines"), points = m.AddLayer("points");
        m.SetLayerPenWidth(lines, lineWidth);
        m.SetLayerPenWidth(points, 6);
        m.SetLayerColor(points, 0x0000FF);
        m.AddLine(20, lineY, 380, lineY, lines);
        m.AddPoint(200, 100, points);  // pixel row 500
        CanvasRenderer r;
        m.Redraw();
        r.UpdatePicture(m);
        return r.Picture().copy(180, 480, 40, 40);
    };
    // The point at pixel row 500; the line at row 20 (another band) or at row 455 (the
    // point's band, clear of it).
    const QImage farWide = point(580, 9), nearWide = point(145, 9), farThin = point(580, 1);
    EXPECT_EQ(farWide, nearWide);
    EXPECT_NE(farWide, farThin);
}

}  // namespace

namespace {

// Texts are drawn into the bands their boxes reach: every glyph must come out whole, of
// every size, style, alignment and angle, the view turned or not, as when drawn on the
// picture in one piece.
TEST(CanvasBandsText, TextsComeOutWholeAcrossBands) {
    for (const double turn : {0.0, 17.0}) {
        CanvasModel m;
        m.SetControlSize(900, 700);
        m.SetWorldWindow(0, 700, 900, 0);
        const int layer = m.AddLayer("texts");
        m.SetLayerColor(layer, 0x004080);
        const char* words[] = {"KP3700", "\xC3\x89\xC3\x85\xC3\x96 gjpq", "12.5", "Wy|"};
        int k = 0;
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 5; ++col, ++k) {
                const int n = m.AddText(layer, words[k % 4], 80 + col * 170, 640 - row * 110, 0);
                auto* t = dynamic_cast<TNText*>(m.ShapeById(n));
                ASSERT_NE(t, nullptr);
                t->FontSize = 8 + (k * 7) % 34;
                t->Bold = k % 3 == 1;
                t->Italic = k % 4 == 2;
                t->HAlign = k % 3;
                t->VAlign = (k / 3) % 3;
                t->Angle = k % 5 == 4 ? (k % 2 ? 90 : -37.5) : 0;
                m.ShapeChanged(n);
            }
        if (turn != 0) m.SetRotation(turn);
        CanvasRenderer r;
        m.Redraw();
        r.UpdatePicture(m);
        const QImage banded = r.Picture().copy();

        QImage whole(900, 700, QImage::Format_RGB32);
        whole.fill(ToQColor(m.BackgroundColor));
        {
            QPainter p(&whole);
            const double a = turn * M_PI / 180.0, c = std::cos(a), s = std::sin(a), ex = 450, ey = 350;
            p.setWorldTransform(QTransform(c, -s, s, c, ex - c * ex - s * ey, ey + s * ex - c * ey));
            QtShapePainter sp(p, QRect(-3600, -3600, 8100, 7900));
            for (TNShape* shape : m.Shapes().Order()) {
                const TColor own = shape->PenColor;
                shape->PenColor = m.ContrastColor(own);
                shape->Draw(sp, m.ViewLeft, m.ViewRight, m.ViewTop, m.ViewBottom, 900, 700);
                shape->PenColor = own;
            }
        }
        int ink = 0, differ = 0;
        for (int y = 0; y < 700; ++y)
            for (int x = 0; x < 900; ++x) {
                ink += whole.pixel(x, y) != whole.pixel(0, 0);
                differ += whole.pixel(x, y) != banded.pixel(x, y);
            }
        EXPECT_GT(ink, 5000) << turn;
        EXPECT_EQ(differ, 0) << "turned " << turn;
    }
}

}  // namespace
