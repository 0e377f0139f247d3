// A point list of 10,000,000 soundings chosen for import: the main window refuses it (the map
// holds at most 16,000,000 shapes, two per sounding) before a number of it is read. Reported:
// the time of the refusal, from the chosen file to the message, and the peak resident size
// during it ("peak_resident_MiB", and "peak_growth_MiB" above the size before), which shows
// whatever the count reads of the file at once. The list is written once to the temporary
// folder (about 270 MB) and kept for later runs.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/OffscreenBenchMain.h"
#include "navigation/TFNav.h"
#include "platform/FileDialog.h"
#include "platform/MessageSink.h"

namespace {

constexpr long long kSoundings = 10'000'000;

QString TenMillionSoundings() {
    const QString dir = QDir::tempPath() + "/nvs-bench-xyz";
    QDir().mkpath(dir);
    const QString path = dir + "/ten-million-soundings.xyz";
    const QString done = path + ".complete";
    if (QFileInfo::exists(done)) return path;
    std::fprintf(stderr, "writing %s (once)...\n", path.toUtf8().constData());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write("Easting,Northing,Depth\n");
    std::string block;
    char line[64];
    for (long long i = 0; i < kSoundings;) {
        block.clear();
        for (int k = 0; k < 65536 && i < kSoundings; ++k, ++i) {
            const int n = std::snprintf(line, sizeof line, "%.2f %.2f %.2f\n", 500000 + (i % 4000) * 0.75,
                                        4540000 + (i / 4000) * 0.75, 2 + (i % 3700) * 0.01);
            block.append(line, static_cast<size_t>(n));
        }
        if (f.write(block.data(), qint64(block.size())) != qint64(block.size())) return {};
    }
    f.close();
    QFile(done).open(QIODevice::WriteOnly);
    return path;
}

// From /proc/self/status, in KiB: "VmRSS" now, "VmHWM" the peak since the last reset.
long StatusKiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak resident size starts again from the present size.
bool ResetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void BM_RefuseTenMillionSoundings(benchmark::State& state) {
    const QString path = TenMillionSoundings();
    if (path.isEmpty()) {
        state.SkipWithError("could not write the point list");
        return;
    }
    nvs::MessageSink::SetRecording(true);
    auto window = std::make_unique<TFNav>();
    FNav = window.get();
    window->FormCreate();
    double peakMiB = 0, growthMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nvs::MessageSink::ClearRecorded();
        const long before = StatusKiB("VmRSS:");
        if (!ResetPeakResident()) {
            state.SkipWithError("the peak resident size cannot be reset (/proc/self/clear_refs)");
            break;
        }
        nvs::FileDialog::QueueAnswer(path, 4);
        state.ResumeTiming();
        window->Import1Click();
        state.PauseTiming();
        const long peak = StatusKiB("VmHWM:");
        const QStringList said = nvs::MessageSink::RecordedTexts();
        if (said.size() != 1 || !said[0].contains(QStringLiteral("has %1 lines of points").arg(kSoundings))) {
            state.SkipWithError(("the list was not refused as expected: " + said.join("|").left(300).toStdString()).c_str());
            break;
        }
        peakMiB = std::max(peakMiB, peak / 1024.0);
        growthMiB = std::max(growthMiB, (peak - before) / 1024.0);
        state.ResumeTiming();
    }
    state.counters["peak_resident_MiB"] = peakMiB;
    state.counters["peak_growth_MiB"] = growthMiB;
    FNav = nullptr;
    window.reset();
    nvs::MessageSink::SetRecording(false);
}
BENCHMARK(BM_RefuseTenMillionSoundings)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return nvs::bench::RunOffscreenBenchmarks(argc, argv); }
