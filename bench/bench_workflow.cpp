// The surveyor's day on the map: a day's project (100,000 shapes and a track of 1,000,000
// points, one line per fix as the map timer adds them) saved within 0.5 s and opened within
// 0.6 s; and a measuring drag over that map repainted, target within 4 ms per mouse move with
// the map's picture kept (overlay only).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <clocale>
#include <memory>
#include <random>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/DrawingFile.h"
#include "navigation/MapMeasure.h"
#include "bench/OffscreenBenchMain.h"

namespace {

constexpr double E0 = 500000, N0 = 4500000;

// 100,000 shapes (soundings with their values, runlines, chart polylines, circles) and the
// day's track of 1,000,000 fixes on the three fix-class layers.
void FillDay(nvs::CanvasModel& c) {
    const int soundings = c.AddLayer("soundings"), runlines = c.AddLayer("Norvik_Runlines");
    const int chart = c.AddLayer("_dxf_chart");
    const int tracks[] = {c.AddLayer("track_fix"), c.AddLayer("track_float"), c.AddLayer("track_nofix")};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> ux(0, 5000), uy(0, 3750), depth(2, 40);
    c.ReserveShapes(1'100'000);
    for (int i = 0; i < 40000; ++i) {
        const double x = E0 + ux(rng), y = N0 + uy(rng);
        c.AddPoint(x, y, soundings);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.2f", depth(rng));
        c.AddText(soundings, buf, x, y, 0);
    }
    for (int i = 0; i < 10000; ++i) {
        const double y = N0 + (i % 500) * 7.5, x = E0 + (i / 500) * 250.0;
        c.AddLine(x, y, x + 250, y, runlines);
    }
    for (int i = 0; i < 8000; ++i) {
        std::vector<nvs::TNPoint2> v;
        double x = E0 + ux(rng), y = N0 + uy(rng);
        for (int k = 0; k < 20; ++k) {
            v.push_back({x, y});
            x += 3;
            y += (k % 2) ? 2 : -2;
        }
        c.AddPolyline(v, chart, 0);
    }
    for (int i = 0; i < 2000; ++i) c.AddCircle(E0 + ux(rng), N0 + uy(rng), 5, chart);
    // The track: lawnmower lines 7.5 m apart, 2.5 m per fix, mostly fixed.
    double x = E0, y = N0 - 100;
    int row = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        double nx = x + ((row % 2) ? -2.5 : 2.5), ny = y;
        if (nx > E0 + 5000 || nx < E0) {
            nx = x;
            ny = y + 7.5;
            ++row;
        }
        const int layer = tracks[(i % 50 == 0) ? 1 : (i % 97 == 0) ? 2 : 0];
        c.AddLine(x, y, nx, ny, layer);
        x = nx;
        y = ny;
    }
}

std::string BenchFile(const char* name) {
    const QString dir = QDir::tempPath() + "/nvs-bench-workflow";
    QDir().mkpath(dir);
    return (dir + "/" + name).toStdString();
}

void BM_SaveDayProject(benchmark::State& state) {
    nvs::CanvasModel c;
    FillDay(c);
    if (c.ShapeCount() != 1'100'000) state.SkipWithError("the day's map is not the one the figure is for");
    const std::string path = BenchFile("day-save.nvpx");
    for (auto _ : state)
        if (!nvs::DrawingFile::SaveDrawing(c, path, false)) state.SkipWithError("save failed");
    state.counters["shapes"] = c.ShapeCount();
}
BENCHMARK(BM_SaveDayProject)->Unit(benchmark::kMillisecond);

void BM_LoadDayProject(benchmark::State& state) {
    const std::string path = BenchFile("day-load.nvpx");
    {
        nvs::CanvasModel c;
        FillDay(c);
        if (!nvs::DrawingFile::SaveDrawing(c, path, false)) state.SkipWithError("save failed");
    }
    int shapes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<nvs::CanvasModel>();
        state.ResumeTiming();
        if (!nvs::DrawingFile::LoadDrawing(*c, path, false)) state.SkipWithError("load failed");
        shapes = c->ShapeCount();
        if (shapes != 1'100'000) state.SkipWithError("the project did not open whole");
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["shapes"] = shapes;
}
BENCHMARK(BM_LoadDayProject)->Unit(benchmark::kMillisecond);

// One mouse move of a measuring drag: the figures as the main window computes them, the
// measuring overlay updated, the map painted on a 1920 x 1080 screen.
void BM_MeasureDragRepaint(benchmark::State& state) {
    static nvs::CanvasModel c;
    static nvs::CanvasRenderer renderer;
    static bool filled = false;
    if (!filled) {
        c.SetControlSize(1920, 1080);
        FillDay(c);
        c.ZoomExtents();
        c.SetDepths(12.34, 0, true);
        c.SetSpeed(4.5, true);
        c.FixQuality = 4;
        c.StatusLineText = "RTK Fix | Spd: 4.5 kn | SV: 14 | Ant: 1.20 m | Tide: 0.00 m";
        renderer.UpdatePicture(c);
        filled = true;
    }
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const double ox = E0 + 1000, oy = N0 + 1000;
    c.StartMeasure(ox, oy);
    const int before = renderer.RebuildCount();
    double x = ox;
    for (auto _ : state) {
        x += 0.7;
        const nvs::MeasureFigures m = nvs::MeasureBetween(ox, oy, x, oy + 300);
        c.UpdateMeasure(x, oy + 300, m.distance, m.bearing);
        QPainter p(&screen);
        renderer.Paint(p, c);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    c.EndMeasure();
    state.counters["rebuilds"] = renderer.RebuildCount() - before;
}
BENCHMARK(BM_MeasureDragRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return nvs::bench::RunOffscreenBenchmarks(argc, argv); }
