// Painting offscreen: the renderer draws a model into a QImage; pixels that matter are
// checked, and repaints that change only overlays, live layers or add shapes on top must not
// redraw the cached picture.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <QPainter>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/QtShapePainter.h"

using namespace nvs;

namespace {

QImage Render(CanvasRenderer& r, CanvasModel& m) {
    QImage img(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::magenta);
    QPainter p(&img);
    r.Paint(p, m);
    p.end();
    return img;
}

QImage FreshRender(CanvasModel& m) {
    CanvasRenderer r;
    m.Dirty = true;
    return Render(r, m);
}

bool IsColor(const QImage& img, int x, int y, QRgb rgb) { return (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF); }

// 400 x 300 pixels showing 0..1000 by 0..750: 2.5 world units per pixel.
void ShowThousand(CanvasModel& m) {
    m.SetControlSize(400, 300);
    m.SetWorldWindow(0, 750, 1000, 0);
}

TEST(CanvasPainting, ShapeWhereItBelongs) {
    CanvasModel m;
    ShowThousand(m);
    const int l = m.AddLayer("L");
    m.SetLayerColor(l, 0x0000FF);  // red
    m.AddLine(100, 375, 900, 375, l);  // row 150, columns 40..360
    CanvasRenderer r;
    const QImage img = Render(r, m);
    EXPECT_TRUE(IsColor(img, 200, 150, qRgb(255, 0, 0)));
    EXPECT_TRUE(IsColor(img, 100, 150, qRgb(255, 0, 0)));
    EXPECT_TRUE(IsColor(img, 200, 140, qRgb(255, 255, 255)));
    EXPECT_TRUE(IsColor(img, 20, 150, qRgb(255, 255, 255)));
}

TEST(CanvasPainting, HiddenLayerAndContrast) {
    CanvasModel m;
    ShowThousand(m);
    const int l = m.AddLayer("L");
    m.AddLine(100, 375, 900, 375, l);
    m.SetLayerVisible(l, false);
    CanvasRenderer r;
    EXPECT_TRUE(IsColor(Render(r, m), 200, 150, qRgb(255, 255, 255)));
    m.SetLayerVisible(l, true);
    m.SetBackgroundColor(0);  // black line on black: drawn white
    EXPECT_TRUE(IsColor(Render(r, m), 200, 150, qRgb(255, 255, 255)));
}

// A layer whose colour the user chose (a fix class's track) is drawn in it on any
// background; other layers still give way to a colour that stands out.
TEST(CanvasPainting, ALayerThatKeepsItsColourIsDrawnInIt) {
    const struct {
        const char* name;
        TColor colour, background;
        bool keeps;
        QRgb drawn;
    } rows[] = {
        {"yellow track on white", 0x00FFFF, 0xFFFFFF, true, qRgb(255, 255, 0)},
        {"yellow imported line on white", 0x00FFFF, 0xFFFFFF, false, qRgb(0, 0, 0)},
        {"dark track on black", 0x101010, 0x000000, true, qRgb(16, 16, 16)},
        {"dark imported line on black", 0x101010, 0x000000, false, qRgb(255, 255, 255)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CanvasModel m;
        ShowThousand(m);
        m.SetBackgroundColor(r.background);
        const int l = m.AddLayer("track_float");
        m.SetLayerKeepsColour(l, r.keeps);
        m.SetLayerColor(l, r.colour);
        m.SetLayerPenWidth(l, 3);
        m.AddLine(100, 375, 900, 375, l);
        CanvasRenderer renderer;
        // Drawn whole, then a segment appended onto the picture as a growing track is.
        EXPECT_TRUE(IsColor(Render(renderer, m), 200, 150, r.drawn));
        m.AddLine(100, 500, 900, 500, l);
        const QImage appended = Render(renderer, m);
        EXPECT_EQ(renderer.RebuildCount(), 1);
        EXPECT_TRUE(IsColor(appended, 200, 100, r.drawn));
    }
}

// A view set without the control's shape (a project's first view, 1000 by 1000, on a wide
// map) stretches one axis: every shape is still drawn where the view puts it, when the
// picture is drawn whole and when a segment is appended to a growing track.
TEST(CanvasPainting, AViewOfAnotherShapeThanTheControlDrawsEveryShape) {
    const struct {
        int width, height;
        double viewHeight;
    } rows[] = {{903, 455, 1000}, {903, 300, 1000}, {400, 455, 1000 * 455.0 / 903}, {400, 300, 2000}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + " showing " + std::to_string(r.viewHeight));
        CanvasModel m;
        m.SetControlSize(r.width, r.height);
        m.SetWorldWindow(500, 1000 + r.viewHeight / 2, 1500, 1000 - r.viewHeight / 2);
        const int l = m.AddLayer("track_fix");
        m.SetLayerColor(l, 0x0000FF);
        m.SetLayerPenWidth(l, 3);
        m.AddLine(1000, 1000, 1000, 1025, l);
        CanvasRenderer renderer;
        const auto redAt = [&](const QImage& img, double y) {
            int px, py;
            m.WorldToScreen(1000, y, px, py);
            return IsColor(img, px, py, qRgb(255, 0, 0));
        };
        EXPECT_TRUE(redAt(Render(renderer, m), 1012.5)) << "drawn whole";
        m.AddLine(1000, 1025, 1000, 1050, l);
        const QImage appended = Render(renderer, m);
        EXPECT_EQ(renderer.RebuildCount(), 1);
        EXPECT_TRUE(redAt(appended, 1037.5)) << "appended";
    }
}

TEST(CanvasPainting, GridLinesAtAutomaticStep) {
    CanvasModel m;
    ShowThousand(m);
    m.ShowGrid = true;
    m.Redraw();
    // A view 1000 wide: step 200, vertical lines at columns 80, 160, 240, 320.
    EXPECT_DOUBLE_EQ(CanvasRenderer::AutoGridStep(1000), 200);
    EXPECT_DOUBLE_EQ(CanvasRenderer::AutoGridStep(400), 100);
    EXPECT_DOUBLE_EQ(CanvasRenderer::AutoGridStep(2), 0.5);
    CanvasRenderer r;
    const QImage img = Render(r, m);
    int grey = 0;
    for (int y = 20; y < 250; ++y)
        if (IsColor(img, 80, y, qRgb(0xC0, 0xC0, 0xC0))) ++grey;
    EXPECT_GT(grey, 50);  // dotted
    int between = 0;
    for (int y = 20; y < 250; ++y)
        if (IsColor(img, 120, y, qRgb(0xC0, 0xC0, 0xC0))) ++between;
    EXPECT_LT(between, 6);  // only where horizontal lines cross
    EXPECT_EQ(CanvasRenderer::GridLabel(400, 200), "400");
    EXPECT_EQ(CanvasRenderer::GridLabel(0.5, 0.5), "0.5");
    EXPECT_EQ(CanvasRenderer::GridLabel(1.25, 0.25), "1.25");
}

// The black pixels of a picture within a box, relative to their own bounding box.
std::vector<QPoint> InkIn(const QImage& img, const QRect& box, QSize* size) {
    QRect bounds;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (IsColor(img, x, y, qRgb(0, 0, 0))) bounds |= QRect(x, y, 1, 1);
    std::vector<QPoint> ink;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x)
            if (IsColor(img, x, y, qRgb(0, 0, 0))) ink.push_back(QPoint(x, y) - bounds.topLeft());
    *size = bounds.size();
    return ink;
}

