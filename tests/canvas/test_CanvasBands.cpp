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

#include "canvas/BandWorkers.h"
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NText.h"
#include "canvas/QtShapePainter.h"
#include "MixedScene.h"

using namespace nvs;

namespace {

using test::BuildMixedScene;

QImage Rebuild(CanvasModel& m, bool parallel) {
    CanvasRenderer r;
    r.SetParallel(parallel);
    m.Redraw();
    r.UpdatePicture(m);
    // The threads must really have drawn it, where there are any.
    EXPECT_EQ(r.LastRebuildOnThreads(), parallel && BandWorkers::Shared().Helpers() > 0);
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
    BuildMixedScene(m, true);
    if (c.zoom != 1) {
        const double cx = 500, cy = 375, hw = 500 * c.zoom, hh = 375 * c.zoom;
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
                                           BandCase{"zoomed_in_turned", 8.5, 0.7}, BandCase{"zoomed_out", 0, 3}),
                         [](const ::testing::TestParamInfo<BandCase>& i) { return std::string(i.param.name); });

// Live layers (the boat and its guidance arrows) drawn over the picture: when the picture is
// drawn again, the bands put them on the screen with it; when it is not, they are drawn over
// its copy. Both ways, and on one thread, the screen is the same.
TEST(CanvasBandsLive, ScreenTheSameWhetherThePictureIsDrawnAgainOrNot) {
    CanvasModel m;
    BuildMixedScene(m, true);
    const int boat = m.AddLayer("~~boat");
    m.SetLayerLive(boat, true);
    m.SetLayerColor(boat, 0xFF00FF);
    m.SetLayerPenWidth(boat, 3);
    for (int i = 0; i < 600; ++i) {
        const double a = i * 0.6 * M_PI / 180, r0 = 60 + (i % 7) * 25;
        m.AddLine(500 + r0 * std::cos(a), 375 + r0 * std::sin(a), 500 + (r0 + 40) * std::cos(a),
                  375 + (r0 + 40) * std::sin(a), boat);
    }
    m.AddLine(300, 200, 620, 470, boat);
    m.SetRotationCenter(500, 375);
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
                t->SetFontSize(8 + (k * 7) % 34);
                t->SetBold(k % 3 == 1);
                t->SetItalic(k % 4 == 2);
                t->SetHAlign(k % 3);
                t->SetVAlign((k / 3) % 3);
                t->SetAngle(k % 5 == 4 ? (k % 2 ? 90 : -37.5) : 0);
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
                const TColor own = shape->PenColor();
                shape->SetPenColor(m.ContrastColor(own));
                shape->Draw(sp, m.ViewLeft, m.ViewRight, m.ViewTop, m.ViewBottom, 900, 700);
                shape->SetPenColor(own);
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
