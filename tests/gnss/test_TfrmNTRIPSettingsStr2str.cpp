// The NTRIP client window against RTKLIB's str2str as a real caster on 127.0.0.1, fed
// with an RTCM 3 file the test encodes (with a time-tag file, so the bytes go out over a
// few seconds): source table through the window's button, corrections to a receiver pty,
// the base station in the log and the Events log, and the RTCM report of what arrived.
#include "NtripWindowFixture.h"
#include "Str2strCaster.h"
#include "platform/SharedPort.h"
#include "support/PtyPort.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace nvs;
using namespace nvs::test;

namespace {

class NtripWindowStr2str : public NtripWindowTest {
protected:
    void SetUp() override {
        NtripWindowTest::SetUp();
        if (QStandardPaths::findExecutable("str2str").isEmpty()) GTEST_SKIP() << "str2str (rtklib) not installed";
        // 20 chunks of whole frames, released one by one.
        std::vector<size_t> chunkEnds;
        for (int i = 0; i < 20; ++i) {
            file_ += FillerFrame(1074, 180, uint8_t(i)) + StationFrame(TestStation()) + FillerFrame(1084, 120, uint8_t(i));
            chunkEnds.push_back(file_.size());
        }
        const QString path = root_ + "/stream.rtcm3";
        WriteTimedStream(path, file_, chunkEnds);
        port_ = FreeLocalPort();
        ASSERT_TRUE(StartStr2strCaster(process_, path, port_));
    }
    void TearDown() override {
        if (frmNTRIPSettings && frmNTRIPSettings->NtripClient) frmNTRIPSettings->NtripClient->Disconnect();
        StopProcess(process_);
        NtripWindowTest::TearDown();
    }

    std::string file_;
    int port_ = 0;
    ChildProcess process_;
};

}  // namespace

TEST_F(NtripWindowStr2str, SourceTableCorrectionsBaseStationAndReport) {
    ASSERT_TRUE(EnsureDataFolders());
    TfrmNTRIPSettings* w = Create();
    TickWatch ticks;
    PointAt(w, port_, QString());
    w->btnFetchSources->click();
    ASSERT_TRUE(WaitFor([&] { return HasLog(w, "Found 1 mount points"); }, 60000));
    ASSERT_EQ(w->boxMountpoint->count(), 1);
    EXPECT_EQ(w->boxMountpoint->currentText(), "MNT");

    ReceiverPty receiver;
    auto handle = std::make_shared<SharedPort>(receiver.slave);
    w->SetGpsSerialPort(handle, "COM3");
    w->SetVesselPosition(41.0, 29.0, 20.0);
    w->btnConnect->click();
    std::string onPty;
    ASSERT_TRUE(WaitFor([&] {
        onPty += receiver.ReadMaster();
        return onPty.size() > file_.size() / 2 && file_.compare(file_.size() - onPty.size(), onPty.size(), onPty) == 0;
    }, 10000)) << "received " << onPty.size() << " of " << file_.size();
    EXPECT_EQ(onPty, file_.substr(file_.size() - onPty.size())) << "the file's tail, unchanged";
    EXPECT_EQ(w->windowTitle(), "Norvik NTRIP Client - Receiving Data");
    EXPECT_EQ(w->LogLines().filter(QRegularExpression("^.{9}Base #2001: ")).size(), 1);
    EXPECT_EQ(ReadAll(QString::fromStdString(EventsLogPath())).count("NTRIP Base Station #2001: "), 1);

    w->Button1->click();
    ASSERT_NE(fRTCMParsing, nullptr);
    const std::vector<std::string> lines = fRTCMParsing->Lines();
    auto count = [&](const std::string& prefix) {
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) return std::stoi(l.substr(l.find("(x") + 2));
        return 0;
    };
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Station ID: 2001"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  X: 4212154.7790 m"), lines.end());
    EXPECT_GT(count("  1006 - "), 0);
    EXPECT_EQ(count("  1006 - "), count("  1084 - "));
    EXPECT_LE(count("  1074 - ") - count("  1006 - "), 1) << "a chunk cut by the 8192-byte window";

    w->btnConnect->click();
    EXPECT_TRUE(HasLog(w, "Disconnecting (manual)..."));
    handle->Revoke();
    EXPECT_LT(ticks.Longest(), 1000) << "the window stays responsive throughout";
}

TEST_F(NtripWindowStr2str, WrongPasswordShowsError) {
    TfrmNTRIPSettings* w = Create();
    PointAt(w, port_);
    w->edtPassword->setText("wrong");
    w->NtripClient->ReconnectIntervalMs = 60000;
    QStringList captions;
    QObject::connect(w, &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    w->btnConnect->click();
    // Refused, and the next attempt of the round waits: the window says so, and its button
    // ends the round.
    ASSERT_TRUE(WaitFor([&] { return w->windowTitle().startsWith("Norvik NTRIP Client - Retrying (attempt 1 of 10, next in "); },
                        60000))
        << w->windowTitle().toStdString();
    EXPECT_EQ(w->btnConnect->text(), "Disconnect");
    EXPECT_TRUE(w->btnFetchSources->isEnabled());
    EXPECT_FALSE(w->WasReceiving);
    EXPECT_TRUE(captions.contains("Norvik NTRIP Client - Error")) << captions.join('|').toStdString();
}