// Whether the ink is somewhere in the picture, black on white all round it.
bool ShowsInk(const QImage& img, const std::vector<QPoint>& ink, const QSize& size) {
    for (int y = 1; y + size.height() < img.height(); ++y)
        for (int x = 1; x + size.width() < img.width(); ++x) {
            int black = 0;
            for (int yy = -1; yy <= size.height(); ++yy)
                for (int xx = -1; xx <= size.width(); ++xx)
                    if (IsColor(img, x + xx, y + yy, qRgb(0, 0, 0))) ++black;
            if (black != static_cast<int>(ink.size())) continue;
            bool all = true;
            for (const QPoint& p : ink)
                if (!IsColor(img, x + p.x(), y + p.y(), qRgb(0, 0, 0))) {
                    all = false;
                    break;
                }
            if (all) return true;
        }
    return false;
}

TEST(CanvasPainting, GridLabelsStayUprightOnATurnedMap) {
    CanvasModel m;
    ShowThousand(m);
    m.ShowGrid = true;
    // The label of the line at 400 (column 160) as the unturned map draws it.
    QSize size;
    const std::vector<QPoint> upright = InkIn(FreshRender(m), QRect(135, 270, 50, 30), &size);
    ASSERT_GT(upright.size(), 10u);
    std::vector<QPoint> upsideDown;
    for (const QPoint& p : upright) upsideDown.push_back(QPoint(size.width() - 1 - p.x(), size.height() - 1 - p.y()));
    for (double degrees : {30.0, 90.0, 180.0}) {
        SCOPED_TRACE(degrees);
        m.SetRotation(degrees);
        const QImage turned = FreshRender(m);
        EXPECT_TRUE(ShowsInk(turned, upright, size));
        if (degrees == 180.0) EXPECT_FALSE(ShowsInk(turned, upsideDown, size));
    }
}

