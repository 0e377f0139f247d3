// The caster client against RTKLIB's str2str as a real NTRIP caster on 127.0.0.1, fed
// with an RTCM 3 file the test encodes (with a time-tag file so the bytes go out over a
// few seconds instead of all at once before anyone connects).
#include "RtcmTestData.h"
#include "Str2strCaster.h"
#include "gnss/BaseStationDetector.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/RtcmReport.h"
#include "platform/SharedPort.h"
#include "support/TestSupport.h"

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

// Each test gets its own caster process, folder and port. file_ keeps the exact bytes the caster
// is fed and chunkEnds_ the offsets between chunks, so a test can judge what it received byte for
// byte.
class Str2strCaster : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, but googletest still
    // calls TearDown, so StopProcess also meets a process_ that was never started.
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
        // 16 chunks of whole frames, released one by one.
        for (int i = 0; i < 16; ++i) {
            // Every chunk holds exactly one 1074, one 1006 and one 1084 frame; the message counts
            // compared at the end of the stream test rest on this.
            std::string chunk = FillerFrame(1074, 180, uint8_t(i)) + StationFrame(s) + FillerFrame(1084, 120, uint8_t(i));
            // Taken before file_ grows, so the sum is the offset just past this chunk: two chunks
            // of 300 bytes would give 300 and 600. Offset 0 is never in the list.
            chunkEnds_.push_back(file_.size() + chunk.size());
            file_ += chunk;
        }
        path_ = dir_ + "/stream.rtcm3";
        WriteTimedStream(path_, file_, chunkEnds_);
        port_ = FreeLocalPort();
        ASSERT_TRUE(StartStr2strCaster(process_, path_, port_));
    }
    void TearDown() override { StopProcess(process_); }

    QString dir_, path_;
    std::string file_;
    std::vector<size_t> chunkEnds_;
    int port_ = 0;
    ChildProcess process_;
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
    // State 0 is awaited too, so the table request has ended before the same client is used for
    // the stream.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tables.empty() && client.State() == 0; }, 60000));
    EXPECT_EQ(tables, std::vector<std::string>{"MNT"});
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Source table parsed: 1 mount points"), logs.end());
    EXPECT_FALSE(client.ReconnectPending()) << "no reconnection after a source table";

    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave, &t);
    // Raw mode keeps the terminal layer from changing binary data, such as turning a 0x0A byte
    // into 0x0D 0x0A, which would break the comparison with the pty.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    // Without O_NONBLOCK the read loop in readPty would block once the pty is empty, and the event
    // loop would stop with it.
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
        // The client may join after the stream has begun, so the data is matched against the tail
        // of the file: 3000 bytes of a 4000-byte file are compared from offset 1000. The match
        // holds only once the last byte is in, and the size check demands more than half the file.
        return !data.empty() && file_.compare(file_.size() - data.size(), data.size(), data) == 0 &&
               data.size() > file_.size() / 2;
    }, 60000)) << "received " << data.size() << " of " << file_.size();
    // Leaves time for surplus bytes to show up and for the pty to catch up before the exact
    // comparisons.
    QTest::qWait(200);
    readPty();
    // What arrived is the file from a chunk boundary on, unchanged, and the pty got the same.
    ASSERT_LE(data.size(), file_.size());
    EXPECT_EQ(data, file_.substr(file_.size() - data.size()));
    size_t start = file_.size() - data.size();
    // Zero is tested apart because chunkEnds_ holds only ends, not the start of the file.
    EXPECT_TRUE(start == 0 || std::find(chunkEnds_.begin(), chunkEnds_.end(), start) != chunkEnds_.end());
    EXPECT_EQ(onPty, data);
    EXPECT_GE(client.BytesSent(), 60) << "GGA report sent at acceptance";
    ASSERT_FALSE(notes.empty());
    // The 1006 frame repeats in every chunk with the same station, yet only one note is expected.
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].stationId, 2001);
    EXPECT_NEAR(notes[0].x, 4212154.7790, 1e-6);

    RtcmReportInput in;
    in.bytes = client.ReceivedData();
    // The report gets what the live scan already learned, so the same station in the same bytes
    // must give no second note.
    BaseStationMemory memory = detector.Memory();
    auto report = BuildRtcmReport(in, memory);
    EXPECT_TRUE(report.noteText.empty()) << "already noted by the scan";
    // Equal only because the data starts on a chunk boundary and runs to the end of the file, so
    // no chunk is counted in part.
    EXPECT_EQ(report.messageCounts[1006], report.messageCounts[1074]);
    client.Disconnect();
    // Revoked before the descriptors are closed: a closed number can be given to the next open,
    // and a late write through the port would land there.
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
    // Three statuses must be in before entries 1 and 2 are read; the first is not checked. With
    // AutoReconnect off, the refusal is followed by the plain end and not by another attempt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.size() >= 3; }, 60000));
    EXPECT_EQ(statuses[1], std::make_pair(4, std::string("401 - Invalid username or password")));
    EXPECT_EQ(statuses[2], std::make_pair(0, std::string("Disconnected")));
}
