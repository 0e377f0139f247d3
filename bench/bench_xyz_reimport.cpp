// Importing a point list over its own layer again against importing it into a fresh layer:
// 200,000 soundings (400,000 shapes) each time. The two should take about as long and as
// much memory; the counter peak_MiB is the most the shapes' slabs and the heap held while
// the import went in, above what the map held before the first import.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/NPoint.h"
#include "canvas/NText.h"
#include "canvas/ShapePool.h"
#include "navigation/MapImport.h"
#include "navigation/XyzReader.h"

namespace {

constexpr int kPoints = 200000;

const std::string& PointList() {
    static const std::string text = [] {
        std::string t = "Easting,Northing,Elevation\n";
        char line[96];
        for (int i = 0; i < kPoints; ++i) {
            std::snprintf(line, sizeof line, "%.2f,%.2f,%.2f\n", 500000 + (i % 1000) * 2.5,
                          4500000 + (i / 1000) * 2.5, 5 + (i % 97) * 0.25);
            t += line;
        }
        return t;
    }();
    return text;
}

long long HeldBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long long>(heap.uordblks + heap.hblkhd) +
           static_cast<long long>(nvs::PoolOf<nvs::TNPoint>().HeldBytes() + nvs::PoolOf<nvs::TNText>().HeldBytes());
}

// One import of the list into the layer, the most memory it held reported as peak_MiB.
void Import(benchmark::State& state, nvs::CanvasModel& map, long long base, long long& peak) {
    std::vector<nvs::XyzPoint> points = nvs::XyzReader::Parse(PointList()).points;
    const int done = nvs::MapImport::ReplaceWithXyzPoints(map, "soundings", std::move(points), [&](std::size_t) {
        peak = std::max(peak, HeldBytes() - base);
        return true;
    });
    peak = std::max(peak, HeldBytes() - base);
    if (done != kPoints) state.SkipWithError("the list did not go in whole");
}

void BM_XyzImportIntoAFreshLayer(benchmark::State& state) {
    long long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nvs::CanvasModel map;
        const long long base = HeldBytes();
        state.ResumeTiming();
        Import(state, map, base, peak);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}
BENCHMARK(BM_XyzImportIntoAFreshLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XyzImportAgainOverItsLayer(benchmark::State& state) {
    long long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nvs::CanvasModel map;
        const long long base = HeldBytes();
        long long first = 0;
        Import(state, map, base, first);
        state.ResumeTiming();
        Import(state, map, base, peak);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}
BENCHMARK(BM_XyzImportAgainOverItsLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
