// The caster client against a scripted test caster on 127.0.0.1: states, messages,
// reconnection, GGA timing, bytes written to a real pty, and a responsive event loop.
#include "support/RawPty.h"
#include "RtcmTestData.h"
#include "TestCaster.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/NtripProtocol.h"
#include "platform/SharedPort.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <atomic>
#include <chrono>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace nvs;
using namespace nvs::test;

namespace {

struct Recorder {
    std::vector<std::pair<int, std::string>> statuses;
    std::vector<std::string> logs;
    std::string data;
    std::vector<std::string> mountPoints;

    void Attach(TNorvikNTRIPClient& c) {
        c.OnStatusChange = [this](TNorvikNTRIPClient*, int s, const std::string& t) { statuses.emplace_back(s, t); };
        c.OnLog = [this](TNorvikNTRIPClient*, const std::string& t) { logs.push_back(t); };
        c.OnDataReceived = [this](TNorvikNTRIPClient*, const uint8_t* d, int n) {
            data.append(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
        };
        c.OnSourceTable = [this](TNorvikNTRIPClient*, const std::vector<std::string>* m) { mountPoints = *m; };
    }
    int CountLog(const std::string& line) const { return static_cast<int>(std::count(logs.begin(), logs.end(), line)); }
    bool HasStatus(int code, const std::string& text) const {
        return std::find(statuses.begin(), statuses.end(), std::make_pair(code, text)) != statuses.end();
    }
};

void Configure(TNorvikNTRIPClient& c, int port, const std::string& mount = "MNT") {
    c.Server = "127.0.0.1";
    c.Port = port;
    c.MountPoint = mount;
    c.Username = "user";
    c.Password = "secret";
    c.ReconnectIntervalMs = 30;
    c.ReceiveTimeoutMs = 400;
}

using Pty = RawPty;

// A caster that accepts the request, sends these bytes behind its acceptance, and reads what the
// client sends for drainMs before it hangs up.
TestCaster::Script AcceptAndSend(std::string bytes, int drainMs) {
    return [bytes = std::move(bytes), drainMs](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n" + bytes);
        k.Drain(fd, drainMs);
    };
}

std::string SampleStream() {
    StationFields s;
    s.message = 1006;
    s.x = 4212154.779;
    s.y = 3663164.0289;
    s.z = 3075115.0148;
    s.antennaHeight = 1.5;
    std::string out;
    for (int i = 0; i < 6; ++i) out += FillerFrame(1074, 200, uint8_t(i)) + StationFrame(s) + FillerFrame(1084, 150);
    return out;
}

}  // namespace

TEST(NtripClient, EmptyServerStartsNothing) {
    Recorder r;  // outlives the client, whose destructor still logs
    TNorvikNTRIPClient c;
    r.Attach(c);
    c.Connect();
    EXPECT_EQ(r.logs, std::vector<std::string>{"Error: Caster address is empty"});
    EXPECT_EQ(c.State(), 0);
    EXPECT_FALSE(c.HasWorker());
    c.Server = "127.0.0.1";
    c.MountPoint = "MNT\r\nX: y";
    c.Connect();
    EXPECT_EQ(r.logs.back(), "Error: Invalid mount point");
    EXPECT_FALSE(c.HasWorker());
}

TEST(NtripClient, StreamToPtyWithGgaTimingAndDisconnect) {
    using Clock = std::chrono::steady_clock;
    const std::string stream = SampleStream();
    // Written by the caster's thread; read here only after the flag that follows them.
    std::string sentStream;             // final once sendingDone is set
    std::vector<Clock::duration> reportTimes;  // arrival of each GGA after the answer; final once closed
    bool acceptanceReportBeforeMoreData = false;
    std::atomic<bool> sendingDone{false}, closed{false};
    TestCaster caster([&](TestCaster& k, int fd, int index) {
        if (index > 0) return;  // one connection is expected; a second would show in the statuses
        k.ReadRequest(fd);
        const Clock::time_point start = Clock::now();
        size_t reportsSeen = 0;
        std::string got;
        auto countReports = [&] {
            got = k.Received();
            size_t n = 0;
            for (size_t at = got.find("$GPGGA"); at != std::string::npos; at = got.find("$GPGGA", at + 1)) ++n;
            for (; reportsSeen < n; ++reportsSeen) reportTimes.push_back(Clock::now() - start);
            return reportsSeen;
        };
        sentStream = stream.substr(0, 100);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n" + sentStream);
        // The first report answers the acceptance itself: nothing more is sent until it came.
        acceptanceReportBeforeMoreData = k.DrainUntil(fd, 20000, [&] { return countReports() >= 1; });
        // Then blocks of about 100 bytes every 50 ms (the sample stream over and over) for as
        // long as it takes the client to report twice more, however slow the machine.
        const std::string twice = stream + stream;
        size_t at = 100;
        while (acceptanceReportBeforeMoreData && reportsSeen < 3 && !k.Stopping() &&
               Clock::now() - start < std::chrono::seconds(60)) {
            std::string piece = twice.substr(at % stream.size(), 100);
            at += piece.size();
            if (!TestCaster::SendAll(fd, piece)) break;
            sentStream += piece;
            k.DrainUntil(fd, 50, [&] { return countReports() >= 3; });
        }
        sendingDone = true;
        // Reports that still come are recorded until the client hangs up.
        k.DrainUntil(fd, 120000, [&] {
            countReports();
            return false;
        });
        countReports();
        closed = true;
    });
    Pty pty;
    auto port = std::make_shared<SharedPort>(pty.slave);
    Recorder r;  // outlives the client, whose destructor still logs
    TNorvikNTRIPClient c;
    r.Attach(c);
    Configure(c, caster.Port());
    c.ReceiveTimeoutMs = 120000;  // the caster pauses only when the test is done with the data
    c.GGAInterval = 1;
    c.SetPosition(41.5, -29.25, 10.0);
    c.SetSerialHandle(port);
    c.Connect();
    std::string onPty;
    // Every byte sent reaches the pty and the data event (the port is written first).
    ASSERT_TRUE(QTest::qWaitFor([&] {
        onPty += pty.ReadMaster();
        return sendingDone && onPty.size() >= sentStream.size() && r.data.size() >= sentStream.size();
    }, 90000));
    ASSERT_TRUE(acceptanceReportBeforeMoreData) << "a report right after the acceptance";
    EXPECT_EQ(onPty, sentStream) << "bytes reach the port unchanged and in order";
    EXPECT_EQ(r.data, sentStream);
    EXPECT_EQ(c.BytesReceived(), static_cast<int64_t>(sentStream.size()));
    EXPECT_EQ(c.ReceivedData(), sentStream.substr(sentStream.size() - std::min<size_t>(sentStream.size(), 8192)));
    ASSERT_GE(r.statuses.size(), 3u);
    EXPECT_EQ(r.statuses[0], std::make_pair(1, std::string("Connecting to 127.0.0.1:") + std::to_string(caster.Port())));
    EXPECT_EQ(r.statuses[1], std::make_pair(2, std::string("Connected to MNT")));
    EXPECT_EQ(r.statuses[2], std::make_pair(3, std::string("Receiving correction data")));
    EXPECT_EQ(r.statuses.size(), 3u) << "no drop and no reconnection while the stream flowed";

    // While connected, every report that reached the caster is counted as sent.
    auto reportBytesAtCaster = [&] {
        std::string got = caster.Received();
        size_t first = got.find("$GPGGA");
        return first == std::string::npos ? int64_t(0) : static_cast<int64_t>(got.size() - first);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.BytesSent() == reportBytesAtCaster(); }, 20000))
        << c.BytesSent() << " counted, " << reportBytesAtCaster() << " at the caster";

    size_t statusesBefore = r.statuses.size();
    c.Disconnect();
    EXPECT_EQ(r.statuses.size(), statusesBefore) << "no state event for a requested disconnect";
    EXPECT_EQ(c.State(), 0);
    EXPECT_EQ(r.logs.back(), "Disconnected");
    EXPECT_FALSE(c.HasWorker());

    // The caster has seen everything the client sent once it sees the hang-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.load(); }, 20000));
    std::string sent = caster.Received();
    EXPECT_NE(sent.find("GET /MNT HTTP/1.0\r\n"), std::string::npos);
    EXPECT_NE(sent.find("Authorization: Basic " + Base64Encode("user:secret") + "\r\n"), std::string::npos);
    size_t reports = 0;
    for (size_t at = sent.find("$GPGGA"); at != std::string::npos; at = sent.find("$GPGGA", at + 1)) {
        ++reports;
        size_t end = sent.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = sent.substr(at, end - at);
        size_t star = line.find('*');
        EXPECT_EQ(line.substr(star + 1), NmeaChecksum(line.substr(1, star - 1)));
        EXPECT_NE(line.find(",4130.0000,N,02915.0000,W,1,10,1.0,10.0,M,"), std::string::npos) << line;
    }
    EXPECT_GE(reports, 3u) << "at acceptance, then again while data flows";
    ASSERT_EQ(reportTimes.size(), reports);
    // Reports are at least 1 s apart: the k-th (from 0) cannot reach the caster sooner than
    // k s after its answer went out, however the machine schedules the two ends.
    for (size_t k = 0; k < reportTimes.size(); ++k)
        EXPECT_GE(reportTimes[k], std::chrono::seconds(static_cast<int>(k))) << "report " << k;
    // A report the worker was sending at the moment of the disconnect still reaches the
    // caster, but a worker that was let go counts nothing more: at most that one is missing.
    const int64_t reportBytes = static_cast<int64_t>(sent.size() - sent.find("$GPGGA"));
    const int64_t lastReport = static_cast<int64_t>(sent.size() - sent.rfind("$GPGGA"));
    EXPECT_TRUE(c.BytesSent() == reportBytes || c.BytesSent() == reportBytes - lastReport)
        << c.BytesSent() << " counted, " << reportBytes << " received";
}

