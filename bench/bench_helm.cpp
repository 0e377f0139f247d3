// Runlines and the helmsman view with a big survey's worth of data.
// Targets: generating 1,000 runlines (the runline window's own generation onto a main map
// that holds a 1,000,000-point track) <= 50 ms; one helmsman repaint at 1920 x 1080, head-up,
// with 1,000 runlines and their corridor, three vessels and a 1,000,000-point track <= 8 ms:
// the 200 ms tick's drawing (corridor unchanged, vessels, follow, rotation) and the paint,
// at the helmsman's zoom of 0.25 m to the pixel.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <clocale>
#include <memory>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "foundation/SharedGlobals.h"
#include "navigation/HelmDrawing.h"
#include "tools/NavigationHooks.h"
#include "tools/TfRunline1.h"
#include "bench/OffscreenBenchMain.h"

using namespace nvs;

namespace {

constexpr double E0 = 500000, N0 = 4500000;

// A lawnmower survey track, 2.5 m per fix, lines 7.5 m apart, 5 km wide.
void AddTrack(CanvasModel& map, int layer, int points) {
    double x = E0, y = N0;
    for (int i = 0; i < points; ++i) {
        const int row = static_cast<int>((y - N0) / 7.5);
        const double dir = (row % 2) ? -1 : 1;
        double nx = x + dir * 2.5, ny = y;
        if (nx > E0 + 5000 || nx < E0) {
            nx = x;
            ny = y + 7.5;
        }
        map.AddLine(x, y, nx, ny, layer);
        x = nx;
        y = ny;
    }
}

void BM_GenerateThousandRunlines(benchmark::State& state) {
    CanvasModel map;
    map.SetControlSize(1920, 1080);
    const int track = map.AddLayer("track_fix");
    AddTrack(map, track, 1000000);
    NavigationHooks::MainMap = [&map]() -> CanvasModel* { return &map; };
    TfRunline1 window;
    window.FormCreate();
    window.eSpacing->setText(QStringLiteral("10"));
    window.eLength->setText(QStringLiteral("200"));
    // 9,990 m of route at 10 m: 1,000 cross lines.
    window.SetRoute({{E0, N0 + 2000}, {E0 + 9990, N0 + 2000}});
    const int layer = map.FindLayer("Norvik_Runlines");
    for (auto _ : state) window.GenerateRunlines();
    state.counters["runlines"] = map.Shapes().LayerCount(layer) - 1;
    NavigationHooks::MainMap = nullptr;
}
BENCHMARK(BM_GenerateThousandRunlines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

struct HelmScene {
    CanvasModel map;
    CanvasRenderer renderer;
    HelmMap helm;
    std::vector<VertexList> runlines;
    HelmVesselsInput vessels;
    HelmCorridorInput corridor;
    double x = E0 + 2500, y = N0 + 1000, heading = 0;

    HelmScene() {
        map.SetControlSize(1920, 1080);
        // The helmsman's zoom: 0.25 m to the pixel, 480 m across, the boat in the middle.
        map.SetWorldWindow(E0 + 2260, N0 + 1135, E0 + 2740, N0 + 865);
        const int track = map.AddLayer("track_fix");
        map.SetLayerColor(track, 0x00FF00);
        AddTrack(map, track, 1000000);
        // 1,000 runlines, as the copy of the main map's selection brings them, 5 m apart.
        const int copied = map.AddLayer("Norvik_Runlines");
        for (int i = 0; i < 1000; ++i) {
            const double rx = E0 + i * 5.0;
            runlines.push_back({{rx, N0}, {rx, N0 + 3750}});
            map.AddPolyline(runlines.back(), copied, 0);
        }
        corridor.runlines = &runlines;
        corridor.halfWidth = 10;
        corridor.hasFix = true;
        vessels.hasFix = true;
        vessels.runlines = &runlines;
        vessels.color = 0x0000FF;
        vessels.width = 3;
        vessels.mainArrows = true;
        vessels.main = {{x, y}, heading, 100, 10, {10, 10, 2}};
        vessels.extras = {{{{E0 + 2600, N0 + 1100}, 45, 50, 5, {5, 5, 2}}, 0x00FF00, false},
                          {{{E0 + 2400, N0 + 900}, 270, 50, 5, {5, 5, 2}}, 0xFF0000, false}};
        map.SetSpeed(4.5, true);
        Tick();
        QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&screen);
        renderer.Paint(p, map);
    }
    void Tick() {
        corridor.fixX = x;
        corridor.fixY = y;
        corridor.headingDegrees = heading;
        vessels.main.centre = {x, y};
        vessels.main.headingDegrees = heading;
        helm.DrawCorridor(map, corridor);
        helm.DrawVessels(map, vessels);
        map.Invalidate();
    }
};

HelmScene& Scene() { return nvs::bench::SharedUntilExit<HelmScene>(); }

// The boat holds its course: the tick and the repaint of an unchanged picture.
void BM_HelmRepaintSteady(benchmark::State& state) {
    HelmScene& s = Scene();
    s.heading = 12.5;
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const int before = s.renderer.RebuildCount();
    for (auto _ : state) {
        s.Tick();
        QPainter p(&screen);
        s.renderer.Paint(p, s.map);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["rebuilds"] = s.renderer.RebuildCount() - before;
    state.counters["corridor_builds"] = s.helm.CorridorBuilds();
}
BENCHMARK(BM_HelmRepaintSteady)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Under way: every tick the boat moves and turns a little, so the followed, head-up view
// moves and the picture is drawn again.
void BM_HelmRepaintUnderWay(benchmark::State& state) {
    HelmScene& s = Scene();
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const int before = s.renderer.RebuildCount();
    for (auto _ : state) {
        s.y += 0.4;
        s.heading = s.heading > 20 ? 5 : s.heading + 0.1;
        s.Tick();
        QPainter p(&screen);
        s.renderer.Paint(p, s.map);
        p.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["rebuilds"] = s.renderer.RebuildCount() - before;
    state.counters["drawn"] = s.renderer.LastDrawCount();
    state.counters["corridor_builds"] = s.helm.CorridorBuilds();
    // 1 when the rebuild drew from the shapes the spatial index found in the view.
    state.counters["indexed"] = s.renderer.LastRebuildUsedIndex() ? 1 : 0;
    state.counters["vessel_shapes"] = s.map.Shapes().LayerCount(s.map.FindLayer("~~Norvik Vessel"));
}
BENCHMARK(BM_HelmRepaintUnderWay)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return nvs::bench::RunOffscreenBenchmarks(argc, argv); }