TEST(CanvasPainting, TinyGridSpacingIsBounded) {
    CanvasModel m;
    ShowThousand(m);
    m.ShowGrid = true;
    m.GridAutoScale = false;
    m.GridSpacingX = m.GridSpacingY = 1e-12;  // x + step == x at these coordinates
    m.SetWorldWindow(4500000, 4500750, 4501000, 4500000);
    CanvasRenderer r;
    const QImage img = Render(r, m);  // returns at all: no endless loop
    EXPECT_EQ(r.RebuildCount(), 1);
    // The grid stays visible on a coarser multiple of the spacing instead of vanishing.
    m.ShowGrid = false;
    CanvasRenderer plain;
    EXPECT_NE(img, Render(plain, m));
}

TEST(CanvasPainting, ScaleBarLengthMatchesLabel) {
    struct Case { double viewWidth; double length; int pixels; const char* label; };
    const Case cases[] = {
        {1600, 500, 125, "500 m"},
        {1000, 200, 80, "200 m"},
        {100000, 20000, 80, "20.0 km"},
        {1, 0.002 * 100, 80, "20 cm"},
    };
    for (const auto& c : cases) {
        double l;
        int b;
        CanvasRenderer::ScaleBarLength(c.viewWidth / 400, l, b);
        EXPECT_NEAR(l, c.length, 1e-9) << c.viewWidth;
        EXPECT_EQ(b, c.pixels) << c.viewWidth;
        EXPECT_EQ(CanvasRenderer::ScaleBarLabel(l), c.label);
        EXPECT_NEAR(b * c.viewWidth / 400, l, c.viewWidth / 400);  // the bar is as long as it says
    }
    // Drawn: 400 px showing 1600 m, bar of 125 px from column 255; left half black.
    CanvasModel m;
    m.SetControlSize(400, 300);
    m.SetWorldWindow(0, 1200, 1600, 0);
    CanvasRenderer r;
    const QImage img = Render(r, m);
    const int y = 300 - 39, x0 = 400 - 125 - 20;
    EXPECT_TRUE(IsColor(img, x0 + 2, y, qRgb(0, 0, 0)));
    EXPECT_TRUE(IsColor(img, x0 + 60, y, qRgb(0, 0, 0)));
    EXPECT_TRUE(IsColor(img, x0 + 66, y, qRgb(255, 255, 255)));
    EXPECT_TRUE(IsColor(img, x0 + 122, y, qRgb(255, 255, 255)));
    EXPECT_TRUE(IsColor(img, x0 - 1, y, qRgb(0, 0, 0)) || IsColor(img, x0, y, qRgb(0, 0, 0)));
}

