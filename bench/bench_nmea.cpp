// NMEA input speed: line cutting plus GGA decoding on one core, and the time from a sentence
// written on a pseudo-terminal to the receiver's line handler.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <pty.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gnss/NmeaDecoder.h"
#include "gnss/NmeaLineFramer.h"
#include "gnss/NorvikSerialGPS.h"
#include "platform/AppPaths.h"

namespace {

std::string Gga(int i) {
    char body[128];
    std::snprintf(body, sizeof body,
                  "GNGGA,%06d.00,41%02d.%06d,N,02900.%06d,E,4,12,0.8,%d.25,M,36.1,M,1.0,0001", i % 240000,
                  i / 1000000 % 60, i % 1000000, (i * 7) % 1000000, i % 1000);
    unsigned sum = 0;
    for (const char* p = body; *p != '\0'; ++p) sum ^= static_cast<unsigned char>(*p);
    char line[160];
    std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, sum);
    return line;
}

// Cutting a stream of GGA sentences into lines and decoding each: sentences per second.
void BM_CutAndDecodeGga(benchmark::State& state) {
    std::string stream;
    const int count = 10000;
    for (int i = 0; i < count; ++i) stream += Gga(i);
    nvs::NmeaLineFramer framer;
    double sink = 0;
    for (auto _ : state) {
        // Reads of a typical driver size, so lines straddle the pieces as on a real port.
        for (size_t at = 0; at < stream.size(); at += 4096) {
            framer.Feed(stream.data() + at, std::min<size_t>(4096, stream.size() - at), [&](std::string_view line) {
                const nvs::NmeaDecoded d = nvs::NmeaDecoder::Decode(line);
                sink += d.gga.latitude;
            });
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_CutAndDecodeGga)->Unit(benchmark::kMillisecond);

// From the write on the master side of a pseudo-terminal to the receiver's line handler
// (OnNewCommand), over 1000 sentences written at random moments. The port is read when bytes
// arrive, so the figure is the event loop's wake-up plus one read, not a poll interval; the
// targets are a median within 0.5 ms and a 99th percentile within 2 ms. The process sleeps
// between sentences (no busy loop): cpu_ms_per_sentence shows the processor time spent.
void BM_PtyToLineHandler(benchmark::State& state) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    QDir().mkpath(nvs::SettingsFolder() + "ports");
    QFile::remove(nvs::SettingsFolder() + "ports/COM5");
    QFile::link(QString::fromLocal8Bit(name), nvs::SettingsFolder() + "ports/COM5");

    TNorvikSerialGPS gps;
    gps.Port = 5;
    gps.BaudRate = 115200;
    using Clock = std::chrono::steady_clock;
    Clock::time_point arrived;
    bool got = false;
    // Both waits sleep in the event loop (blocked in poll), as the program does between lines.
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    gps.OnNewCommand = [&](QObject*, const std::string&) {
        arrived = Clock::now();
        got = true;
        loop.quit();
    };
    gps.Open();
    if (!gps.Active()) {
        state.SkipWithError(gps.LastError().toStdString().c_str());
        return;
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> gap(0, 20);  // milliseconds between sentences
    std::vector<double> latencies;
    int sentence = 0;
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        latencies.clear();
        for (int i = 0; i < 1000; ++i) {
            timer.start(gap(random));
            loop.exec();
            const std::string line = Gga(++sentence);
            got = false;
            timer.start(2000);  // the guard: a sentence that never arrives ends the wait
            const Clock::time_point sent = Clock::now();
            if (::write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
            if (!got) loop.exec();
            timer.stop();
            if (!got) break;
            latencies.push_back(std::chrono::duration<double, std::milli>(arrived - sent).count());
        }
    }
    const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    gps.Close();
    ::close(master);
    ::close(slave);
    if (latencies.size() != 1000) {
        state.SkipWithError("a sentence did not arrive");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const double p50 = latencies[latencies.size() / 2];
    const double p99 = latencies[latencies.size() * 99 / 100];
    state.counters["sentences"] = static_cast<double>(latencies.size());
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["worst_ms"] = latencies.back();
    state.counters["cpu_ms_per_sentence"] = cpuMs / static_cast<double>(latencies.size());
    state.counters["within_limits"] = p50 <= 0.5 && p99 <= 2.0 ? 1 : 0;
}
BENCHMARK(BM_PtyToLineHandler)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The pseudo-terminal is linked as COM5 in a settings folder of our own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
