// RTCM 3 frame scanning with CRC-24Q, and the path of a correction block from the caster's
// socket to the receiver's port through the caster client's worker thread.
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/RtcmFrameScanner.h"
#include "platform/SharedPort.h"
#include "tests/support/Loopback.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string MakeFrame(int message, int length, std::mt19937& rng) {
    std::string f;
    f.push_back(static_cast<char>(0xD3));
    f.push_back(static_cast<char>((length >> 8) & 3));
    f.push_back(static_cast<char>(length & 0xFF));
    f.push_back(static_cast<char>(message >> 4));
    f.push_back(static_cast<char>((message & 0x0F) << 4));
    for (int i = 2; i < length; ++i) f.push_back(static_cast<char>(rng()));
    uint32_t crc = nvs::Crc24q(reinterpret_cast<const uint8_t*>(f.data()), f.size());
    f.push_back(static_cast<char>(crc >> 16));
    f.push_back(static_cast<char>(crc >> 8));
    f.push_back(static_cast<char>(crc));
    return f;
}

// A typical correction stream: MSM frames of a few hundred bytes, station frames, and
// some bytes between frames.
const std::string& Stream() {
    static const std::string stream = [] {
        std::mt19937 rng(1);
        std::string s;
        while (s.size() < (8u << 20)) {
            s += MakeFrame(1074 + (rng() % 4) * 10, 100 + static_cast<int>(rng() % 600), rng);
            if (rng() % 8 == 0) s += MakeFrame(1005, 19, rng);
            if (rng() % 16 == 0) s.append(1 + rng() % 20, static_cast<char>(rng()));
        }
        return s;
    }();
    return stream;
}

void BM_RtcmScanBlock(benchmark::State& state) {
    const std::string& s = Stream();
    uint64_t frames = 0;
    for (auto _ : state) {
        auto counts = nvs::RtcmFrameScanner::ScanBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size(),
                                                       [&](const nvs::RtcmFrame& f) { frames += f.messageNumber != 0; });
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
    benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_RtcmScanBlock)->Unit(benchmark::kMillisecond);

void BM_RtcmStreamFeed4095(benchmark::State& state) {
    const std::string& s = Stream();
    for (auto _ : state) {
        nvs::RtcmFrameScanner scanner;
        for (size_t at = 0; at < s.size(); at += 4095)
            scanner.Feed(reinterpret_cast<const uint8_t*>(s.data()) + at, std::min<size_t>(4095, s.size() - at),
                         [](const nvs::RtcmFrame&) {});
        benchmark::DoNotOptimize(scanner.Counts());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_RtcmStreamFeed4095)->Unit(benchmark::kMillisecond);

// Garbage from the network: 3 MB of preamble bytes (every byte a candidate that claims a
// 979-byte payload), scanned block by block as the caster window does with each block.
const std::string& PreambleGarbage() {
    static const std::string garbage(3u << 20, static_cast<char>(0xD3));
    return garbage;
}

void BM_RtcmScanPreambleGarbage4095(benchmark::State& state) {
    const std::string& s = PreambleGarbage();
    for (auto _ : state) {
        uint64_t frames = 0;
        for (size_t at = 0; at < s.size(); at += 4095) {
            auto counts = nvs::RtcmFrameScanner::ScanBlock(reinterpret_cast<const uint8_t*>(s.data()) + at,
                                                           std::min<size_t>(4095, s.size() - at), nullptr);
            frames += counts.frames;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_RtcmScanPreambleGarbage4095)->Unit(benchmark::kMillisecond);

void BM_RtcmStreamFeedPreambleGarbage(benchmark::State& state) {
    const std::string& s = PreambleGarbage();
    for (auto _ : state) {
        nvs::RtcmFrameScanner scanner;
        for (size_t at = 0; at < s.size(); at += 4095)
            scanner.Feed(reinterpret_cast<const uint8_t*>(s.data()) + at, std::min<size_t>(4095, s.size() - at),
                         [](const nvs::RtcmFrame&) {});
        benchmark::DoNotOptimize(scanner.Counts());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_RtcmStreamFeedPreambleGarbage)->Unit(benchmark::kMillisecond);

// Time from a block leaving the caster's socket to its last byte readable on the pty
// that stands for the receiver's port (loopback TCP, worker thread, shared port write).
void BM_SocketToPortHandOff(benchmark::State& state) {
    int argc = 1;
    char arg0[] = "bench_rtcm";
    char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    int casterPort = 0;
    const int listener = nvs::test::ListenOnLoopback(1, casterPort);

    int master = -1, slave = -1;
    openpty(&master, &slave, nullptr, nullptr, nullptr);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);

    TNorvikNTRIPClient client;
    client.Server = "127.0.0.1";
    client.Port = casterPort;
    client.MountPoint = "MNT";
    client.AutoReconnect = false;
    client.GGAInterval = 0;  // only the report at acceptance
    // A current fix, so that report goes out: the caster hears no position until there is one.
    client.SetPosition(41.0, 29.0, 10.0);
    client.SetSerialHandle(std::make_shared<nvs::SharedPort>(slave));
    client.Connect();
    // The worker hands its "connecting" state over first: serve it while waiting.
    pollfd waitAccept{listener, POLLIN, 0};
    while (::poll(&waitAccept, 1, 5) == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int peer = ::accept(listener, nullptr, nullptr);
    char request[1024];
    ::recv(peer, request, sizeof request, 0);
    std::string accept = "ICY 200 OK\r\n";
    ::send(peer, accept.data(), accept.size(), MSG_NOSIGNAL);
    // The report at acceptance shows the worker streaming; a stream that never gets there ends
    // the benchmark with an error rather than spinning for ever.
    const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (client.State() != 2 || client.BytesSent() == 0) {
        if (std::chrono::steady_clock::now() > ready_by) {
            state.SkipWithError("the client never reached a streaming state with its position report sent");
            client.Disconnect();
            ::close(peer);
            ::close(listener);
            ::close(master);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::mt19937 rng(2);
    const std::string block = MakeFrame(1077, 500, rng);
    char buffer[4096];
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ::send(peer, block.data(), block.size(), MSG_NOSIGNAL);
        size_t got = 0;
        auto give_up = start + std::chrono::seconds(2);
        while (got < block.size() && std::chrono::steady_clock::now() < give_up) {
            // The GUI thread's part: serve the worker's hand-offs as the event loop would.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) continue;
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) got += static_cast<size_t>(n);
        }
        auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    client.Disconnect();
    ::close(peer);
    ::close(listener);
    ::close(master);
}
BENCHMARK(BM_SocketToPortHandOff)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