TEST(NtripClient, FailureTable) {
    // The caster reads the request and gives one answer.
    const auto answer = [](std::string reply) {
        return [reply](TestCaster& k, int fd) {
            k.ReadRequest(fd);
            TestCaster::SendAll(fd, reply);
        };
    };
    struct Case {
        const char* name;
        std::function<void(TestCaster&, int)> script;
        std::vector<std::pair<int, std::string>> firstStatuses;  // after "Connecting"
        std::string logLine;  // expected somewhere in the log, when not empty
    };
    const std::vector<Case> cases = {
        {"wrong password",
         answer("HTTP/1.0 401 Unauthorized\r\n\r\n"),
         {{4, "401 - Invalid username or password"}, {0, "Disconnected"}}, ""},
        {"401 line and close without blank line",
         answer("HTTP/1.0 401 Unauthorized\r\n"),
         {{4, "401 - Invalid username or password"}, {0, "Disconnected"}}, ""},
        {"unknown mount point",
         answer("HTTP/1.0 404 Not Found\r\n\r\n"),
         {{4, "404 - Mount point not found: MNT"}, {0, "Disconnected"}}, ""},
        {"garbage answer",
         answer(std::string("\x01\x02zz garbage\r\nmore\r\n\r\n", 23)),
         {{4, "Unknown server response"}, {0, "Disconnected"}}, "Server response: " + std::string("\x01\x02zz garbage", 12)},
        {"silent after acceptance",
         [](TestCaster& k, int fd) {
             k.ReadRequest(fd);
             TestCaster::SendAll(fd, "ICY 200 OK\r\n");
             k.Drain(fd, 1500);
         },
         {{2, "Connected to MNT"}, {0, "Connection closed"}, {0, "Disconnected"}}, ""},
        {"drop mid-frame",
         [](TestCaster& k, int fd) {
             k.ReadRequest(fd);
             std::string f = FillerFrame(1077, 300);
             TestCaster::SendAll(fd, "ICY 200 OK\r\n" + f.substr(0, 150));
         },
         {{2, "Connected to MNT"}, {3, "Receiving correction data"}, {0, "Connection closed"}, {0, "Disconnected"}}, ""},
        {"10 MB header without a line end",
         [](TestCaster& k, int fd) {
             k.ReadRequest(fd);
             std::string chunk(65536, 'H');
             for (int i = 0; i < 160 && !k.Stopping(); ++i)
                 if (!TestCaster::SendAll(fd, chunk)) break;
         },
         {{4, "Unknown server response"}, {0, "Disconnected"}}, "Server response: " + std::string(200, 'H')},
    };
    for (const Case& k : cases) {
        TestCaster caster([&](TestCaster& c, int fd, int index) { k.script(c, fd); });
        Recorder r;
        TNorvikNTRIPClient c;
        r.Attach(c);
        Configure(c, caster.Port());
        c.MaxReconnectAttempts = 2;
        // The event loop stays responsive throughout: a 10 ms timer keeps firing.
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        tick.start(10);
        c.Connect();
        // A refused connection is tried MaxReconnectAttempts more times; an accepted stream
        // resets the count, so it is reconnected for as long as the caster accepts.
        const bool accepted = k.firstStatuses.front().first == 2;
        bool done = QTest::qWaitFor(
            [&] {
                if (accepted) return r.CountLog("Reconnect attempt 1/2") >= 2 && c.State() == 0;
                return r.CountLog("Reconnect attempt 2/2") == 1 && !c.ReconnectPending() && c.State() == 0 &&
                       r.statuses.size() >= 3 * (k.firstStatuses.size() + 1);
            },
            10000);
        EXPECT_TRUE(done) << k.name;
        if (accepted) c.Disconnect();
        QTest::qWait(150);
        EXPECT_LT(longestGap, 400) << k.name;
        if (!accepted) EXPECT_EQ(caster.Connections(), 3) << k.name << ": first try and two reconnections, no more";
        if (accepted) EXPECT_EQ(r.CountLog("Reconnect attempt 2/2"), 0) << k.name;
        ASSERT_GE(r.statuses.size(), k.firstStatuses.size() + 1) << k.name;
        std::vector<std::pair<int, std::string>> first(r.statuses.begin() + 1,
                                                       r.statuses.begin() + 1 + k.firstStatuses.size());
        EXPECT_EQ(first, k.firstStatuses) << k.name;
        if (!k.logLine.empty()) EXPECT_GE(r.CountLog(k.logLine), 1) << k.name;
        if (!accepted) EXPECT_EQ(r.CountLog("Reconnect attempt 1/2"), 1) << k.name;
        EXPECT_EQ(r.CountLog("Reconnect attempt 3/2"), 0) << k.name;
        c.Disconnect();
    }
}

