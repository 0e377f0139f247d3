// The main window's depth side as it runs in a survey: a sounder line handed to RealtimeDepth,
// parsed, corrected, its alert decided and its row written to the survey CSV and XYZ file.
// Wanted: at least 50,000 rows/s. Settings and data go to a temporary home.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "navigation/RealtimeDepth.h"

namespace {

std::string g_home;

void BM_SounderLineThroughRealtimeDepth(benchmark::State& state) {
    nvs::RealtimeDepth depth;
    depth.FormatName = [] { return std::string("NMEA DPT"); };
    depth.Pattern = [] { return std::string("%*6s,%lf"); };
    depth.StartHeldDown = [] { return true; };
    nvs::PositionSnapshot position;
    position.latitude = 41.0123456789;
    position.longitude = 28.9876543210;
    position.easting = 665432.12;
    position.northing = 4542123.45;
    position.fixQuality = 4;
    depth.Position = [&position] { return position; };
    depth.Start(true);
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "$SDDPT,%.2f,0.5", 5.0 + i * 0.05);
        lines.push_back(line);
    }
    size_t i = 0;
    for (auto _ : state) {
        position.easting += 0.01;
        depth.OnSounderLine(lines[i++ % lines.size()]);
    }
    depth.Stop();
    if (depth.CsvRowsWritten() != std::int64_t(state.iterations())) state.SkipWithError("rows lost");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SounderLineThroughRealtimeDepth);

}  // namespace

int main(int argc, char** argv) {
    char name[] = "/tmp/nvs_bench_realtime_depth_XXXXXX";
    const char* made = mkdtemp(name);
    g_home = made ? made : "/tmp";
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_home + "/cache").c_str(), 1);
    setenv("NVS_DATA_ROOT", (g_home + "/data").c_str(), 1);
    QCoreApplication app(argc, argv);
    nvs::InitSharedDefaults();
    nvs::SettingsFile::Main().Reload();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
    return 0;
}
