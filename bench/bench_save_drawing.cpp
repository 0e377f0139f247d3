// Saving the project of a big survey: a map of a million soundings (2,000,000 shapes, a point
// and its depth label each, as File > Import of an XYZ makes them) written by
// DrawingFile::SaveDrawing, the call behind File > Save, Save As and the save the main window
// makes when it closes. Besides the time, what the save costs in memory:
//   "peak_above_map_MiB"  the process's peak resident size during the save (VmHWM, reset just
//                         before it through /proc/self/clear_refs) less its resident size
//                         once the map was built: the save's own buffers, and whatever an
//                         earlier save left behind;
//   "after_above_map_MiB" what stays resident once the save has returned;
//   "map_MiB"             the map's own resident size, for scale; "file_MiB" the file's size.
// Target: the peak no more than the map plus a bounded buffer (well under 100 MiB, whatever
// the map's size), and nothing left resident after.
// BM_SaveThenSaveOnClose saves twice in a row as a surveyor does (Save As, then the main
// window's close saving the project again) and reports the second save against the map.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/DrawingFile.h"
#include "navigation/MapImport.h"
#include "navigation/XyzReader.h"

namespace {

// One figure of /proc/self/status, in MiB; 0 where it cannot be read.
double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

double ResidentMiB() { return StatusMiB("VmRSS:"); }

// Sets the kernel's peak resident count back to the present resident size.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/nvs-bench-save-XXXXXX";
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return {};
    return buffer.data();
}

double FileMiB(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / (1 << 20) : 0;
}

// The map of a million soundings as the XYZ import makes it, built once for every benchmark.
struct SurveyMap {
    SurveyMap() {
        const double before = ResidentMiB();
        std::vector<nvs::XyzPoint> points;
        points.reserve(1'000'000);
        for (int i = 0; i < 1'000'000; ++i)
            points.push_back({500000 + (i % 1000) * 2.5, 4500000 + (i / 1000) * 2.5, 5 + (i % 97) * 0.25});
        const int layer = nvs::MapImport::ReplaceLayer(map, "soundings");
        nvs::MapImport::AddXyzPoints(map, layer, std::move(points));
        map.ZoomExtents();
        withMapMiB = ResidentMiB();
        residentMiB = withMapMiB - before;
        folder = Folder();
    }
    ~SurveyMap() {
        for (const char* name : {"/saved-as.nvpx", "/closed.nvpx"}) ::unlink((folder + name).c_str());
        ::rmdir(folder.c_str());
    }
    nvs::CanvasModel map;
    double residentMiB = 0;
    double withMapMiB = 0;  // the process's resident size once the map was built
    std::string folder;
};

SurveyMap& Survey() {
    static SurveyMap survey;
    return survey;
}

bool Usable(benchmark::State& state, const SurveyMap& survey) {
    if (survey.map.ShapeCount() != 2'000'000) {
        state.SkipWithError("the import did not make a point and a label for each of the million soundings");
        return false;
    }
    if (survey.folder.empty()) {
        state.SkipWithError("no temporary folder");
        return false;
    }
    if (!ResetPeak()) {
        state.SkipWithError("the kernel's peak resident count cannot be reset");
        return false;
    }
    return true;
}

// One timed save of the map to path, raising peak and after to its peak memory above the map
// and what it left behind.
void MeasuredSave(benchmark::State& state, SurveyMap& survey, const std::string& path, const char* failure,
                  double& peak, double& after) {
    state.PauseTiming();
    ResetPeak();
    state.ResumeTiming();
    if (!nvs::DrawingFile::SaveDrawing(survey.map, path, false)) state.SkipWithError(failure);
    state.PauseTiming();
    peak = std::max(peak, StatusMiB("VmHWM:") - survey.withMapMiB);
    after = std::max(after, ResidentMiB() - survey.withMapMiB);
    state.ResumeTiming();
}

void BM_SaveDrawingMillionSoundings(benchmark::State& state) {
    SurveyMap& survey = Survey();
    if (!Usable(state, survey)) return;
    const std::string path = survey.folder + "/saved-as.nvpx";
    double peak = 0, after = 0;
    for (auto _ : state) MeasuredSave(state, survey, path, "the save failed", peak, after);
    state.counters["peak_above_map_MiB"] = peak;
    state.counters["after_above_map_MiB"] = after;
    state.counters["map_MiB"] = survey.residentMiB;
    state.counters["file_MiB"] = FileMiB(path);
}
BENCHMARK(BM_SaveDrawingMillionSoundings)->Unit(benchmark::kMillisecond);

// Save As, then the close's save of the project: the second must not stand on what the first
// left behind. Timed is the pair; the figures are those of the second save, against the
// process's resident size once the map was built.
void BM_SaveThenSaveOnClose(benchmark::State& state) {
    SurveyMap& survey = Survey();
    if (!Usable(state, survey)) return;
    double peak = 0, after = 0;
    for (auto _ : state) {
        if (!nvs::DrawingFile::SaveDrawing(survey.map, survey.folder + "/saved-as.nvpx", false))
            state.SkipWithError("the save failed");
        MeasuredSave(state, survey, survey.folder + "/closed.nvpx", "the save on close failed", peak, after);
    }
    state.counters["peak_above_map_MiB"] = peak;
    state.counters["after_above_map_MiB"] = after;
}
BENCHMARK(BM_SaveThenSaveOnClose)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