TEST(NtripClient, AcceptedStreamResetsAttemptsAndDisconnectCancelsWait) {
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n" + FillerFrame(1074, 50));
    });
    Recorder r;  // outlives the client, whose destructor still logs
    TNorvikNTRIPClient c;
    r.Attach(c);
    Configure(c, caster.Port());
    c.ReconnectIntervalMs = 100;
    c.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.CountLog("Reconnect attempt 1/10") >= 3; }, 60000))
        << "every accepted stream starts counting again at 1";
    EXPECT_EQ(r.CountLog("Reconnect attempt 2/10"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.ReconnectPending(); }, 60000));
    c.Disconnect();
    int before = caster.Connections();
    QTest::qWait(300);
    EXPECT_EQ(caster.Connections(), before) << "no attempt after Disconnect during the wait";
}

TEST(NtripClient, DisconnectFromInsideHandlerDoesNotDeadlock) {
    TestCaster caster(AcceptAndSend(FillerFrame(1074, 50), 2000));
    TNorvikNTRIPClient c;
    Configure(c, caster.Port());
    bool called = false;
    c.OnDataReceived = [&](TNorvikNTRIPClient* sender, const uint8_t*, int) {
        called = true;
        sender->Disconnect();
    };
    c.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 60000));
    EXPECT_EQ(c.State(), 0);
    EXPECT_FALSE(c.HasWorker());
}

