// A picture of a small part of a big map is drawn from the shapes the spatial index finds in
// the view instead of a walk over every shape. Both must give the same picture, pixel for
// pixel: thinned points, suppressed duplicate lines, texts reaching into the view from an
// anchor outside it, lines spanning the view, hidden layers, rotation, and a map changed after
// the index was built.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NText.h"

using namespace nvs;

namespace {

struct View {
    const char* name;
    double left, top, right, bottom;
    double rotation;
    bool index;  // whether the view is small enough for the index
    bool empty;  // nothing of the map in it
};

// A varied survey map of some 20,000 shapes over 2,000 x 1,000 m.
struct VariedMap {
    CanvasModel map;
    int track = -1, soundings = -1, texts = -1, hidden = -1, chart = -1;
    std::vector<int> textNumbers, lineNumbers;

    VariedMap() {
        map.SetControlSize(640, 400);
        map.SetBackgroundColor(0xFFFFFF);
        track = map.AddLayer("track");
        map.SetLayerColor(track, 0x00A000);
        soundings = map.AddLayer("soundings");
        map.SetLayerColor(soundings, 0xFF0000);
        texts = map.AddLayer("labels");
        map.SetLayerColor(texts, 0x0000C0);
        hidden = map.AddLayer("hidden");
        map.SetLayerColor(hidden, 0x000000);
        chart = map.AddLayer("chart");
        map.SetLayerColor(chart, 0x808000);
        // A lawnmower track, 2 m per fix, lines 6 m apart; every line is run twice, so the
        // second run repeats pixels the first one drew.
        double x = 0, y = 0;
        for (int i = 0; i < 12000; ++i) {
            const int row = static_cast<int>(y / 6.0);
            const double dir = (row % 2) ? -1 : 1;
            double nx = x + dir * 2.0, ny = y;
            if (nx > 2000 || nx < 0) {
                nx = x;
                ny = y + 6.0;
                if (ny > 1000) ny = 0;
            }
            lineNumbers.push_back(map.AddLine(x, y, nx + (i % 7) * 0.01, ny, track));
            x = nx;
            y = ny;
        }
        // Soundings as points, clustered so that thinning drops many of them.
        for (int i = 0; i < 4000; ++i) {
            const double px = 5 + (i * 37 % 1990) + (i % 3) * 0.2;
            const double py = 5 + (i * 53 % 990) + (i % 5) * 0.15;
            map.AddPoint(px, py, soundings);
        }
        // Texts of many lengths and sizes, anchored everywhere.
        for (int i = 0; i < 1500; ++i) {
            const double tx = (i * 131 % 2100) - 50.0, ty = (i * 71 % 1060) - 30.0;
            const int n = map.AddText(texts, std::string(1 + i % 23, static_cast<char>('A' + i % 26)), tx, ty, 0);
            auto* t = dynamic_cast<TNText*>(map.ShapeById(n));
            t->SetFontSize(2 + (i % 9) * 1.5);
            t->UpdateBounds();
            map.ShapeChanged(n);
            textNumbers.push_back(n);
        }
        // Runlines across the whole survey, a chart polyline, circles, rectangles, ellipses
        // (one long and thin: its hit band reaches far, so the index lists it everywhere).
        for (int i = 0; i < 200; ++i) map.AddPolyline({{i * 10.0, -20.0}, {i * 10.0 + 3, 1020.0}}, chart, 0);
        map.AddPolyline({{-10, 500}, {500, 510}, {1000, 490}, {1500, 505}, {2010, 500}}, chart, 0);
        for (int i = 0; i < 300; ++i) map.AddCircle(i * 6.7, (i * 29) % 1000, 1 + i % 20, chart);
        for (int i = 0; i < 200; ++i) map.AddRectangle(i * 10.0, (i * 41) % 1000, i * 10.0 + 8, (i * 41) % 1000 + 3, chart);
        map.AddEllipse(100, 401, 1900, 399, chart);
        // A hidden layer over everything.
        for (int i = 0; i < 2000; ++i) map.AddLine(i, 0, i + 1, 1000, hidden);
        map.SetLayerVisible(hidden, false);
    }
};

QImage Picture(CanvasModel& m, CanvasRenderer& r) {
    m.Dirty = true;
    r.UpdatePicture(m);
    return r.Picture().copy();
}

// The first pixel that differs, for the failure message.
std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "at %d,%d: %08X against %08X", x, y, a.pixel(x, y), b.pixel(x, y));
                return buf;
            }
    return "none";
}

