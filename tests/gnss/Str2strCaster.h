#pragma once
// RTKLIB's str2str as a real NTRIP caster on 127.0.0.1, serving an RTCM 3 file the test wrote,
// in timed chunks, at mount point "MNT" for user "user" with password "secret".
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <poll.h>
#include <thread>
#include <netinet/in.h>
#include <string>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "gnss/TestCaster.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace nvs::test {

// Writes path (the stream) and path + ".tag", the time tags str2str reads with "::T": chunk i
// (ending at chunkEnds[i]) is released 1.0 s + 150 ms * i after start.
inline void WriteTimedStream(const QString& path, const std::string& stream, const std::vector<size_t>& chunkEnds) {
    auto putLe = [](std::string& s, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string tag = std::string("TIMETAG RTKLIB 2.4.3").append(40, '\0');
    putLe(tag, 0, 4);
    putLe(tag, 1700000000, 8);
    putLe(tag, 0, 8);
    for (size_t i = 0; i < chunkEnds.size(); ++i) {
        putLe(tag, 1000 + 150 * i, 4);
        putLe(tag, chunkEnds[i], 8);
    }
    WriteAll(path, QByteArray::fromStdString(stream));
    WriteAll(path + ".tag", QByteArray::fromStdString(tag));
}

// Starts str2str with args, serving as caster on port; true once it accepts connections.
inline bool StartStr2str(ChildProcess& process, const QStringList& args, int port) {
    // str2str reports its progress on standard error every second: nothing a test reads.
    if (!process.Start("str2str", args, false, ChildProcess::Stream::Discard, ChildProcess::Stream::Discard))
        return false;
    return QTest::qWaitFor([&] {
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", port);
        return probe.waitForConnected(100);
    }, 5000);
}

// Starts the caster on port; true once it accepts connections.
inline bool StartStr2strCaster(ChildProcess& process, const QString& path, int port) {
    return StartStr2str(process, {"-in", "file://" + path + "::T", "-out", QString("ntripc://user:secret@:%1/MNT").arg(port)},
                        port);
}

inline void StopProcess(ChildProcess& process) { process.Stop(3000); }

// The base station behind a str2str caster: a TCP server on 127.0.0.1 that str2str reads
// with "-in tcpcli://", releasing chunk i of a stream at start + i * interval whether or not
// anyone is connected (a base does not wait), so the stream runs on through a caster's
// restart. The time each chunk went out is kept.
class StreamFeeder {
public:
    using Chunk = std::function<std::string(uint32_t index)>;
    StreamFeeder(Chunk chunk, int intervalMs, uint32_t chunks)
        : chunk_(std::move(chunk)), interval_(intervalMs), chunks_(chunks), released_(chunks) {
        listen_ = ListenOnLoopback(4, port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~StreamFeeder() {
        stop_ = true;
        thread_.join();
        if (client_ >= 0) ::close(client_);
        ::close(listen_);
    }
    int Port() const { return port_; }
    // Chunks sent to a connected caster so far.
    uint32_t Sent() const { return sent_.load(); }
    // When chunk i went out (steady clock); the epoch when it has not.
    std::chrono::steady_clock::time_point ReleasedAt(uint32_t i) {
        std::lock_guard<std::mutex> lock(mutex_);
        return i < released_.size() ? released_[i] : std::chrono::steady_clock::time_point{};
    }

private:
    void Run() {
        // The first chunk waits for the caster's first connection; from then on the clock runs.
        auto due = std::chrono::steady_clock::time_point{};
        for (uint32_t i = 0; i < chunks_ && !stop_;) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                const int fd = ::accept(listen_, nullptr, nullptr);
                if (fd >= 0) {
                    if (client_ >= 0) ::close(client_);
                    client_ = fd;
                    if (due == std::chrono::steady_clock::time_point{}) due = std::chrono::steady_clock::now();
                }
            }
            if (due == std::chrono::steady_clock::time_point{} || std::chrono::steady_clock::now() < due) continue;
            const std::string bytes = chunk_(i);
            bool sent = client_ >= 0;
            for (size_t done = 0; sent && done < bytes.size();) {
                const ssize_t n = ::send(client_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    // The caster went away: this chunk is lost like any released while it is down.
                    ::close(client_);
                    client_ = -1;
                    sent = false;
                    break;
                }
                done += static_cast<size_t>(n);
            }
            if (sent) {
                std::lock_guard<std::mutex> lock(mutex_);
                released_[i] = std::chrono::steady_clock::now();
                ++sent_;
            }
            ++i;
            due += std::chrono::milliseconds(interval_);
        }
    }

    Chunk chunk_;
    int interval_;
    uint32_t chunks_;
    int listen_ = -1;
    int port_ = 0;
    int client_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> sent_{0};
    std::mutex mutex_;
    std::vector<std::chrono::steady_clock::time_point> released_;
};

// str2str relaying a feeder's stream as caster on port; true once it accepts connections.
inline bool StartStr2strRelay(ChildProcess& process, int feederPort, int port) {
    return StartStr2str(process,
                        {"-in", QString("tcpcli://127.0.0.1:%1").arg(feederPort), "-out",
                         QString("ntripc://user:secret@:%1/MNT").arg(port)},
                        port);
}

// Sums of the bytes that the Events log's NTRIP delivery lines ("NTRIP corrections: ")
// report as reached and lost.
inline std::pair<long long, long long> ReportedNtripDelivery(const QByteArray& log) {
    long long delivered = 0, lost = 0;
    for (const QByteArray& line : log.split('\n')) {
        const int at = line.indexOf("NTRIP corrections: ");
        if (at < 0) continue;
        const QByteArray rest = line.mid(at + 19).trimmed();
        delivered += rest.left(rest.indexOf(' ')).toLongLong();
        const int comma = rest.indexOf(", ");
        if (comma >= 0) lost += rest.mid(comma + 2, rest.indexOf(' ', comma + 2) - comma - 2).toLongLong();
    }
    return {delivered, lost};
}

}  // namespace nvs::test