TEST(NtripClient, RevokedPortReceivesNothingAndReusedDescriptorIsSafe) {
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n");
        for (int i = 0; i < 40 && !k.Stopping(); ++i) {
            if (!TestCaster::SendAll(fd, FillerFrame(1074, 40, uint8_t(i)))) break;
            k.Drain(fd, 25);
        }
    });
    Pty pty;
    auto port = std::make_shared<SharedPort>(pty.slave);
    Recorder r;  // outlives the client, whose destructor still logs
    TNorvikNTRIPClient c;
    r.Attach(c);
    Configure(c, caster.Port());
    c.SetSerialHandle(port);
    c.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pty.ReadMaster().empty(); }, 60000));
    // The receiver closes its port: revoke first, then close; the descriptor number is
    // then reused by a file the corrections must never reach.
    port->Revoke();
    int oldFd = pty.slave;
    close(pty.slave);
    pty.slave = -1;
    char path[] = "/tmp/nvs-reuseXXXXXX";
    int reused = mkstemp(path);
    unlink(path);
    size_t received = r.data.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.data.size() > received + 200; }, 60000));
    if (reused == oldFd) {
        EXPECT_EQ(lseek(reused, 0, SEEK_END), 0) << "no correction byte reached the reused descriptor";
    }
    EXPECT_EQ(lseek(reused, 0, SEEK_END), 0);
    close(reused);
    c.Disconnect();
}

