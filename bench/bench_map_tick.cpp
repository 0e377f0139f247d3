// The main window's map tick as the surveyor sees it, on a big survey: 100,000 shapes
// (soundings with their value texts, runlines, chart polylines, circles) and a track of
// 1,000,000 points on a 1920 x 1080 map. Each iteration feeds one GGA line, runs the map
// timer's tick (status line, projection, following, boat, track, labels, overlays) and paints
// the map widget. Targets: a tick that moves the boat and extends the track <= 4 ms with
// the overlay only (no rebuild of the picture); a tick with a full rebuild <= 150 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "navigation/PositionPipeline.h"
#include "navigation/TFNav.h"
#include "bench/OffscreenBenchMain.h"

using namespace nvs;

namespace {

std::string Checksummed(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

// The boat going round a circle of about 220 m radius in steps of about 25 m, so every fix
// adds a track segment (track distance 20 m) and the boat stays well inside the view.
std::vector<std::string> CircleLines(int count) {
    std::vector<std::string> out;
    const double lat0 = 41.2, lon0 = 28.25;
    const double rLat = 220.0 / 111132.0, rLon = 220.0 / (111320.0 * std::cos(lat0 * M_PI / 180));
    for (int i = 0; i < count; ++i) {
        const double a = i * (25.0 / 220.0);
        const double lat = lat0 + rLat * std::sin(a), lon = lon0 + rLon * std::cos(a);
        const double latMin = (lat - std::floor(lat)) * 60, lonMin = (lon - std::floor(lon)) * 60;
        char body[200];
        std::snprintf(body, sizeof body, "GNGGA,%02d%02d%02d.00,%02d%09.6f,N,%03d%09.6f,E,4,14,0.7,31.250,M,36.800,M,1.0,0001",
                      10 + i / 3600 % 10, i / 60 % 60, i % 60, static_cast<int>(lat), latMin, static_cast<int>(lon), lonMin);
        out.push_back(Checksummed(body));
    }
    return out;
}

struct MainWindowSurvey {
    TFNav window;
    QImage screen{1920, 1080, QImage::Format_RGB32};
    std::vector<std::string> lines = CircleLines(4096);
    size_t next = 0;
    PipelineSettings settings;
    LineResult out;

    MainWindowSurvey() {
        FNav = &window;
        window.FormCreate();
        window.EnsureCanvasLayers();
        window.ReadRealtimeInputs();
        window.Position.Projector().Setup(window.Inputs().geodetic);
        window.MainTracklining = true;
        window.FollowVessel = true;
        TNorvikCanvas& map = *window.fcad;
        map.resize(1920, 1080);
        map.SetControlSize(1920, 1080);
        // Where the boat is on the grid: the survey lies around it.
        window.Position.HandleLine(lines[next++], settings, out);
        const auto grid = window.Position.CurrentGrid();
        const double e0 = grid ? grid->easting - 2500 : 500000, n0 = grid ? grid->northing - 1400 : 4500000;

        const int soundings = map.AddLayer("soundings");
        const int runlines = map.AddLayer("Norvik_Runlines");
        const int chart = map.AddLayer("_dxf_chart");
        const int track = map.FindLayer("track_fix");
        map.SetLayerColor(soundings, 0x800000);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> ux(0, 5000), uy(0, 2800), depth(2, 40);
        for (int i = 0; i < 40000; ++i) {
            const double x = e0 + ux(rng), y = n0 + uy(rng);
            map.AddPoint(x, y, soundings);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", depth(rng));
            map.AddText(soundings, buf, x, y, 0);
        }
        for (int i = 0; i < 10000; ++i) {
            const double y = n0 + (i % 500) * 5.6, x = e0 + (i / 500) * 250.0;
            map.AddLine(x, y, x + 250, y, runlines);
        }
        for (int i = 0; i < 8000; ++i) {
            std::vector<TNPoint2> v;
            double x = e0 + ux(rng), y = n0 + uy(rng);
            for (int k = 0; k < 20; ++k) {
                v.push_back({x, y});
                x += 3;
                y += (k % 2) ? 2 : -2;
            }
            map.AddPolyline(v, chart, 0);
        }
        for (int i = 0; i < 2000; ++i) map.AddCircle(e0 + ux(rng), n0 + uy(rng), 5, chart);
        // The recorded track: a lawnmower survey, 2.5 m per fix, rows 5.6 m apart.
        double tx = e0, ty = n0;
        for (int i = 0; i < 1000000; ++i) {
            const int row = static_cast<int>((ty - n0) / 5.6 + 0.5);
            const double dir = (row % 2) ? -1 : 1;
            double nx = tx + dir * 2.5, ny = ty;
            if (nx > e0 + 5000 || nx < e0) {
                nx = tx;
                ny = ty + 5.6;
            }
            map.AddLine(tx, ty, nx, ny, track);
            tx = nx;
            ty = ny;
        }
        for (int i = 0; i < 2000; ++i) map.AddValueLabel(e0 + ux(rng), n0 + uy(rng), depth(rng));
        map.SetWorldWindow(e0, n0 + 2812.5, e0 + 5000, n0);
        // The first ticks draw the boat afresh, give the track its colour and build the picture.
        for (int i = 0; i < 3; ++i) Tick();
        Paint();
    }

    ~MainWindowSurvey() { FNav = nullptr; }

    // The receiver's sentence goes through the window's own handler, as from the port: it
    // also notes when the fix arrived, without which the tick would find no current fix.
    void Tick() {
        window.ZGPS1NewCommand(nullptr, lines[next++ % lines.size()]);
        window.tMapTimer();
    }

    void Paint() {
        window.fcad->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
};

MainWindowSurvey& TheSurvey() { return nvs::bench::SharedUntilExit<MainWindowSurvey>(); }

void BM_MainWindowTickOverlayOnly(benchmark::State& state) {
    MainWindowSurvey& s = TheSurvey();
    const int shapesBefore = s.window.fcad->ShapeCount();
    const int rebuildsBefore = s.window.fcad->Renderer().RebuildCount();
    for (auto _ : state) {
        s.Tick();
        s.Paint();
    }
    const int rebuilds = s.window.fcad->Renderer().RebuildCount() - rebuildsBefore;
    state.counters["rebuilds"] = rebuilds;
    state.counters["track_added"] = s.window.fcad->ShapeCount() - shapesBefore;
    state.counters["shapes"] = s.window.fcad->ShapeCount();
    if (rebuilds != 0) state.SkipWithError("a tick rebuilt the picture");
    if (s.window.fcad->ShapeCount() - shapesBefore < static_cast<int>(state.iterations()) / 2)
        state.SkipWithError("the track did not grow");
}
BENCHMARK(BM_MainWindowTickOverlayOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainWindowTickFullRebuild(benchmark::State& state) {
    MainWindowSurvey& s = TheSurvey();
    const int rebuildsBefore = s.window.fcad->Renderer().RebuildCount();
    for (auto _ : state) {
        s.window.fcad->Redraw();
        s.Tick();
        s.Paint();
    }
    state.counters["rebuilds"] = s.window.fcad->Renderer().RebuildCount() - rebuildsBefore;
    state.counters["drawn"] = s.window.fcad->Renderer().LastDrawCount();
}
BENCHMARK(BM_MainWindowTickFullRebuild)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return nvs::bench::RunOffscreenBenchmarks(argc, argv); }
