// On a busy machine the picture's helper threads may get no processor for a long while. A
// repaint of the window then draws no more than its share of a new picture on the GUI thread
// and shows the last whole picture meanwhile (moved with the view); the repaints that follow
// finish it. What they finish is the picture a repaint draws whole, also when shapes were
// appended, the view moved, shapes were recoloured or deleted between two repaints.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <functional>
#include <string>

#include "canvas/BandWorkers.h"
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "MixedScene.h"
#include "support/HeldHelpers.h"

using namespace nvs;

namespace {

QImage Screen(const CanvasModel& m) {
    QImage screen(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);
    return screen;
}

// One repaint of the window, the GUI thread's share spent before it starts (one band then).
QImage PaintSlice(CanvasRenderer& r, CanvasModel& m) {
    QImage screen = Screen(m);
    QPainter p(&screen);
    r.Paint(p, m, std::chrono::nanoseconds(0));
    p.end();
    return screen;
}

// The window repainted whole, by a renderer of its own.
QImage PaintWhole(CanvasModel& m) {
    CanvasRenderer r;
    m.Redraw();
    QImage screen = Screen(m);
    QPainter p(&screen);
    r.Paint(p, m);
    p.end();
    return screen;
}

int Differ(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

struct Sliced {
    test::HeldHelpers held;
    BandWorkers workers{3, [this] { held.Pass(); }};
    CanvasRenderer renderer;
    Sliced() { renderer.SetWorkers(&workers); }
    ~Sliced() { held.LetGo(); }
};

int Bands(const CanvasModel& m) { return (m.Height() + CanvasRenderer::BandRows - 1) / CanvasRenderer::BandRows; }

TEST(CanvasPictureSlices, HelpersGettingNoProcessorLeaveTheGuiThreadOneShareAPaint) {
    Sliced s;
    CanvasModel m, same;
    test::BuildMixedScene(m, true);
    test::BuildMixedScene(same, true);
    ASSERT_GE(Bands(m), 4);
    m.Redraw();
    // Each repaint draws one band (its share is spent before it starts) and no more, the
    // helpers never coming: as many repaints as bands.
    int paints = 0;
    QImage screen;
    do {
        screen = PaintSlice(s.renderer, m);
        ++paints;
    } while (s.renderer.PictureUnfinished() && paints < 1000);
    EXPECT_EQ(paints, Bands(m));
    EXPECT_TRUE(s.renderer.LastRebuildOnThreads());
    const QImage whole = PaintWhole(same);
    EXPECT_EQ(Differ(screen, whole), 0);

    // The view moves by whole pixels: until the new picture is done the last one is shown
    // where its ground now is. Compared away from the overlays (scale bar, grid labels).
    const double f = (m.ViewRight - m.ViewLeft) / m.Width();
    const int dx = 37, dy = -21;
    m.SetWorldWindow(m.ViewLeft - dx * f, m.ViewTop + dy * f, m.ViewRight - dx * f, m.ViewBottom + dy * f);
    same.SetWorldWindow(m.ViewLeft, m.ViewTop, m.ViewRight, m.ViewBottom);
    const QImage moving = PaintSlice(s.renderer, m);
    EXPECT_TRUE(s.renderer.PictureUnfinished());
    int differ = 0;
    for (int y = 60; y < 380; ++y)
        for (int x = 80; x < 560; ++x) differ += moving.pixel(x, y) != whole.pixel(x - dx, y - dy);
    EXPECT_EQ(differ, 0);
    QImage moved;
    paints = 1;
    do {
        moved = PaintSlice(s.renderer, m);
        ++paints;
    } while (s.renderer.PictureUnfinished() && paints < 1000);
    EXPECT_EQ(paints, Bands(m));
    EXPECT_EQ(Differ(moved, PaintWhole(same)), 0);
}

struct Change {
    const char* name;
    std::function<void(CanvasModel&)> make;
};

TEST(CanvasPictureSlices, WhatChangesBetweenTwoSharesComesOutAsInAWholePicture) {
    const Change changes[] = {
        {"appended", [](CanvasModel& m) {
             const int layer = m.FindLayer("thick");
             for (int i = 0; i < 40; ++i) m.AddLine(100 + i * 10, 100, 200 + i * 10, 600, layer);
         }},
        {"moved", [](CanvasModel& m) {
             m.SetWorldWindow(m.ViewLeft + 55, m.ViewTop - 20, m.ViewRight + 55, m.ViewBottom - 20);
         }},
        {"recoloured", [](CanvasModel& m) { m.SetLayerColor(m.FindLayer("track"), 0x00C0C0); }},
        {"deleted", [](CanvasModel& m) { m.DeleteLayerShapesByName("track"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Sliced s;
        CanvasModel m, same;
        test::BuildMixedScene(m, true);
        test::BuildMixedScene(same, true);
        m.Redraw();
        PaintSlice(s.renderer, m);
        PaintSlice(s.renderer, m);
        ASSERT_TRUE(s.renderer.PictureUnfinished());
        c.make(m);
        c.make(same);
        QImage screen;
        int paints = 0;
        do {
            screen = PaintSlice(s.renderer, m);
            ++paints;
        } while (s.renderer.PictureUnfinished() && paints < 1000);
        EXPECT_LE(paints, Bands(m));
        // A repaint with nothing new changes nothing.
        const int rebuilds = s.renderer.RebuildCount();
        EXPECT_EQ(Differ(PaintSlice(s.renderer, m), screen), 0);
        EXPECT_EQ(s.renderer.RebuildCount(), rebuilds);
        EXPECT_EQ(Differ(screen, PaintWhole(same)), 0);
    }
}

}  // namespace