TEST(NtripClient, SourceTableOverManySegmentsAndOverTheCap) {
    struct Case {
        const char* name;
        std::function<void(TestCaster&, int)> script;
        std::pair<int, std::string> lastStatus;
        std::vector<std::string> mountPoints;  // empty: the table is never parsed
    };
    const std::vector<Case> cases = {
        {"end marker split across segments",
         [](TestCaster& k, int fd) {
             k.ReadRequest(fd);
             std::string table = "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\n";
             for (int i = 0; i < 300; ++i)
                 table += "STR;M" + std::to_string(i) + ";x;RTCM 3.2;;2;GPS;N;DEU;52.0;13.0;" +
                          std::to_string(i % 2) + ";0;sNTRIP;none;B;N;9600;\r\n";
             table += "ENDSOURCETABLE\r\n";
             // Small pieces, each sent on its own, so "ENDSOURCETABLE" arrives in two reads.
             const size_t cut = table.size() - 10;
             for (size_t at = 0; at < cut; at += 700) {
                 TestCaster::SendAll(fd, table.substr(at, std::min<size_t>(700, cut - at)));
                 usleep(2000);
             }
             TestCaster::SendAll(fd, table.substr(cut));
             k.Drain(fd, 500);
         },
         {0, "Disconnected"},
         {"M0", "M1", "M2"}},
        {"table beyond 4 MB without an end",
         [](TestCaster& k, int fd) {
             k.ReadRequest(fd);
             TestCaster::SendAll(fd, "SOURCETABLE 200 OK\r\n\r\n");
             const std::string line = "STR;BIG;x;RTCM 3.2;;2;GPS;N;DEU;52.0;13.0;0;0;sNTRIP;none;B;N;9600;\r\n";
             std::string chunk;
             while (chunk.size() < 65536) chunk += line;
             for (int i = 0; i < 100 && !k.Stopping(); ++i)
                 if (!TestCaster::SendAll(fd, chunk)) break;
         },
         {4, "Source table too large"},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestCaster caster([&](TestCaster& c, int fd, int) { k.script(c, fd); });
        Recorder r;
        TNorvikNTRIPClient c;
        r.Attach(c);
        Configure(c, caster.Port());
        c.AutoReconnect = true;
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        tick.start(10);
        c.FetchSourceTable();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.HasStatus(k.lastStatus.first, k.lastStatus.second); }, 10000));
        QTest::qWait(200);
        EXPECT_LT(longestGap, 400);
        EXPECT_EQ(c.State(), 0);
        EXPECT_FALSE(c.ReconnectPending()) << "a source-table request is never repeated";
        EXPECT_EQ(caster.Connections(), 1);
        EXPECT_EQ(caster.Received().rfind("GET / HTTP/1.0\r\n", 0), 0u);
        if (k.mountPoints.empty()) {
            EXPECT_EQ(r.mountPoints.size(), 0u);
            EXPECT_EQ(r.CountLog("Source table parsed: 0 mount points"), 0);
        } else {
            ASSERT_EQ(r.mountPoints.size(), 300u);
            EXPECT_EQ(std::vector<std::string>(r.mountPoints.begin(), r.mountPoints.begin() + 3), k.mountPoints);
            EXPECT_EQ(r.mountPoints.back(), "M299");
            EXPECT_EQ(c.MountPointNmea[1], "1");
            EXPECT_EQ(r.CountLog("Source table parsed: 300 mount points"), 1);
        }
        c.Disconnect();
    }
}

