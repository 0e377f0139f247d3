// Depth side throughput: a sounder line to a written survey row, and the sound-velocity
// pipeline on a long cast. Wanted: at least 50,000 rows/s; a 10,000-sample cast within 10 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "navigation/DepthCorrection.h"
#include "navigation/DepthSentenceParser.h"
#include "navigation/SurveyFileWriter.h"
#include "navigation/SurveyRow.h"
#include "tools/SoundVelocityProfile.h"

namespace {

std::string MakeTempFolder() {
    // mkdtemp overwrites the X's in place, so the name must be a writable array and not a string
    // literal. The returned std::string copies it before the array goes out of scope.
    char name[] = "/tmp/nvs_bench_depth_XXXXXX";
    const char* made = mkdtemp(name);
    return made ? made : "/tmp";
}

// Times one sounder line per iteration through parsing, depth correction, filling the row and
// writing it. The texts, the column and the writer are made before the loop and stay out of the
// timing.
void BM_SounderLineToSurveyRow(benchmark::State& state) {
    const std::string folder = MakeTempFolder();
    {
        // The writer lives in this inner block so that it is destroyed before its folder is
        // removed.
        nvs::SurveyFileWriter writer(folder + "/LOG/2024-05-17 Coordinates.csv",
                                     folder + "/XYZ/2024-05-17 Simple XYZ.csv");
        nvs::DepthSentenceParser parser;
        std::vector<double> column;
        // 201 velocities, from 1480.0 at index 0 to 1500.0 at index 200.
        for (int d = 0; d <= 200; ++d) column.push_back(1480.0 + d * 0.1);
        const std::string format = "NMEA DPT";
        const std::string pattern(nvs::DepthSentenceParser::DefaultPattern(format));
        std::vector<std::string> lines;
        for (int i = 0; i < 1000; ++i) {
            char line[64];
            // Depths run from 5.00 (i = 0) to 54.95 (i = 999), so no two lines are the same.
            std::snprintf(line, sizeof line, "$SDDPT,%.2f,0.5", 5.0 + i * 0.05);
            lines.push_back(line);
        }
        size_t i = 0;
        for (auto _ : state) {
            const std::string& line = lines[i++ % lines.size()];
            const auto parsed = parser.Parse(format, pattern, line);
            const auto c = nvs::DepthCorrection::Correct(parsed.rawHigh, parsed.rawLow, 1500.0, 0.5, &column);
            nvs::SurveyRow row;
            // The clock is read for every row, so its cost is part of the measured time.
            row.time = nvs::SurveyTime::Now();
            row.latitude = 41.0123456789;
            row.longitude = 28.9876543210;
            row.easting = 665432.12;
            row.northing = 4542123.45;
            row.trueDepthHigh = c.high.trueDepth;
            row.trueDepthLow = c.low.trueDepth;
            row.rawDepthHigh = parsed.rawHigh;
            row.rawDepthLow = parsed.rawLow;
            row.formatName = format;
            row.soundVelocity = c.rowVelocity;
            row.transducerDraft = 0.5;
            row.fixQuality = 4;
            row.manualTide = 0.35;
            // A raw high depth of zero hands the writer a null row instead of this one.
            const auto out = writer.WriteLine(parsed.rawHigh != 0 ? &row : nullptr);
            benchmark::DoNotOptimize(out.csvWritten);
        }
        // One row per iteration, which makes the reported items per second the rows per second.
        state.SetItemsProcessed(int64_t(state.iterations()));
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_SounderLineToSurveyRow);

// Each stage feeds its lines to the next: Extract, then Average, then MakeColumn, the last two
// under the same maxDepth.
void BM_ProfilePipeline10000Samples(benchmark::State& state) {
    std::vector<std::string> source = {"Cast", "Time SV,Depth"};
    for (int i = 0; i < 10000; ++i) {
        char line[80];
        const double depth = i * 0.02;  // 0 .. 200 m
        // Sample 5000 has depth 100.00 and velocity 1490.000; the last one, 9999, has depth
        // 199.98.
        std::snprintf(line, sizeof line, "2024-05-17T10:00:00.000 %.3f,%.2f", 1480.0 + depth * 0.1, depth);
        source.push_back(line);
    }
    nvs::SoundVelocityProfile::Parameters p;
    for (auto _ : state) {
        const auto e = nvs::SoundVelocityProfile::Extract(source, p, nullptr);
        const auto a = nvs::SoundVelocityProfile::Average(e.lines, p.maxDepth);
        const auto c = nvs::SoundVelocityProfile::MakeColumn(a.lines, p.maxDepth);
        // A failed column is reported as an error, so its time cannot pass for a valid result.
        if (!c.ok) state.SkipWithError("pipeline failed");
        benchmark::DoNotOptimize(c.velocities.data());
    }
}
BENCHMARK(BM_ProfilePipeline10000Samples)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
