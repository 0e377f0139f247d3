// The value labels are laid over the map from a layer the renderer keeps between repaints.
// Whatever changes what they show must show at the next repaint, exactly as labels drawn
// straight onto the map would look (up to a level or two where antialiased glyph edges are
// laid through the layer), and they keep their place among the overlays.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/QtShapePainter.h"

using namespace nvs;

namespace {

// Premultiplied pictures take the labels' ink straight from the layer; other devices get the
// layer laid over them by QPainter, as a non-premultiplied picture does.
QImage Render(CanvasRenderer& r, CanvasModel& m, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    // Anything the renderer fails to paint stays magenta and so stands out from the map's own
    // colours.
    QImage img(m.Width(), m.Height(), format);
    img.fill(Qt::magenta);
    QPainter p(&img);
    r.Paint(p, m);
    p.end();
    return img;
}

// A new renderer has no layer from earlier paints, so its picture serves as the reference. The
// model is marked dirty first because an earlier paint may have left it clean.
QImage FreshRender(CanvasModel& m, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    CanvasRenderer r;
    m.Dirty = true;
    return Render(r, m, format);
}

// The map with the labels hidden, then the labels drawn straight onto it with QPainter as
// the map has always placed them: centred on their screen point, the ones well outside the
// control left out. The scenes keep the labels clear of the scale bar, which is painted
// over them.
QImage DirectLabels(CanvasModel& m, TColor ink, QImage::Format format) {
    // The flag is put back straight after the bare map is painted, since the caller's next steps
    // build on the model as it was.
    const bool show = m.ShowValueLabels;
    m.ShowValueLabels = false;
    QImage img = FreshRender(m, format);
    m.ShowValueLabels = show;
    if (!show) return img;
    const QFont font = MakeCanvasFont(m.ValueLabelFontName, m.ValueLabelFontSize);
    const QFontMetrics fm(font);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(ToQColor(ink));
    for (const TNValueLabel& l : m.GetValueLabels()) {
        int px, py;
        m.WorldToScreen(l.x, l.y, px, py);
        // The test is on the label's centre, not its edges: on a map 400 wide, a label centred at
        // 450 is still drawn and one at 451 is not.
        if (px < -50 || px > m.Width() + 50 || py < -20 || py > m.Height() + 20) continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", l.value);
        QStaticText text(QString::fromLatin1(buf));
        text.setTextFormat(Qt::PlainText);
        // Laying the text out with the label font first makes the size used for centring that of
        // this font, not of a default one.
        text.prepare(QTransform(), font);
        // The position is the text's top left corner, in whole pixels: the width is cut to an
        // integer before it is halved, so 23.7 moves the label left by 11. Rounding it otherwise
        // would shift the reference by a pixel and break the comparison.
        p.drawStaticText(px - static_cast<int>(text.size().width()) / 2, py - fm.height() / 2, text);
    }
    return img;
}

// Takes the largest gap in any one channel, alpha included, and not their sum, so a limit of 2
// means two levels in the worst channel.
int ChannelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// Pictures of different sizes give 256, one more than any channel can differ, so they fail
// whatever limit the caller sets.
int MaxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) worst = std::max(worst, ChannelDifference(a.pixel(x, y), b.pixel(x, y)));
    return worst;
}

// Counts exact mismatches, with no allowance for antialiasing. A null rectangle means the whole
// picture. Both pictures must cover the area, as sizes are not checked here. QRect's right and
// bottom are the last pixels inside, hence the inclusive loops.
int PixelsDiffering(const QImage& a, const QImage& b, QRect within = QRect()) {
    if (within.isNull()) within = a.rect();
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// 400 x 300 pixels showing 0..1000 by 0..750, a few lines under the labels.
void Scene(CanvasModel& m) {
    // 1000 by 750 units on 400 by 300 pixels is 2.5 units per pixel both ways, the scale behind
    // the positions in the tests below.
    m.SetControlSize(400, 300);
    m.SetWorldWindow(0, 750, 1000, 0);
    const int l = m.AddLayer("runlines");
    m.SetLayerColor(l, 0x008000);
    for (int i = 0; i < 12; ++i) m.AddLine(0, 30 + i * 60, 1000, 60 + i * 60, l);
    // Spacing 0: labels may stand on one another.
    m.SetValueLabelStyle(true, 0, "Arial", 12, 0x000000);
}

}  // namespace

class LabelsFollow : public ::testing::TestWithParam<QImage::Format> {};