TEST(CanvasPainting, RotationTurnsThePictureCounterClockwise) {
    CanvasModel m;
    ShowThousand(m);
    m.AddLine(600, 375, 700, 375, 0);  // columns 240..280 on row 150
    CanvasRenderer r;
    QImage img = Render(r, m);
    EXPECT_TRUE(IsColor(img, 260, 150, qRgb(0, 0, 0)));
    m.SetRotation(90);
    img = Render(r, m);
    // A quarter turn about the centre (200, 150) takes (240..280, 150) to (200, 110..70).
    EXPECT_TRUE(IsColor(img, 260, 150, qRgb(255, 255, 255)));
    EXPECT_TRUE(IsColor(img, 200, 90, qRgb(0, 0, 0)));
    // The mouse still maps through the unrotated view.
    double x, y;
    m.ScreenToWorld(260, 150, x, y);
    EXPECT_DOUBLE_EQ(x, 650);
}

TEST(CanvasPainting, OverlayOnlyRepaintKeepsThePicture) {
    CanvasModel m;
    ShowThousand(m);
    for (int i = 0; i < 50; ++i) m.AddLine(i * 20, 0, i * 20, 750, 0);
    CanvasRenderer r;
    Render(r, m);
    EXPECT_EQ(r.RebuildCount(), 1);
    m.SetDepths(12.34, 23.45, true);
    m.SetSpeed(4.2, true);
    m.AddValueLabel(500, 300, 12.3);
    m.AddMarker(100, 100, 7);
    m.StatusLineText = "E 500000.00 N 4500000.00";
    m.StartMeasure(100, 100);
    m.UpdateMeasure(300, 300, 282.84, 45);
    m.CycleStatusBoxCorner();
    const QImage img = Render(r, m);
    EXPECT_EQ(r.RebuildCount(), 1);
    // The status box is now top-right, red for a fix quality of 0.
    EXPECT_TRUE(IsColor(img, 395, 4, qRgb(255, 0, 0)));
    EXPECT_TRUE(IsColor(img, 4, 4, qRgb(255, 255, 255)));
}

TEST(CanvasPainting, AppendedShapesDrawnWithoutRebuildAsARebuildWould) {
    CanvasModel m;
    ShowThousand(m);
    const int track = m.AddLayer("track_fix");
    m.SetLayerColor(track, 0x00FF00);
    m.AddText(0, "12.5", 100, 700, 0);
    CanvasRenderer r;
    Render(r, m);
    // A track growing fix by fix.
    double x = 200, y = 200;
    for (int i = 0; i < 40; ++i) {
        m.SetLayerColor(track, 0x00FF00);
        m.SetLayerPenWidth(track, 2);
        m.AddLine(x, y, x + 7, y + 3, track);
        x += 7;
        y += 3;
        Render(r, m);
    }
    EXPECT_EQ(r.RebuildCount(), 1);
    const QImage incremental = Render(r, m);
    const QImage full = FreshRender(m);
    EXPECT_TRUE(incremental == full);
    // A line crossing the text goes under it, still without a rebuild: the text is drawn
    // again over it, and the picture is the one a rebuild gives.
    m.AddLine(90, 690, 200, 690, track);
    const QImage crossed = Render(r, m);
    EXPECT_EQ(r.RebuildCount(), 1);
    EXPECT_TRUE(crossed == FreshRender(m));
}

// Soundings going into the map in batches, a point and its depth each, as an import adds
// them while the window repaints: every batch is drawn onto the picture, under the texts
// already on it, and the picture is the one a rebuild draws, pixel for pixel, after each
// batch. A text of the picture is drawn again at most once a batch, however many soundings
// lie under it.
struct SoundingBatchCase {
    const char* name;
    double rotation;
    double spacing;  // world units between soundings; the view shows 1.5625 a pixel
    int pointPen;    // from 4 on, a point takes its outline's width from the shape before it
    int batches = 4, perBatch = 1500;
};

