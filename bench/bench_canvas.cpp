// Map canvas speed with a big survey's worth of data: 100,000 shapes (soundings with their
// value texts, runlines, imported polylines and circles) and a track of 1,000,000 points
// (one line per fix, as the map timer adds them) on a 1920 x 1080 canvas zoomed to the
// extents. Targets: overlay-only repaint <= 1.5 ms with 2,000 value labels on the map, full
// rebuild <= 150 ms, hit test <= 1 ms, adding a track point <= 2 us amortised.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <clocale>
#include <memory>
#include <random>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "bench/OffscreenBenchMain.h"

using namespace nvs;

namespace {

constexpr double E0 = 500000, N0 = 4500000;

struct Survey {
    CanvasModel canvas;
    CanvasRenderer renderer;
    int track = 0, boat = 0;
    double trackX = E0, trackY = N0 - 100;

    Survey() {
        canvas.SetControlSize(1920, 1080);
        const int soundings = canvas.AddLayer("soundings");
        const int lines = canvas.AddLayer("Norvik_Runlines");
        const int dxf = canvas.AddLayer("_dxf_chart");
        track = canvas.AddLayer("track_fix");
        boat = canvas.AddLayer("~~Norvik Vessel");
        canvas.SetLayerColor(track, 0x00FF00);
        canvas.SetLayerColor(soundings, 0x800000);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> ux(0, 5000), uy(0, 3750), depth(2, 40);
        // 100,000 shapes: 40,000 sounding points with 40,000 value texts, 10,000 runlines,
        // 8,000 chart polylines of 20 vertices, 2,000 circles.
        for (int i = 0; i < 40000; ++i) {
            const double x = E0 + ux(rng), y = N0 + uy(rng);
            canvas.AddPoint(x, y, soundings);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", depth(rng));
            canvas.AddText(soundings, buf, x, y, 0);
        }
        for (int i = 0; i < 10000; ++i) {
            const double y = N0 + (i % 500) * 7.5, x = E0 + (i / 500) * 250.0;
            canvas.AddLine(x, y, x + 250, y, lines);
        }
        for (int i = 0; i < 8000; ++i) {
            std::vector<TNPoint2> v;
            double x = E0 + ux(rng), y = N0 + uy(rng);
            for (int k = 0; k < 20; ++k) {
                v.push_back({x, y});
                x += 3;
                y += (k % 2) ? 2 : -2;
            }
            canvas.AddPolyline(v, dxf, 0);
        }
        for (int i = 0; i < 2000; ++i) canvas.AddCircle(E0 + ux(rng), N0 + uy(rng), 5, dxf);
        // The track: a lawnmower survey, 2.5 m per fix.
        for (int i = 0; i < 1000000; ++i) AddFix();
        canvas.ZoomExtents();
        // The boat and the overlays the map timer keeps up to date.
        DrawBoat(E0 + 2500, N0 + 1800);
        for (int i = 0; i < 2000; ++i) canvas.AddValueLabel(E0 + ux(rng), N0 + uy(rng), depth(rng));
        canvas.SetDepths(12.34, 23.45, true);
        canvas.SetSpeed(4.5, true);
        canvas.FixQuality = 4;
        canvas.StatusLineText = "E: 502500.00 N: 4501800.00 Fix: RTK THdg: 087.5";
        renderer.UpdatePicture(canvas);
    }

    void AddFix() {
        const int row = static_cast<int>((trackY - (N0 - 100)) / 7.5);
        const double dir = (row % 2) ? -1 : 1;
        double nx = trackX + dir * 2.5, ny = trackY;
        if (nx > E0 + 5000 || nx < E0) {
            nx = trackX;
            ny = trackY + 7.5;
        }
        // What the map timer does per fix: restyle the layer, add a segment.
        canvas.SetLayerColor(track, 0x00FF00);
        canvas.SetLayerPenWidth(track, 1);
        canvas.AddLine(trackX, trackY, nx, ny, track);
        trackX = nx;
        trackY = ny;
    }