TEST(NtripClient, AFirstConnectionThatCannotStandIsRetriedUpToTheLimitAndGivenUpOnce) {
    // A port nobody listens on: bound, then closed again.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    const int closedPort = ntohs(a.sin_port);
    ::close(probe);
    struct Case {
        const char* name;
        std::string server;
        std::string status;
    };
    const Case cases[] = {
        {"name that does not resolve", "no-such-caster.invalid", "Failed to resolve host: no-such-caster.invalid"},
        {"nobody listening", "127.0.0.1", "Failed to connect to 127.0.0.1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Recorder r;
        TNorvikNTRIPClient c;
        r.Attach(c);
        std::vector<std::string> gaveUp;
        c.OnGiveUp = [&](TNorvikNTRIPClient*, const std::string& reason) { gaveUp.push_back(reason); };
        Configure(c, closedPort);
        c.Server = k.server;
        c.MaxReconnectAttempts = 2;
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            // The owner's Connect: the first attempt and two retries, each ending in 4 and 0.
            r.statuses.clear();
            gaveUp.clear();
            c.Connect();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !gaveUp.empty(); }, 30000)) << r.statuses.size() << " statuses";
            QTest::qWait(200);  // well beyond the 30 ms reconnect interval: nothing more
            const std::vector<std::pair<int, std::string>> attempt = {
                {1, "Connecting to " + k.server + ":" + std::to_string(closedPort)}, {4, k.status}, {0, "Disconnected"}};
            ASSERT_EQ(r.statuses.size(), 9u);
            for (size_t i = 0; i < 9; ++i) EXPECT_EQ(r.statuses[i], attempt[i % 3]) << i;
            EXPECT_EQ(gaveUp, std::vector<std::string>{k.status}) << "given up once, with the reason";
            EXPECT_TRUE(c.GaveUp());
            EXPECT_EQ(c.ReconnectAttempts(), 2);
            EXPECT_FALSE(c.ReconnectPending());
            EXPECT_EQ(r.CountLog("Gave up after 2 reconnect attempts (" + k.status + ")"), round);
        }
        EXPECT_EQ(r.CountLog("Reconnect attempt 1/2"), 2) << "a new Connect starts a new round";
        EXPECT_EQ(r.CountLog("Reconnect attempt 3/2"), 0);
        c.Disconnect();
        EXPECT_FALSE(c.GaveUp());
    }
}

