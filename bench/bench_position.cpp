// The position road's speed. One GGA line to its grid position (datum shift and Transverse
// Mercator) and one GGA sentence for each of three sensor points (offset on the grid,
// inverse projection, inverse shift, sentence text): target >= 100,000 lines per second on
// one core. And a map-timer tick's drawing (boat symbol with its sensor markers, one track
// step, follow) on a map holding 1,000,000 track points: target <= 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "canvas/CanvasModel.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "navigation/TFNav.h"
#include "navigation/MapDrawing.h"
#include "navigation/PositionPipeline.h"
#include "tests/support/LocalDatum.h"
#include "bench/OffscreenBenchMain.h"

using namespace nvs;

namespace {

using nvs::test::LocalDatum;

std::string Checksummed(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

// A boat moving a little every line, so every line is projected afresh.
std::vector<std::string> Lines(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const double minutes = 12.0 + i * 1e-5;
        char body[160];
        std::snprintf(body, sizeof body, "GNGGA,%02d%02d%02d.00,41%09.6f,N,028%09.6f,E,4,14,0.7,31.250,M,36.800,M,1.0,0001",
                      10 + i / 3600 % 10, i / 60 % 60, i % 60, minutes, minutes + 3.0);
        out.push_back(Checksummed(body));
    }
    return out;
}

void BM_GgaToGridAndSensorSentences(benchmark::State& state) {
    std::setlocale(LC_NUMERIC, "C");
    PositionPipeline pipeline;
    pipeline.Projector().Setup(LocalDatum());
    std::vector<VesselSensor> sensors(3);
    sensors[0].Name = "Transducer";
    sensors[0].OffsetY = -3.2;
    sensors[1].Name = "Bow";
    sensors[1].OffsetY = 8.0;
    sensors[2].Name = "Port";
    sensors[2].OffsetX = -1.5;
    PipelineSettings settings;
    settings.sensors = &sensors;
    settings.forwardEnabled = true;
    // A current gyro heading: the points are placed along it.
    settings.useGyro = true;
    settings.headingCurrent = true;
    const std::vector<std::string> lines = Lines(4096);
    LineResult out;
    pipeline.HandleLine("$HEHDT,12.5,T", settings, out);
    size_t i = 0;
    size_t made = 0;
    for (auto _ : state) {
        pipeline.HandleLine(lines[i++ & 4095], settings, out);
        made += out.sensorCount;
        benchmark::DoNotOptimize(out.sensorSentences.data());
    }
    if (made != 3 * static_cast<size_t>(state.iterations())) state.SkipWithError("sentences missing");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GgaToGridAndSensorSentences);

void BM_MapTickWithMillionTrackPoints(benchmark::State& state) {
    CanvasModel map;
    map.SetControlSize(1920, 1080);
    for (const char* name : {"Norvik Grid", "track_fix", "track_nofix", "track_float", "norvik_tempshape",
                             "norvik_usershape", "event_number", "~~Norvik Vessel"})
        map.AddLayer(name);
    const int vessel = map.FindLayer("~~Norvik Vessel");
    const int track = map.FindLayer("track_fix");
    double x = 500000, y = 4500000;
    for (int i = 0; i < 1000000; ++i) {
        map.AddLine(x, y, x + 0.5, y + 0.5, track);
        x += 0.5;
        y += 0.5;
    }
    std::vector<VesselSensor> sensors(3);
    sensors[0].Name = "Transducer";
    sensors[0].OffsetY = -3.2;
    sensors[1].Name = "Bow";
    sensors[1].OffsetY = 8.0;
    sensors[2].Name = "Port";
    sensors[2].OffsetX = -1.5;
    VesselStyle style;
    TrackStyle trackStyle;
    trackStyle.distance = 0.4;
    TrackRecorder recorder;
    VesselShapes shapes;
    // The first tick draws the boat afresh and builds the map's spatial index once.
    DrawOwnVessel(map, vessel, GridPoint{x, y}, 0.7, sensors, -1, style, &shapes);
    // And the first segment gives the track layer its colour (one walk over its shapes).
    ExtendTrack(map, recorder, GridPoint{x, y}, -1, 4, trackStyle);
    x += 0.5;
    y += 0.5;
    ExtendTrack(map, recorder, GridPoint{x, y}, -1, 4, trackStyle);
    double slowest = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        x += 0.5;
        y += 0.5;
        map.CenterOn(x, y);
        DrawOwnVessel(map, vessel, GridPoint{x, y}, 0.7, sensors, -1, style, &shapes);
        ExtendTrack(map, recorder, GridPoint{x, y}, -1, 4, trackStyle);
        map.SetSpeed(5.5, true);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["shapes"] = map.ShapeCount();
    // The slowest single tick: the map's own occasional work (its spatial index growing with
    // the track) lands on one tick.
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_MapTickWithMillionTrackPoints)->Unit(benchmark::kMillisecond);

// The whole map-timer tick of the main window (status line, inputs, projection of a moving
// fix, boat, track, status bar, overlays) on a map holding a million track points.
void BM_MainWindowMapTick(benchmark::State& state) {
    TFNav window;
    FNav = &window;
    window.FormCreate();
    window.EnsureCanvasLayers();
    TNorvikCanvas& map = *window.fcad;
    const int track = map.FindLayer("track_fix");
    double x = 500000, y = 4500000;
    for (int i = 0; i < 1000000; ++i) {
        map.AddLine(x, y, x + 0.5, y + 0.5, track);
        x += 0.5;
        y += 0.5;
    }
    window.MainTracklining = true;
    window.ReadRealtimeInputs();
    window.Position.Projector().Setup(window.Inputs().geodetic);
    const std::vector<std::string> lines = Lines(4096);
    PipelineSettings settings;
    LineResult out;
    size_t i = 0;
    window.Position.HandleLine(lines[i++], settings, out);
    window.tMapTimer();  // the first tick draws the boat afresh
    for (auto _ : state) {
        window.Position.HandleLine(lines[i++ & 4095], settings, out);
        window.tMapTimer();
    }
    state.counters["shapes"] = map.ShapeCount();
    FNav = nullptr;
}
BENCHMARK(BM_MainWindowMapTick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return nvs::bench::RunOffscreenBenchmarks(argc, argv); }