class CanvasSoundingBatches : public ::testing::TestWithParam<SoundingBatchCase> {};

TEST_P(CanvasSoundingBatches, EachBatchComesOutAsARebuildDrawsIt) {
    const SoundingBatchCase& c = GetParam();
    CanvasModel m;
    m.SetControlSize(640, 480);
    m.SetWorldWindow(0, 750, 1000, 0);
    if (c.rotation != 0) m.SetRotation(c.rotation);
    const int chart = m.AddLayer("chart"), names = m.AddLayer("names"), soundings = m.AddLayer("soundings");
    m.SetLayerColor(chart, 0x008000);
    m.SetLayerColor(soundings, 0x800000);
    m.SetLayerPenWidth(soundings, c.pointPen);
    // The chart beneath: lines across the area and names over them, among the soundings.
    for (int i = 0; i < 30; ++i) m.AddLine(0, i * 25.0, 1000, 750 - i * 25.0, chart);
    for (int i = 0; i < 40; ++i) m.AddText(names, "Buoy " + std::to_string(i), 25.0 * i, 18.75 * i, 0);
    CanvasRenderer r;
    r.UpdatePicture(m);
    const int rebuilds = r.RebuildCount();
    // At most one text a cell of the picture.
    const size_t cells = static_cast<size_t>(640 / CanvasRenderer::TextCellSize + 2) * (480 / CanvasRenderer::TextCellSize + 2);
    int n = 0;
    for (int b = 0; b < c.batches; ++b) {
        for (int k = 0; k < c.perBatch; ++k, ++n) {
            const double x = 30 + (n % 100) * c.spacing, y = 30 + (n / 100) * c.spacing;
            char depth[16];
            std::snprintf(depth, sizeof depth, "%.2f", 5 + (n % 97) * 0.25);
            m.AddPoint(x, y, soundings);
            m.AddText(soundings, depth, x, y, 0);
        }
        const size_t before = r.TextsDrawnAgain();
        ASSERT_FALSE(r.UpdatePicture(m)) << c.name << ": batch " << b << " drew the picture again whole";
        EXPECT_EQ(r.RebuildCount(), rebuilds);
        EXPECT_GT(r.TextsDrawnAgain(), before) << c.name << ": batch " << b << " lies under no text";
        EXPECT_LE(r.TextsDrawnAgain() - before, cells) << c.name << ": batch " << b;
        const QImage appended = r.Picture().copy();
        CanvasRenderer fresh;
        m.Redraw();
        fresh.UpdatePicture(m);
        ASSERT_EQ(appended.size(), fresh.Picture().size());
        int differ = 0;
        for (int y = 0; y < appended.height(); ++y)
            for (int x = 0; x < appended.width(); ++x)
                differ += (appended.pixel(x, y) & 0xFFFFFF) != (fresh.Picture().pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(differ, 0) << c.name << ": batch " << b << " differs from a rebuild in " << differ << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Imports, CanvasSoundingBatches,
    ::testing::Values(SoundingBatchCase{"apart", 0, 8, 1},           // every sounding drawn
                      SoundingBatchCase{"dense", 0, 2.5, 1},         // thinned, labels over each other
                      SoundingBatchCase{"turned", 30, 5, 1},         // the head-up map
                      SoundingBatchCase{"large_points", 0, 5, 5},    // points that follow the pen before
                      // A map of more shapes than a rebuild settles at once, thinned hard.
                      SoundingBatchCase{"many", 0, 0.75, 1, 5, 20000}),
    [](const ::testing::TestParamInfo<SoundingBatchCase>& i) { return std::string(i.param.name); });

// Shapes appended onto an up-to-date picture ask the window for one repaint, which draws
// them all; the next shape after it asks again.
TEST(CanvasPainting, AppendedShapesAskForOneRepaintUntilItComes) {
    CanvasModel m;
    ShowThousand(m);
    CanvasRenderer r;
    r.UpdatePicture(m);
    for (int round = 0; round < 2; ++round) {
        const int before = m.InvalidateCount();
        for (int i = 0; i < 1000; ++i) m.AddPoint(100 + (i % 100) * 8.0, 100 + (i / 100) * 8.0 + round * 200, 0);
        EXPECT_EQ(m.InvalidateCount(), before + 1) << "round " << round;
        EXPECT_EQ(m.PendingTail().size(), 1000u);
        EXPECT_FALSE(r.UpdatePicture(m));
        EXPECT_TRUE(m.PendingTail().empty());
    }
}

// A text drawn again over an appended shape stays under the texts drawn after it that it
// overlaps: a long name, a red depth drawn over its end in the next cell, and a sounding
// appended under the name's start, far from the depth.
TEST(CanvasPainting, ATextDrawnAgainStaysUnderTheTextsAfterIt) {
    CanvasModel m;
    m.SetControlSize(640, 480);
    m.SetWorldWindow(0, 750, 1000, 0);  // 1.5625 world units a pixel
    const int names = m.AddLayer("names"), depths = m.AddLayer("depths"), soundings = m.AddLayer("soundings");
    m.SetLayerColor(depths, 0x0000FF);
    m.AddText(names, "Harbour entrance light 12", 500, 400, 0);     // column 320
    m.AddText(depths, "7.5", 500 + 60 * 1.5625, 400, 0);            // column 380, the next cell
    CanvasRenderer r;
    r.UpdatePicture(m);
    const QImage before = r.Picture().copy();
    m.AddPoint(500 - 140 * 1.5625, 400, soundings);  // column 180
    ASSERT_FALSE(r.UpdatePicture(m));
    ASSERT_GT(r.TextsDrawnAgain(), 0u);
    CanvasRenderer fresh;
    m.Redraw();
    fresh.UpdatePicture(m);
    // The depth's red is on the picture, and where it lies over the name it stays on top.
    int red = 0, differ = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            red += (fresh.Picture().pixel(x, y) & 0xFFFFFF) == 0xFF0000;
            differ += (r.Picture().pixel(x, y) & 0xFFFFFF) != (fresh.Picture().pixel(x, y) & 0xFFFFFF);
        }
    EXPECT_GT(red, 0);
    EXPECT_EQ(differ, 0) << "the picture differs from a rebuild in " << differ << " pixels";
}

TEST(CanvasPainting, LiveLayerMovesWithoutRebuild) {
    CanvasModel m;
    ShowThousand(m);
    const int boat = m.AddLayer("~~Norvik Vessel");
    m.AddLine(0, 0, 1000, 750, 0);
    CanvasRenderer r;
    Render(r, m);
    QImage img;
    for (int tick = 0; tick < 10; ++tick) {
        m.DeleteLayerShapes(boat);
        m.SetLayerColor(boat, 0x0000FF);
        m.AddCircle(300 + tick * 10, 300, 20, boat);
        img = Render(r, m);
    }
    EXPECT_EQ(r.RebuildCount(), 1);
    // Last circle about (390, 300): its left edge at column (370 / 2.5) = 148, row 180.
    EXPECT_TRUE(IsColor(img, 148, 180, qRgb(255, 0, 0)));
    EXPECT_TRUE(img == FreshRender(m));
}

TEST(CanvasPainting, PointThinningAndDuplicateLines) {
    CanvasModel m;
    ShowThousand(m);
    m.AddPoint(500, 375, 0);
    m.AddPoint(505, 380, 0);  // 2 px away on both axes: skipped
    m.AddPoint(507.5, 375, 0);  // 3 px away: drawn
    m.AddLine(0, 100, 1000, 100, 0);
    m.AddLine(0, 100, 1000, 100, 0);  // same pixels, colour and width: skipped
    m.AddLine(0, 0.5, 0.5, 0.5, 0);   // both ends on one pixel: skipped
    CanvasRenderer r;
    Render(r, m);
    EXPECT_EQ(r.LastDrawCount(), 3);
}

TEST(CanvasPainting, OneTextPerCell) {
    CanvasModel m;
    ShowThousand(m);
    for (int i = 0; i < 20; ++i) m.AddText(0, "5.5", 100 + i, 700 - i, 0);
    CanvasRenderer r;
    Render(r, m);
    EXPECT_EQ(r.LastDrawCount(), 1);
}

// Texts read upright however the map is turned: only a text's anchor turns with the map
// (the head-up helmsman map turns it to the boat's heading, and "KP100" must not stand on
// its head). The text's pixels are the very pixels of the unturned map, moved to where the
// turn takes the anchor, whether the text lies in the cached picture or on a live layer.
struct UprightCase {
    const char* name;
    double rotation;
    double x, y;  // world anchor; (500, 375) is the picture's centre, the turn's pivot
    bool live;
};

class CanvasTextUpright : public ::testing::TestWithParam<UprightCase> {};

// The box of the pixels that are not the white background, above the scale bar.
QRect InkBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box = box.united(QRect(x, y, 1, 1));
    return box;
}