TEST(NtripClient, NoRetryAfterDisconnectOrASourceTableFetch) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    const int closedPort = ntohs(a.sin_port);
    ::close(probe);
    {
        SCOPED_TRACE("source-table fetch");
        Recorder r;
        TNorvikNTRIPClient c;
        r.Attach(c);
        bool gaveUp = false;
        c.OnGiveUp = [&](TNorvikNTRIPClient*, const std::string&) { gaveUp = true; };
        Configure(c, closedPort);
        c.FetchSourceTable();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.HasStatus(0, "Disconnected"); }, 15000));
        QTest::qWait(200);
        EXPECT_EQ(r.statuses.size(), 3u);
        EXPECT_FALSE(c.ReconnectPending());
        EXPECT_EQ(r.CountLog("Reconnect attempt 1/10"), 0);
        EXPECT_FALSE(gaveUp) << "a fetch is no connection the user waits for";
    }
    {
        SCOPED_TRACE("disconnect while a retry waits");
        Recorder r;
        TNorvikNTRIPClient c;
        r.Attach(c);
        Configure(c, closedPort);
        c.ReconnectIntervalMs = 300;
        c.Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.ReconnectPending(); }, 15000));
        c.Disconnect();
        QTest::qWait(600);
        EXPECT_EQ(r.CountLog("Reconnect attempt 1/10"), 0);
        EXPECT_EQ(c.State(), 0);
    }
}

TEST(NtripClient, StreamWithoutAWritablePortIsStillCountedKeptAndRaised) {
    const std::string stream = SampleStream();
    TestCaster caster(AcceptAndSend(stream, 3000));
    struct Case {
        const char* name;
        bool forward;
        bool handle;
    };
    const Case cases[] = {{"forwarding switched off", false, true}, {"handle taken away", true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Pty pty;
        Recorder r;
        TNorvikNTRIPClient c;
        r.Attach(c);
        Configure(c, caster.Port());
        c.SetSerialHandle(std::make_shared<SharedPort>(pty.slave));
        if (!k.handle) c.SetSerialHandle(nullptr);
        c.SetForwardToGpsPort(k.forward);
        c.Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.data.size() >= stream.size(); }, 60000));
        EXPECT_EQ(r.data, stream);
        EXPECT_EQ(c.BytesReceived(), static_cast<int64_t>(stream.size()));
        EXPECT_EQ(c.ReceivedData(), stream.substr(stream.size() - std::min<size_t>(stream.size(), 8192)));
        QTest::qWait(50);
        EXPECT_EQ(pty.ReadMaster(), "") << "nothing reached the receiver's port";
        EXPECT_EQ(c.BytesDelivered(), 0);
        // Forwarding off leaves the bytes to the output port's own count; a missing handle is
        // a loss of the client's.
        EXPECT_EQ(c.BytesNotDelivered(), k.forward ? static_cast<int64_t>(stream.size()) : 0);
        EXPECT_EQ(c.NotDeliveredReason(), k.forward ? "no receiver port open" : "");
        c.Disconnect();
    }
}

TEST(NtripClient, ConnectTwiceReplacesTheWorkerAndDestroyingEndsIt) {
    TestCaster caster(AcceptAndSend(FillerFrame(1074, 300), 3000));
    Recorder r;
    {
        TNorvikNTRIPClient c;
        r.Attach(c);
        Configure(c, caster.Port());
        c.AutoReconnect = false;
        c.Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.State() == 3; }, 60000));
        EXPECT_GT(c.BytesReceived(), 0);
        const size_t logsBefore = r.logs.size();
        c.Connect();
        ASSERT_GT(r.logs.size(), logsBefore);
        // Hand-offs the first worker had pending are served while it is waited for, so its
        // last data note may come first; its end is logged before the new connection starts.
        const std::vector<std::string> after(r.logs.begin() + static_cast<long>(logsBefore), r.logs.end());
        EXPECT_NE(std::find(after.begin(), after.end(), "Disconnected"), after.end())
            << "the first worker is ended first";
        EXPECT_EQ(c.BytesReceived(), 0) << "counters start again";
        EXPECT_FALSE(c.AutoReconnect) << "the owner's choice stays";
        EXPECT_TRUE(c.HasWorker());
        ASSERT_TRUE(QTest::qWaitFor([&] { return caster.Connections() == 2 && c.State() == 3; }, 60000));
        r.logs.clear();
    }  // destroyed while streaming
    EXPECT_EQ(r.CountLog("Disconnected"), 1) << "the log handler sees the end";
}

