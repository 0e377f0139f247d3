// The caster client against RTKLIB's str2str as a real NTRIP caster on 127.0.0.1, fed
// with an RTCM 3 file the test encodes (with a time-tag file so the bytes go out over a
// few seconds instead of all at once before anyone connects).
#include "RtcmTestData.h"
#include "gnss/BaseStationDetector.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/RtcmReport.h"
#include "platform/SharedPort.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace nvs;
using namespace nvs::test;

namespace {

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

void PutLe(std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

class Str2strCaster : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("str2str").isEmpty()) GTEST_SKIP() << "str2str (rtklib) not installed";
        dir_ = MakeTempDir("str2str");
        StationFields s;
        s.message = 1006;
        s.stationId = 2001;
        s.x = 4212154.7790;
        s.y = 3663164.0289;
        s.z = 3075115.0148;
        s.antennaHeight = 1.5;
        // 16 chunks of whole frames; str2str releases chunk i at 1.0 s + 150 ms * i.
        std::string tag = std::string("TIMETAG RTKLIB 2.4.3").append(60 - 20, '\0');
        PutLe(tag, 0, 4);
        PutLe(tag, 1700000000, 8);
        PutLe(tag, 0, 8);
        for (int i = 0; i < 16; ++i) {
            std::string chunk = FillerFrame(1074, 180, uint8_t(i)) + StationFrame(s) + FillerFrame(1084, 120, uint8_t(i));
            chunkEnds_.push_back(file_.size() + chunk.size());
            file_ += chunk;
            PutLe(tag, 1000 + 150 * i, 4);
            PutLe(tag, file_.size(), 8);
        }
        path_ = dir_ + "/stream.rtcm3";
        WriteAll(path_, QByteArray::fromStdString(file_));
        WriteAll(path_ + ".tag", QByteArray::fromStdString(tag));
        port_ = FreePort();
        process_.start("str2str", {"-in", "file://" + path_ + "::T", "-out",
                                   QString("ntripc://user:secret@:%1/MNT").arg(port_)});
        ASSERT_TRUE(process_.waitForStarted(5000));
        // Ready when it accepts connections.
        bool listening = QTest::qWaitFor([&] {
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", port_);
            return probe.waitForConnected(100);
        }, 5000);
        ASSERT_TRUE(listening);
    }
    void TearDown() override {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) process_.kill();
            process_.waitForFinished(3000);
        }
    }

    QString dir_, path_;
    std::string file_;
    std::vector<size_t> chunkEnds_;
    int port_ = 0;
    QProcess process_;
};

}  // namespace

TEST_F(Str2strCaster, SourceTableThenStreamToPtyAndStation) {
    std::vector<std::string> logs;
    std::vector<int> states;
    std::vector<std::string> tables;
    std::string data;
    TNorvikNTRIPClient client;
    client.OnLog = [&](TNorvikNTRIPClient*, const std::string& t) { logs.push_back(t); };
    client.OnStatusChange = [&](TNorvikNTRIPClient*, int s, const std::string&) { states.push_back(s); };
    client.OnSourceTable = [&](TNorvikNTRIPClient*, const std::vector<std::string>* m) { tables = *m; };
    BaseStationDetector detector;
    std::vector<BaseStationNote> notes;
    client.OnDataReceived = [&](TNorvikNTRIPClient*, const uint8_t* d, int n) {
        data.append(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
        auto found = detector.ScanBlock(d, static_cast<size_t>(n));
        notes.insert(notes.end(), found.begin(), found.end());
    };
    client.Server = "127.0.0.1";
    client.Port = port_;
    client.Username = "user";
    client.Password = "secret";
    client.FetchSourceTable();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tables.empty() && client.State() == 0; }, 5000));
    EXPECT_EQ(tables, std::vector<std::string>{"MNT"});
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Source table parsed: 1 mount points"), logs.end());
    EXPECT_FALSE(client.ReconnectPending()) << "no reconnection after a source table";

    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    auto port = std::make_shared<SharedPort>(slave);
    client.SetSerialHandle(port);
    client.SetPosition(41.0, 29.0, 20.0);
    client.MountPoint = "MNT";
    client.AutoReconnect = true;
    client.Connect();
    std::string onPty;
    auto readPty = [&] {
        char b[4096];
        ssize_t n;
        while ((n = read(master, b, sizeof b)) > 0) onPty.append(b, static_cast<size_t>(n));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        readPty();
        return !data.empty() && file_.compare(file_.size() - data.size(), data.size(), data) == 0 &&
               data.size() > file_.size() / 2;
    }, 8000)) << "received " << data.size() << " of " << file_.size();
    QTest::qWait(200);
    readPty();
    // What arrived is the file from a chunk boundary on, unchanged, and the pty got the same.
    ASSERT_LE(data.size(), file_.size());
    EXPECT_EQ(data, file_.substr(file_.size() - data.size()));
    size_t start = file_.size() - data.size();
    EXPECT_TRUE(start == 0 || std::find(chunkEnds_.begin(), chunkEnds_.end(), start) != chunkEnds_.end());
    EXPECT_EQ(onPty, data);
    EXPECT_GE(client.BytesSent(), 60) << "GGA report sent at acceptance";
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].stationId, 2001);
    EXPECT_NEAR(notes[0].x, 4212154.7790, 1e-6);

    RtcmReportInput in;
    in.bytes = client.ReceivedData();
    BaseStationMemory memory = detector.Memory();
    auto report = BuildRtcmReport(in, memory);
    EXPECT_TRUE(report.noteText.empty()) << "already noted by the scan";
    EXPECT_EQ(report.messageCounts[1006], report.messageCounts[1074]);
    client.Disconnect();
    port->Revoke();
    close(slave);
    close(master);
}

TEST_F(Str2strCaster, WrongPasswordIsRefused) {
    std::vector<std::pair<int, std::string>> statuses;
    TNorvikNTRIPClient client;
    client.OnStatusChange = [&](TNorvikNTRIPClient*, int s, const std::string& t) { statuses.emplace_back(s, t); };
    client.Server = "127.0.0.1";
    client.Port = port_;
    client.Username = "user";
    client.Password = "wrong";
    client.MountPoint = "MNT";
    client.AutoReconnect = false;
    client.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.size() >= 3; }, 8000));
    EXPECT_EQ(statuses[1], std::make_pair(4, std::string("401 - Invalid username or password")));
    EXPECT_EQ(statuses[2], std::make_pair(0, std::string("Disconnected")));
}