void ExpectSamePictures(VariedMap& v, CanvasRenderer& indexed, CanvasRenderer& walked, const View& view,
                        const std::string& when) {
    CanvasModel& m = v.map;
    m.SetWorldWindow(view.left, view.top, view.right, view.bottom);
    m.SetRotation(view.rotation);
    if (view.rotation != 0)
        m.SetRotationCenter((view.left + view.right) / 2, (view.top + view.bottom) / 2);
    else
        m.ClearRotationCenter();
    const QImage a = Picture(m, indexed);
    const int drawnA = indexed.LastDrawCount();
    const QImage b = Picture(m, walked);
    const int drawnB = walked.LastDrawCount();
    EXPECT_EQ(indexed.LastRebuildUsedIndex(), view.index) << view.name << when;
    EXPECT_FALSE(walked.LastRebuildUsedIndex()) << view.name << when;
    if (!view.empty) EXPECT_GT(drawnB, 200) << view.name << when;
    EXPECT_EQ(drawnA, drawnB) << view.name << when;
    EXPECT_TRUE(a == b) << view.name << when << ": first difference " << FirstDifference(a, b);
}

const View kViews[] = {
    // 0.5 m to the pixel inside the survey.
    {"zoomed in", 700, 600, 1020, 400, 0, true},
    {"zoomed in, rotated", 700, 600, 1020, 400, 17.5, true},
    {"zoomed in, rotated the other way", 1230.25, 333.5, 1550.25, 133.5, -141.0, true},
    // Texts anchored left of and below the view reach into it; the view's edge cuts them.
    {"at the survey's corner", -40, 120, 280, -80, 0, true},
    {"at the survey's corner, rotated", -40, 120, 280, -80, 33, true},
    {"beyond the survey", 3000, 3200, 3320, 3000, 0, true, true},
    // The whole survey: the walk.
    {"zoomed out", -100, 1100, 2100, -100, 0, false},
    {"zoomed out, rotated", -100, 1100, 2100, -100, 45, false},
};

TEST(CanvasRenderIndex, SamePictureAsTheWalkOverEveryShape) {
    VariedMap v;
    ASSERT_GT(v.map.ShapeCount(), 20000);
    CanvasRenderer indexed, walked;
    walked.SetWalkAll(true);
    for (const View& view : kViews) ExpectSamePictures(v, indexed, walked, view, "");
}

TEST(CanvasRenderIndex, SamePictureAfterTheMapChangesUnderABuiltIndex) {
    VariedMap v;
    CanvasRenderer indexed, walked;
    walked.SetWalkAll(true);
    // Builds the index.
    ExpectSamePictures(v, indexed, walked, kViews[0], ", first");
    CanvasModel& m = v.map;
    // The track grows into the view, texts move into it and grow, shapes change order,
    // layers and visibility, some go.
    for (int i = 0; i < 3000; ++i) m.AddLine(700 + i * 0.1, 420 + i * 0.05, 700 + i * 0.1 + 0.1, 420 + i * 0.05, v.track);
    for (size_t i = 0; i < v.textNumbers.size(); i += 10) {
        auto* t = dynamic_cast<TNText*>(m.ShapeById(v.textNumbers[i]));
        t->X = 640 + (i % 40) * 2.0;
        t->Y = 410 + (i % 17) * 10.0;
        t->SetText("A much longer label than before " + std::to_string(i));
        t->SetFontSize(6);
        t->UpdateBounds();
        m.ShapeChanged(v.textNumbers[i]);
    }
    for (size_t i = 0; i < v.lineNumbers.size(); i += 97) m.BringToFront(v.lineNumbers[i]);
    for (size_t i = 50; i < v.lineNumbers.size(); i += 89) m.SendToBack(v.lineNumbers[i]);
    for (size_t i = 20; i < v.lineNumbers.size(); i += 53) m.SetShapeLayer(v.lineNumbers[i], v.chart);
    for (size_t i = 30; i < v.lineNumbers.size(); i += 61) m.DeleteShape(v.lineNumbers[i]);
    m.SetLayerVisible(v.texts, false);
    ExpectSamePictures(v, indexed, walked, kViews[1], ", labels hidden");
    m.SetLayerVisible(v.texts, true);
    m.SetLayerVisible(v.hidden, true);
    for (const View& view : kViews) ExpectSamePictures(v, indexed, walked, view, ", after the changes");
}

TEST(CanvasRenderIndex, AHugeTextMakesEveryPictureWalk) {
    VariedMap v;
    CanvasRenderer indexed, walked;
    walked.SetWalkAll(true);
    ExpectSamePictures(v, indexed, walked, kViews[0], ", before");
    // A text whose box is not finite can be found around no anchor.
    const int n = v.map.AddText(v.texts, "HUGE", 5000, 5000, 0);
    auto* t = dynamic_cast<TNText*>(v.map.ShapeById(n));
    t->SetFontSize(std::numeric_limits<double>::infinity());
    t->UpdateBounds();
    v.map.ShapeChanged(n);
    View view = kViews[0];
    view.index = false;
    ExpectSamePictures(v, indexed, walked, view, ", with the huge text");
}

}  // namespace