TEST(NtripClient, AWorkerThatEndedByItselfIsFreedWhenReplaced) {
    // The caster closes each stream after a block: every worker ends by itself, and is then
    // replaced, by the owner's Connect or by a reconnect attempt. A worker that has already
    // ended hands nothing over any more, so nothing else would ever free it.
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n" + FillerFrame(1074, 100));
        k.Drain(fd, 50);
    });
    struct Case {
        const char* name;
        bool reconnect;  // replaced by the reconnect timer, else by the owner's Connect
    };
    for (const Case& k : {Case{"owner's Connect", false}, Case{"reconnect attempt", true}}) {
        SCOPED_TRACE(k.name);
        Recorder r;
        TNorvikNTRIPClient c;
        r.Attach(c);
        Configure(c, caster.Port());
        c.ReceiveTimeoutMs = 30000;
        c.ReconnectIntervalMs = 300;
        c.AutoReconnect = k.reconnect;
        c.Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.HasStatus(0, "Disconnected"); }, 30000));
        EXPECT_TRUE(c.HasWorker()) << "the ended worker stays until it is replaced";
        QTest::qWait(100);  // its thread has returned
        const int connectionsBefore = caster.Connections();
        if (!k.reconnect) c.Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return caster.Connections() > connectionsBefore; }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.WorkersEnding() == 0; }, 30000))
            << c.WorkersEnding() << " replaced workers not freed";
        c.Disconnect();
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.WorkersEnding() == 0; }, 30000));
    }
}

TEST(NtripClient, RetriesGoOnWhileTheCasterIsDownAndStopAtTheLimit) {
    // A stream that drops, then a caster that is gone: each retry that cannot connect ends in
    // 4 and then 0, and the next follows, up to the limit; none beyond it.
    auto caster = std::make_unique<TestCaster>(AcceptAndSend(SampleStream(), 100));
    Recorder r;
    TNorvikNTRIPClient c;
    r.Attach(c);
    Configure(c, caster->Port());
    c.MaxReconnectAttempts = 3;
    c.OnStatusChange = [&](TNorvikNTRIPClient*, int s, const std::string& t) {
        r.statuses.emplace_back(s, t);
        // Down before the first retry: nobody listens on the port any more.
        if (s == 0 && t == "Connection closed") caster.reset();
    };
    c.Connect();
    // The last status is handed to the owner after the client has reached it: waited for too.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return r.CountLog("Reconnect attempt 3/3") == 1 && c.State() == 0 && !c.ReconnectPending() &&
               !r.statuses.empty() && r.statuses.back() == std::make_pair(0, std::string("Disconnected")) &&
               std::count_if(r.statuses.begin(), r.statuses.end(), [](const auto& st) { return st.first == 4; }) == 3;
    }, 20000));
    QTest::qWait(300);  // ten reconnect intervals: no fourth attempt
    EXPECT_EQ(r.CountLog("Reconnect attempt 4/3"), 0);
    const std::vector<std::pair<int, std::string>> retry = {
        {1, "Connecting to 127.0.0.1:" + std::to_string(c.Port)}, {4, "Failed to connect to 127.0.0.1"}, {0, "Disconnected"}};
    // After the stream's own end (3, 0 "Connection closed", 0 "Disconnected"): three retries.
    ASSERT_GE(r.statuses.size(), 9u);
    const std::vector<std::pair<int, std::string>> tail(r.statuses.end() - 9, r.statuses.end());
    for (int attempt = 0; attempt < 3; ++attempt)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tail[attempt * 3 + i], retry[i]) << "attempt " << attempt + 1;
    EXPECT_EQ(c.ReconnectAttempts(), 3);
    c.Disconnect();
}