    void DrawBoat(double x, double y) {
        canvas.DeleteLayerShapes(boat);
        canvas.SetLayerColor(boat, 0x0000FF);
        canvas.AddLine(x, y, x, y + 20, boat);
        canvas.AddLine(x, y, x + 8, y - 8, boat);
        canvas.AddLine(x, y, x - 8, y - 8, boat);
        canvas.AddCircle(x, y, 5, boat);
        canvas.AddCircle(x, y, 10, boat);
    }
};

Survey& TheSurvey() { return nvs::bench::SharedUntilExit<Survey>(); }

void BM_OverlayOnlyRepaint(benchmark::State& state) {
    Survey& s = TheSurvey();
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    double x = E0 + 2500;
    // The picture is built before the ticks; a tick that rebuilds it fails the premise.
    s.renderer.UpdatePicture(s.canvas);
    const int before = s.renderer.RebuildCount();
    for (auto _ : state) {
        // One navigation tick: the boat moves, the status line and depth change.
        x += 0.5;
        s.DrawBoat(x, N0 + 1800);
        s.canvas.SetDepths(12.34 + x * 1e-6, 23.45, true);
        QPainter p(&screen);
        s.renderer.Paint(p, s.canvas);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    const int rebuilds = s.renderer.RebuildCount() - before;
    state.counters["rebuilds"] = rebuilds;
    state.counters["labels"] = static_cast<double>(s.canvas.GetValueLabels().size());
    if (rebuilds != 0) state.SkipWithError("a repaint of the overlays rebuilt the picture");
    if (!s.canvas.ShowValueLabels || s.canvas.GetValueLabels().size() < 1900)
        state.SkipWithError("the value labels are not on the map");
}
BENCHMARK(BM_OverlayOnlyRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FullRebuild(benchmark::State& state) {
    Survey& s = TheSurvey();
    for (auto _ : state) {
        s.canvas.Redraw();
        s.renderer.UpdatePicture(s.canvas);
    }
    state.counters["drawn"] = s.renderer.LastDrawCount();
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FullRebuildZoomedIn(benchmark::State& state) {
    Survey& s = TheSurvey();
    const double l = s.canvas.ViewLeft, r = s.canvas.ViewRight, t = s.canvas.ViewTop, b = s.canvas.ViewBottom;
    s.canvas.SetWorldWindow(E0 + 2000, N0 + 1900, E0 + 2400, N0 + 1675);
    for (auto _ : state) {
        s.canvas.Redraw();
        s.renderer.UpdatePicture(s.canvas);
    }
    state.counters["drawn"] = s.renderer.LastDrawCount();
    s.canvas.SetWorldWindow(l, t, r, b);
    s.renderer.UpdatePicture(s.canvas);
}
BENCHMARK(BM_FullRebuildZoomedIn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_HitTest(benchmark::State& state) {
    Survey& s = TheSurvey();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> ux(0, 5000), uy(0, 3750);
    s.canvas.HitTestAt(E0, N0);  // builds the index once
    long hits = 0;
    for (auto _ : state) {
        hits += s.canvas.HitTestAt(E0 + ux(rng), N0 + uy(rng)) > 0;
    }
    state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_TrackPointAdd(benchmark::State& state) {
    Survey& s = TheSurvey();
    s.renderer.UpdatePicture(s.canvas);
    const int before = s.renderer.RebuildCount();
    // The map repaints while the track grows, and every repaint folds the segments added
    // since into the picture without a rebuild. The folding is not timed: it is the
    // repaint's work, not the fix's.
    int added = 0;
    for (auto _ : state) {
        s.AddFix();
        if (++added % 1000 == 0) {
            state.PauseTiming();
            s.renderer.UpdatePicture(s.canvas);
            state.ResumeTiming();
        }
    }
    s.renderer.UpdatePicture(s.canvas);
    const int rebuilds = s.renderer.RebuildCount() - before;
    state.counters["rebuilds"] = rebuilds;
    if (rebuilds != 0) state.SkipWithError("adding track points rebuilt the picture");
}
BENCHMARK(BM_TrackPointAdd)->Unit(benchmark::kMicrosecond)->Iterations(100000);

// A repaint after the value labels' colour changed: every label is drawn again (as after a
// view change, which rebuilds the picture too).
void BM_LabelRestyleRepaint(benchmark::State& state) {
    Survey& s = TheSurvey();
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    s.renderer.UpdatePicture(s.canvas);
    const int before = s.renderer.RebuildCount();
    int n = 0;
    for (auto _ : state) {
        s.canvas.ValueLabelColor = (++n % 2) ? 0x800000 : 0x000000;
        QPainter p(&screen);
        s.renderer.Paint(p, s.canvas);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    s.canvas.ValueLabelColor = 0x000000;
    if (s.renderer.RebuildCount() != before) state.SkipWithError("a change of label colour rebuilt the picture");
}
BENCHMARK(BM_LabelRestyleRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One navigation tick of a survey: the boat moves and a new depth label is put down where it
// is, as the map timer does, then the map is repainted.
void BM_LabelAddedRepaint(benchmark::State& state) {
    Survey& s = TheSurvey();
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    s.renderer.UpdatePicture(s.canvas);
    const int before = s.renderer.RebuildCount();
    double x = E0 + 100, y = N0 + 3000;
    for (auto _ : state) {
        x += 12;
        if (x > E0 + 4900) {
            x = E0 + 100;
            y -= 12;
        }
        s.DrawBoat(x, y);
        s.canvas.AddValueLabel(x, y, 10 + (x - E0) * 1e-3);
        QPainter p(&screen);
        s.renderer.Paint(p, s.canvas);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["labels"] = static_cast<double>(s.canvas.GetValueLabels().size());
    if (s.renderer.RebuildCount() != before) state.SkipWithError("a new label rebuilt the picture");
}
BENCHMARK(BM_LabelAddedRepaint)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) { return nvs::bench::RunOffscreenBenchmarks(argc, argv); }