// The steps run on one model and add up: each starts from what the one before left, so moving or
// removing a step changes what later ones test. After each change three pictures are compared: the
// kept renderer's, the directly drawn reference, and the map without labels.
TEST_P(LabelsFollow, EveryChangeAtTheNextRepaint) {
    const QImage::Format format = GetParam();
    CanvasModel m;
    Scene(m);
    // This renderer lives through all the steps. A new one for each step could never show a stale
    // layer, and the test would prove nothing.
    CanvasRenderer r;
    // The region where the oldest of ten thousand labels stand, on screen.
    const QRect oldest(20, 40, 80, 40);
    struct Step {
        const char* name;
        std::function<void(CanvasModel&)> change;
        // Given apart from the model's label colour because the two can differ: black labels on a
        // black map come out white.
        TColor ink;  // the colour the labels are to be drawn in
        bool shown;  // whether any label ink is to be seen
    };
    const Step steps[] = {
        {"first labels", [](CanvasModel& c) {
             // These land at pixels 200,150 and 40,20, and the third at 396,296, near the bottom
             // right corner.
             c.AddValueLabel(500, 375, 12.3);
             c.AddValueLabel(100, 700, 4.5);
             c.AddValueLabel(990, 10, 33.3);  // half outside the control
         }, 0x000000, true},
        {"a label added after a paint", [](CanvasModel& c) { c.AddValueLabel(800, 600, 98.7); }, 0x000000, true},
        {"cleared", [](CanvasModel& c) { c.ClearValueLabels(); }, 0x000000, false},
        {"added again after the clear, as many as before", [](CanvasModel& c) {
             // Four labels stood before the clear, three and then one, and four stand again now. A
             // layer that noticed changes by the count alone would keep showing the old ones.
             c.AddValueLabel(300, 200, 1.0);
             c.AddValueLabel(310, 205, 2.0);
             c.AddValueLabel(700, 500, 3.0);
             c.AddValueLabel(450, 740, 4.0);
         }, 0x000000, true},
        {"view moved", [](CanvasModel& c) { c.SetWorldWindow(100, 700, 1100, -50); }, 0x000000, true},
        {"centred elsewhere", [](CanvasModel& c) { c.CenterOn(450, 350); }, 0x000000, true},
        {"zoomed in", [](CanvasModel& c) { c.SetWorldWindow(250, 575, 750, 200); }, 0x000000, true},
        {"zoomed out", [](CanvasModel& c) { c.SetWorldWindow(-500, 1125, 1500, -375); }, 0x000000, true},
        {"resized, the view kept", [](CanvasModel& c) {
             // The view is read before the resize and set again after it, so the same 2000 by 1500
             // units go from 5 to 6.25 units per pixel while the text keeps its size.
             const double l = c.ViewLeft, t = c.ViewTop, r = c.ViewRight, b = c.ViewBottom;
             c.SetControlSize(320, 240);
             c.SetWorldWindow(l, t, r, b);
         }, 0x000000, true},
        {"resized to another shape", [](CanvasModel& c) { c.SetControlSize(300, 280); }, 0x000000, true},
        {"rotated", [](CanvasModel& c) { c.SetRotation(30); }, 0x000000, true},
        {"rotated about a centre", [](CanvasModel& c) { c.SetRotationCenter(600, 300); }, 0x000000, true},
        {"font size", [](CanvasModel& c) { c.SetValueLabelStyle(true, 0, "Arial", 20, 0x000000); }, 0x000000, true},
        {"font name", [](CanvasModel& c) { c.SetValueLabelStyle(true, 0, "Courier New", 14, 0x000000); }, 0x000000,
         true},
        {"colour set on its own", [](CanvasModel& c) { c.ValueLabelColor = 0x0000FF; }, 0x0000FF, true},
        {"black labels on a background turned black are drawn white", [](CanvasModel& c) {
             c.ValueLabelColor = 0x000000;
             c.SetBackgroundColor(0x000000);
         }, 0xFFFFFF, true},
        {"background back to white", [](CanvasModel& c) { c.SetBackgroundColor(0xFFFFFF); }, 0x000000, true},
        {"hidden", [](CanvasModel& c) { c.ShowValueLabels = false; }, 0x000000, false},
        {"a label added while hidden", [](CanvasModel& c) { c.AddValueLabel(600, 100, 7.7); }, 0x000000, false},
        {"shown again", [](CanvasModel& c) { c.ShowValueLabels = true; }, 0x000000, true},
        {"hidden and shown by the style", [](CanvasModel& c) {
             c.SetValueLabelStyle(false, 0, "Arial", 12, 0x000000);
             c.SetValueLabelStyle(true, 0, "Arial", 12, 0x000000);
         }, 0x000000, true},
        {"ten thousand labels, the oldest thousand on their own", [&](CanvasModel& c) {
             // Rotation and its centre are undone first, so that the region chosen in screen
             // pixels matches the plain view again.
             c.SetRotation(0);
             c.ClearRotationCenter();
             c.SetControlSize(400, 300);
             c.SetWorldWindow(0, 750, 1000, 0);
             c.ClearValueLabels();
             double x, y;
             c.ScreenToWorld(oldest.center().x(), oldest.center().y(), x, y);
             // A thousand labels share one spot near the middle of the region, at about pixel
             // 59,59. The other nine thousand start at x = 700, pixel 280, well clear of it, so
             // ink in the region can come from the oldest alone.
             for (int i = 0; i < 1000; ++i) c.AddValueLabel(x, y, 55.5);
             for (int i = 0; i < 9000; ++i) c.AddValueLabel(700 + (i % 30) * 5, 300 + (i / 30) * 1.5, i % 100);
         }, 0x000000, true},
        {"the ten thousand and first drops the oldest thousand", [](CanvasModel& c) {
             // One label past the limit drops a block of a thousand, not just one: 10000 - 1000 +
             // 1 leaves the 9001 checked below.
             c.AddValueLabel(800, 300, 66.6);
         }, 0x000000, true},
    };
    for (const Step& s : steps) {
        s.change(m);
        // The renderer that painted before paints first: the reference's fresh picture
        // leaves the model clean.
        const QImage shown = Render(r, m, format);
        const QImage direct = DirectLabels(m, s.ink, format);
        EXPECT_LE(MaxDifference(shown, direct), 2) << s.name;
        const bool show = m.ShowValueLabels;
        // Hiding the labels gives the bare map to measure ink against. The flag is restored
        // afterwards because later steps rely on it.
        m.ShowValueLabels = false;
        const QImage bare = FreshRender(m, format);
        m.ShowValueLabels = show;
        // Matching the reference is not enough, as labels missing from both pictures would match
        // too. Hence the separate check that ink is there, or that none at all is left.
        if (s.shown)
            EXPECT_GT(PixelsDiffering(shown, bare), 20) << s.name << ": no label ink on the map";
        else
            EXPECT_EQ(PixelsDiffering(shown, bare), 0) << s.name << ": label ink left on the map";
        // The step is found by the start of its name, so renaming it without changing this text
        // would silently skip the checks.
        if (std::string(s.name).rfind("ten thousand labels", 0) == 0) {
            ASSERT_EQ(m.GetValueLabels().size(), 10000u);
            EXPECT_GT(PixelsDiffering(shown, bare, oldest), 20) << "the oldest labels are not on the map";
        }
        if (std::string(s.name).rfind("the ten thousand and first", 0) == 0) {
            ASSERT_EQ(m.GetValueLabels().size(), 9001u);
            EXPECT_EQ(PixelsDiffering(shown, bare, oldest), 0) << "the dropped labels are still on the map";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CanvasValueLabelLayer, LabelsFollow,
                         ::testing::Values(QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                                           QImage::Format_ARGB32),
                         [](const ::testing::TestParamInfo<QImage::Format>& info) {
                             // GoogleTest builds the test names from these, so they must be unique
                             // and made of letters, digits or underscores.
                             return info.param == QImage::Format_ARGB32_Premultiplied ? std::string("Premultiplied")
                                    : info.param == QImage::Format_RGB32              ? std::string("Opaque")
                                                                                      : std::string("Straight");
                         });

TEST(CanvasValueLabelLayer, LabelsKeepTheirPlaceAmongTheOverlays) {
    // Each overlay once with and once without a crowd of red labels over it: where both
    // have ink of clearly different colours, what shows is the overlay's for those painted
    // after the labels, the labels' for those painted before.
    struct Case {
        const char* name;
        // The flag switches the overlay on or off in the same model, so two pictures can differ by
        // the overlay alone.
        std::function<void(CanvasModel&, bool)> overlay;
        bool aboveLabels;
    };
    const Case cases[] = {
        {"numbered marker", [](CanvasModel& c, bool on) {
             // This is blue in 0x00BBGGRR order, far from the red labels, so it is plain which of
             // the two shows at a pixel.
             c.EventLabelColor = 0xFF0000;
             c.EventLabelFontSize = 24;
             if (on) c.AddMarker(500, 375, 88); else c.ClearMarkers();
         }, true},
        {"depth and speed box", [](CanvasModel& c, bool on) {
             c.OverlayDepthColor = 0xFF0000;
             c.SetDepths(on ? 88.88 : 0, 0, on);
         }, true},
        {"status box", [](CanvasModel& c, bool on) {
             c.StatusLineText = on ? "E: 502500.00 N: 4501800.00 Fix: RTK" : "";
         }, true},
        {"rubber band", [](CanvasModel& c, bool on) {
             // The drawing state is set directly, without mouse events: the band runs from the
             // anchor at pixel 80,100 to the cursor at 320,200.
             c.DrawMode = 1;
             c.DrawingActive = on;
             c.AnchorPlaced = on;
             c.AnchorX = 200;
             c.AnchorY = 500;
             c.CursorX = 800;
             c.CursorY = 250;
         }, false},
        {"measuring line", [](CanvasModel& c, bool on) {
             if (on) {
                 c.StartMeasure(150, 375);
                 c.UpdateMeasure(850, 375, 700, 90);
             } else {
                 c.EndMeasure();
             }
         }, false},
    };
    for (const Case& cs : cases) {
        CanvasModel m;
        Scene(m);
        m.SetValueLabelStyle(true, 0, "Arial", 12, 0x0000FF);
        // Switched off first so that the colours and modes it sets are already in the plain
        // picture; what differs in the next one is the overlay's own ink.
        cs.overlay(m, false);
        const QImage plain = FreshRender(m);
        cs.overlay(m, true);
        const QImage overlay = FreshRender(m);
        // The labels over all the overlay's ink.
        QRect box;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixel(x, y) != overlay.pixel(x, y)) box = box.united(QRect(x, y, 1, 1));
        ASSERT_FALSE(box.isEmpty()) << cs.name;
        // A label goes every 25 pixels across and 7 down. The loops run a little past the box so
        // that the last row reaches its bottom edge and the last column ends within 12 pixels of
        // its right edge.
        for (int y = box.top(); y <= box.bottom() + 6; y += 7)
            for (int x = box.left(); x <= box.right() + 12; x += 25) {
                double wx, wy;
                // Labels are stored in world coordinates, so each chosen pixel is converted back
                // before a label is added there.
                m.ScreenToWorld(x, y, wx, wy);
                m.AddValueLabel(wx, wy, 8.8);
            }
        CanvasRenderer r;
        m.Dirty = true;
        const QImage both = Render(r, m);
        // The same renderer paints once more without the overlay, which gives the labels' ink
        // alone at the same places.
        cs.overlay(m, false);
        const QImage labels = Render(r, m);
        int overlap = 0, overlayShows = 0, labelShows = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb p = plain.pixel(x, y), o = overlay.pixel(x, y), l = labels.pixel(x, y), b = both.pixel(x, y);
                // Keeps only pixels where both the overlay and the labels changed the map and
                // their colours are at least 80 apart. With a tolerance of 2 below, no pixel can
                // then count for both.
                if (o == p || l == p || ChannelDifference(o, l) < 80) continue;
                ++overlap;
                overlayShows += ChannelDifference(b, o) <= 2;
                labelShows += ChannelDifference(b, l) <= 2;
            }
        // Without enough shared pixels the ratio would mean nothing: with none, 0 >= 0 would pass.
        ASSERT_GE(overlap, 10) << cs.name;
        // Nine tenths is enough, which leaves room for blended pixels at the edges of glyphs and
        // lines. The product is taken before the division, so 15 shared pixels need 13.
        if (cs.aboveLabels)
            EXPECT_GE(overlayShows, overlap * 9 / 10) << cs.name << " is not over the labels";
        else
            EXPECT_GE(labelShows, overlap * 9 / 10) << cs.name << " is not under the labels";
    }
}

TEST(CanvasValueLabelLayer, APainterThatMovesWhatItPaintsMovesTheLabelsWithTheMap) {
    CanvasModel m;
    Scene(m);
    // Forty labels run diagonally across the map, so a layer left behind by the shift would show
    // in many places.
    for (int i = 0; i < 40; ++i) m.AddValueLabel(50 + i * 23, 80 + i * 16, i * 1.5);
    const QImage straight = FreshRender(m);
    QImage moved(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
    moved.fill(Qt::magenta);
    QPainter p(&moved);
    p.translate(10, 5);
    CanvasRenderer r;
    // The straight picture was painted from this model just before, so it is marked dirty again
    // for the new renderer.
    m.Dirty = true;
    r.Paint(p, m);
    p.end();
    int worst = 0;
    // Pixel (x,y) of the moved picture is compared with (x-10,y-5) of the straight one, (10,5)
    // with (0,0). The first 10 columns and 5 rows have no counterpart and are left out.
    for (int y = 5; y < m.Height(); ++y)
        for (int x = 10; x < m.Width(); ++x)
            worst = std::max(worst, ChannelDifference(moved.pixel(x, y), straight.pixel(x - 10, y - 5)));
    EXPECT_LE(worst, 2);
}
