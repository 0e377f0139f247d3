// Geographic -> Transverse Mercator grid and back, and the whole WGS-84 -> local grid chain,
// per point: our text routines (reading and writing the texts included) side by side with
// PROJ's C API doing the same operations on numbers. The ratio ours / PROJ is printed at
// the end (below 1 means we are faster).
#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/geodesy/Geodesy.h"
#include "foundation/geodesy/NumberFormat.h"

namespace {

using nvs::geodesy::FormatFixed;

constexpr double kPi = 3.141592653589793;
const std::string kWgs(nvs::Wgs84DatumBlock);
const std::string kEd50 = "6378388 0.00336700336700337 -3.52 -0.893 -0.921 0.917 -116.641 -56.931 -110.559";
const std::string kDatum = kWgs + " " + kEd50;
const std::string kTm = "27 0 0.9996 500000 0";
const std::string kPairWgs = "6378137 0.0033528106647474 6378137 0.0033528106647474";
const std::string kPairEd50 = "6378137 0.0033528106647474 6378388 0.00336700336700337";

const char* kProjTm = "+proj=tmerc +lon_0=27 +lat_0=0 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 +f=0.0033528106647474";
const char* kProjChain =
    "+proj=pipeline +step +proj=cart +ellps=WGS84 "
    "+step +inv +proj=helmert +convention=coordinate_frame +exact +x=-116.641 +y=-56.931 +z=-110.559 "
    "+rx=-0.893 +ry=-0.921 +rz=0.917 +s=-3.52 "
    "+step +inv +proj=cart +a=6378388 +f=0.00336700336700337 "
    "+step +proj=tmerc +lon_0=27 +lat_0=0 +k=0.9996 +x_0=500000 +y_0=0 +a=6378388 +f=0.00336700336700337";

struct Point {
    double lat, lon;
};

const std::vector<Point>& Points() {
    static const std::vector<Point> points = [] {
        std::vector<Point> v;
        for (int i = 0; i < 1024; ++i) v.push_back({36 + 6.0 * ((i * 37) % 1024) / 1024, 24.5 + 5.0 * i / 1024});
        return v;
    }();
    return points;
}

const std::vector<std::string>& PointTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        for (const Point& p : Points()) v.push_back(FormatFixed(p.lat, 10) + " " + FormatFixed(p.lon, 10));
        return v;
    }();
    return texts;
}

void OursTmForwardAndBack(benchmark::State& state) {
    const auto& texts = PointTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string grid = nvs::TmGeodeticToGrid(texts[i], kTm, kPairWgs);
        std::string back = nvs::TmGridToGeodetic(grid, kTm, kPairWgs);
        benchmark::DoNotOptimize(back);
        i = (i + 1) & 1023;
    }
}
BENCHMARK(OursTmForwardAndBack);

void ProjTmForwardAndBack(benchmark::State& state) {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, kProjTm);
    const auto& points = Points();
    std::size_t i = 0;
    for (auto _ : state) {
        PJ_COORD c = proj_coord(points[i].lon * kPi / 180, points[i].lat * kPi / 180, 0, 0);
        c = proj_trans(pj, PJ_FWD, c);
        c = proj_trans(pj, PJ_INV, c);
        benchmark::DoNotOptimize(c);
        i = (i + 1) & 1023;
    }
    proj_destroy(pj);
    proj_context_destroy(ctx);
}
BENCHMARK(ProjTmForwardAndBack);

// The largest distance, in metres, between our chain's grid point and PROJ's for the same
// point, over all the points; -1 when PROJ cannot make the chain or our text does not read.
double ChainMaxDifferenceFromProj() {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, kProjChain);
    double worst = pj != nullptr ? 0 : -1;
    for (std::size_t i = 0; pj != nullptr && i < Points().size(); ++i) {
        const std::string grid = nvs::GeodeticToGrid(PointTexts()[i], kDatum, kTm, kPairEd50);
        double easting = 0, northing = 0;
        if (std::sscanf(grid.c_str(), "%lf %lf", &easting, &northing) != 2) {
            worst = -1;
            break;
        }
        PJ_COORD c = proj_coord(Points()[i].lon * kPi / 180, Points()[i].lat * kPi / 180, 0, 0);
        c = proj_trans(pj, PJ_FWD, c);
        worst = std::max(worst, std::hypot(easting - c.xy.x, northing - c.xy.y));
    }
    if (pj != nullptr) proj_destroy(pj);
    proj_context_destroy(ctx);
    return worst;
}

void OursChain(benchmark::State& state) {
    const auto& texts = PointTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string grid = nvs::GeodeticToGrid(texts[i], kDatum, kTm, kPairEd50);
        benchmark::DoNotOptimize(grid);
        i = (i + 1) & 1023;
    }
    // Its accuracy beside its time: the same 1024 points through PROJ's pipeline.
    const double worst = ChainMaxDifferenceFromProj();
    if (worst < 0) {
        state.SkipWithError("PROJ could not make the chain, or our grid text did not read");
        return;
    }
    state.counters["max_diff_vs_proj_m"] = worst;
}
BENCHMARK(OursChain);

void ProjChain(benchmark::State& state) {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, kProjChain);
    const auto& points = Points();
    std::size_t i = 0;
    for (auto _ : state) {
        PJ_COORD c = proj_coord(points[i].lon * kPi / 180, points[i].lat * kPi / 180, 0, 0);
        c = proj_trans(pj, PJ_FWD, c);
        benchmark::DoNotOptimize(c);
        i = (i + 1) & 1023;
    }
    proj_destroy(pj);
    proj_context_destroy(ctx);
}
BENCHMARK(ProjChain);

// Keeps each run's time per point so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark; otherwise its single run.
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[name] = run.GetAdjustedRealTime();
        }
        for (const auto& [name, t] : medians) times[name] = t;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"TmForwardAndBack", "Chain"}) {
        const auto ours = reporter.times.find(std::string("Ours") + name);
        const auto proj = reporter.times.find(std::string("Proj") + name);
        if (ours != reporter.times.end() && proj != reporter.times.end() && proj->second > 0)
            std::printf("%-18s ours / PROJ = %.2f\n", name, ours->second / proj->second);
    }
    benchmark::Shutdown();
    return 0;
}