TEST_P(CanvasTextUpright, TextKeepsItsPixelsAndFollowsItsAnchor) {
    const UprightCase& c = GetParam();
    CanvasModel m;
    ShowThousand(m);
    const int l = m.AddLayer("labels");
    if (c.live) m.SetLayerLive(l, true);
    m.AddText(l, "KP100", c.x, c.y, 0);
    const QImage flat = FreshRender(m);
    const QRect flatBox = InkBox(flat);
    ASSERT_FALSE(flatBox.isEmpty());
    ASSERT_GT(flatBox.width(), flatBox.height());  // a line of text lies along the rows

    m.SetRotation(c.rotation);
    const QImage turned = FreshRender(m);
    const QRect turnedBox = InkBox(turned);
    ASSERT_FALSE(turnedBox.isEmpty());
    EXPECT_EQ(turned.copy(turnedBox), flat.copy(flatBox)) << "the text's own pixels are not upright";

    // The anchor pixel, turned counter-clockwise about the centre (200, 150).
    int ax, ay;
    m.WorldToScreen(c.x, c.y, ax, ay);
    const double a = c.rotation * M_PI / 180.0;
    const double tx = 200 + std::cos(a) * (ax - 200) + std::sin(a) * (ay - 150);
    const double ty = 150 - std::sin(a) * (ax - 200) + std::cos(a) * (ay - 150);
    EXPECT_NEAR(turnedBox.left() - tx, flatBox.left() - ax, 1.0);
    EXPECT_NEAR(turnedBox.top() - ty, flatBox.top() - ay, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, CanvasTextUpright,
    ::testing::Values(UprightCase{"half_turn_at_pivot", 180, 500, 375, false},
                      UprightCase{"half_turn_off_pivot", 180, 300, 500, false},
                      UprightCase{"quarter_turn", 90, 650, 300, false},
                      UprightCase{"three_quarters", 270, 400, 250, false},
                      UprightCase{"odd_angle", 37.5, 620, 420, false},
                      UprightCase{"live_half_turn", 180, 300, 500, true},
                      UprightCase{"live_odd_angle", -123, 420, 300, true}),
    [](const ::testing::TestParamInfo<UprightCase>& i) { return std::string(i.param.name); });

// A map text is drawn in its own colour while it stands out from the map's background by
// 3:1 at least; a fainter one in black or white, whichever stands out more. So a white or
// near-white label on the white map is black, and a black label on a black map is white.
TEST(CanvasTextReadable, FaintTextsTakeBlackOrWhite) {
    struct Case {
        const char* name;
        TColor text, background, drawn;
    };
    const Case cases[] = {
        {"navy on white kept", 0x800000, 0xFFFFFF, 0x800000},
        {"white on white black", 0xFFFFFF, 0xFFFFFF, 0x000000},
        {"light grey on white black", 0xC9C9C9, 0xFFFFFF, 0x000000},
        {"yellow on white black", 0x00FFFF, 0xFFFFFF, 0x000000},
        {"black on black white", 0x000000, 0x000000, 0xFFFFFF},
        {"navy on black white", 0x800000, 0x000000, 0xFFFFFF},
        {"white on black kept", 0xFFFFFF, 0x000000, 0xFFFFFF},
        {"black on the alert red kept", 0x000000, 0x0000FF, 0x000000},
        {"dark grey on dark grey white", 0x404040, 0x262626, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        CanvasModel m;
        ShowThousand(m);
        m.BackgroundColor = c.background;
        const int l = m.AddLayer("labels");
        m.SetLayerColor(l, c.text);
        m.AddText(l, "WWWW", 500, 375, 0);
        const QImage img = FreshRender(m);
        const QRgb background = ToQColor(c.background).rgb() & 0xFFFFFF;
        std::map<QRgb, int> inks;
        for (int y = 140; y < 180; ++y)
            for (int x = 190; x < 260; ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != background) ++inks[img.pixel(x, y) & 0xFFFFFF];
        ASSERT_EQ(inks.size(), 1u) << c.name;
        EXPECT_EQ(inks.begin()->first, ToQColor(c.drawn).rgb() & 0xFFFFFF) << c.name;
    }
}

}  // namespace

TEST(CanvasPainting, ValueLabelsShowTheirCurrentValuesAfterTheListChanges) {
    CanvasModel m;
    ShowThousand(m);
    m.SetValueLabelStyle(true, 1, "Arial", 12, 0x000000);
    CanvasRenderer r;
    m.AddValueLabel(500, 300, 12.3);
    m.AddValueLabel(200, 600, 4.5);
    Render(r, m);
    // The same places, other values: each label must be written anew, not taken from the
    // text prepared for its place in the list.
    struct Case {
        std::vector<double> values;
    };
    const Case cases[] = {{{98.7, 4.5}}, {{98.7}}, {{98.7, 4.5, 33.3}}, {{1.0, 2.0, 3.0}}};
    for (const Case& c : cases) {
        m.ClearValueLabels();
        const std::pair<double, double> places[] = {{500, 300}, {200, 600}, {700, 150}};
        for (std::size_t i = 0; i < c.values.size(); ++i)
            m.AddValueLabel(places[i].first, places[i].second, c.values[i]);
        EXPECT_TRUE(Render(r, m) == FreshRender(m)) << c.values.size() << " labels, first " << c.values[0];
    }
}

namespace {

// A map of one text "WWW" in the middle, aligned as given.
QImage AlignedText(int hAlign, int vAlign) {
    CanvasModel m;
    ShowThousand(m);
    const int l = m.AddLayer("L");
    const int n = m.AddText(l, "WWW", 500, 375, 0);
    m.SetTextHAlign(n, hAlign);
    m.SetTextVAlign(n, vAlign);
    return FreshRender(m);
}

}  // namespace

// Only 1 and 2 move a text off its anchor; every other value, however large, leaves it at the
// left end and the top, as 0 does (a value held short must not wrap round to 1 or 2).
TEST(CanvasPainting, AlignmentsOtherThanCentreAndRightDrawAtTheLeftTop) {
    const QImage leftTop = AlignedText(0, 0);
    ASSERT_NE(AlignedText(1, 1), leftTop);
    ASSERT_NE(AlignedText(2, 2), leftTop);
    for (const int v : {-1, 3, 32767, 32769, 65537, 65538, -65535, -65534, 1 << 30}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(AlignedText(v, v), leftTop);
    }
}
