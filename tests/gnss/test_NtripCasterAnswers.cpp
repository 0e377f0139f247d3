// What the NTRIP client window takes from the caster and tells it, against scripted casters
// on 127.0.0.1: a stream is taken only when the answer says it is one, the RTCM report
// reads the current connection's stream only, and a typed position reaches the caster only
// when it is one.
#include "NtripWindowFixture.h"
#include "gnss/RtcmMessages.h"
#include "platform/SharedPort.h"
#include "support/PtyPort.h"
#include "platform/TickCount.h"

#include <QSignalSpy>
#include <atomic>
#include <regex>

using namespace nvs;
using namespace nvs::test;

namespace {

}  // namespace

TEST_F(NtripWindowTest, AStreamIsTakenOnlyWhenTheAnswerSaysItIsOne) {
    const std::string stream = TestStream();
    const std::string page = "<html><body>Please log in to the ship's network. Error 4012.</body></html>";
    struct Case {
        const char* name;
        std::string answer;  // what the caster says before its bytes
        std::string body;    // the bytes that follow
        bool taken;
        std::string told;    // the log line that says what came back (refusals)
    };
    // Refusals first: AutoConnect is saved by the first stream taken.
    const std::vector<Case> cases = {
        {"captive portal page behind HTTP 200",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n", page,
         false, "Not a correction stream: HTTP/1.1 200 OK (text/html)"},
        {"HTTP 200 without a content type", "HTTP/1.0 200 OK\r\nServer: web\r\n\r\n", stream, false,
         "Not a correction stream: HTTP/1.0 200 OK"},
        {"NTRIP 1 stream", "ICY 200 OK\r\n", stream, true, ""},
        {"NTRIP 2 stream", "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nContent-Type: gnss/data\r\n\r\n", stream, true,
         ""},
    };
    TfrmNTRIPSettings* w = Create();
    ReceiverPty receiver;
    w->SetGpsSerialPort(std::make_shared<SharedPort>(receiver.slave), "COM4");
    w->SetVesselPosition(41.0, 29.0, 20.0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestCaster caster([&k](TestCaster& c, int fd, int) {
            c.ReadRequest(fd);
            TestCaster::SendAll(fd, k.answer + k.body);
            c.Drain(fd, 120000);  // until the client hangs up
        });
        QStringList captions;
        const QMetaObject::Connection seen =
            QObject::connect(w, &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
        const int64_t receivedBefore = w->NtripClient->TotalBytesReceived();
        PointAt(w, caster.Port());
        w->btnConnect->click();
        if (k.taken) {
            std::string onPty;
            ASSERT_TRUE(WaitFor([&] {
                onPty += receiver.ReadMaster();
                // The port is written before the window hears of the block.
                return onPty.size() >= stream.size() && captions.contains("Norvik NTRIP Client - Receiving Data");
            }, 60000)) << captions.join('|').toStdString();
            EXPECT_EQ(onPty, stream) << "the stream's bytes, none of the answer's header";
            EXPECT_EQ(OnDisk().ReadString("NTRIP", "AutoConnect", ""), "1");
        } else {
            ASSERT_TRUE(WaitFor([&] { return HasLog(w, QString::fromStdString(k.told)); }, 60000))
                << w->LogLines().join('\n').toStdString();
            ASSERT_TRUE(WaitFor([&] { return w->NtripClient->State() == 0 || w->NtripClient->ReconnectPending(); }, 60000));
            EXPECT_TRUE(captions.contains("Norvik NTRIP Client - Error")) << captions.join('|').toStdString();
            EXPECT_FALSE(captions.contains("Norvik NTRIP Client - Receiving Data")) << captions.join('|').toStdString();
            EXPECT_FALSE(w->NtripClient->Connected());
            EXPECT_EQ(w->NtripClient->TotalBytesReceived(), receivedBefore) << "nothing taken as corrections";
            EXPECT_EQ(OnDisk().ReadString("NTRIP", "AutoConnect", ""), "0") << "a refused answer is no connection to keep";
            QTest::qWait(100);
            EXPECT_EQ(receiver.ReadMaster(), "") << "nothing of the answer reaches the receiver";
        }
        QObject::disconnect(seen);
        w->NtripClient->Disconnect();
    }
}

TEST_F(NtripWindowTest, TheRtcmReportCoversTheCurrentConnectionOnly) {
    ASSERT_TRUE(EnsureDataFolders());
    // Mount point "B2101": station 2101 with its antenna and receiver descriptor and MSM4
    // observations; "B42": station 42's position and MSM7 observations, no descriptor.
    StationFields s2101 = TestStation();
    s2101.stationId = 2101;
    StationFields s42 = TestStation();
    s42.stationId = 42;
    s42.x += 1000;
    std::string first, second;
    for (int i = 0; i < 4; ++i)
        first += FillerFrame(1074, 200, uint8_t(i)) + StationFrame(s2101) +
                 Descriptor1033(2101, "TRM59800.00     NONE", 1, "5000112233", "TRIMBLE NETR9", "5.45", "5036K69");
    for (int i = 0; i < 3; ++i) second += FillerFrame(1077, 180, uint8_t(i)) + StationFrame(s42);
    TestCaster caster([&](TestCaster& k, int fd, int) {
        const std::string request = k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n" + (request.rfind("GET /B42 ", 0) == 0 ? second : first));
        k.Drain(fd, 120000);  // until the client hangs up
    });
    TfrmNTRIPSettings* w = Create();
    w->SetVesselPosition(41.0, 29.0, 20.0);
    const auto report = [&] {
        w->Button1->click();
        return fRTCMParsing ? fRTCMParsing->Lines() : std::vector<std::string>{};
    };
    const auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };

    PointAt(w, caster.Port(), QStringLiteral("B2101"));
    w->btnConnect->click();
    ASSERT_TRUE(WaitFor([&] { return w->NtripClient->BytesReceived() >= static_cast<int64_t>(first.size()); }, 60000));
    std::vector<std::string> lines = report();
    ASSERT_TRUE(has(lines, "Station ID: 2101")) << "the first stream is reported";
    EXPECT_TRUE(has(lines, "Antenna Type: TRM59800.00     NONE"));

    // The surveyor moves to another base.
    w->btnConnect->click();
    ASSERT_FALSE(w->NtripClient->Connected());
    PointAt(w, caster.Port(), QStringLiteral("B42"));
    w->btnConnect->click();
    ASSERT_TRUE(WaitFor([&] { return w->NtripClient->BytesReceived() >= static_cast<int64_t>(second.size()); }, 60000));
    lines = report();
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_TRUE(has(lines, "Buffer size: " + std::to_string(second.size()) + " bytes")) << all;
    EXPECT_TRUE(has(lines, "Station ID: 42")) << all;
    EXPECT_EQ(all.find("TRM59800"), std::string::npos) << "station 2101's antenna is no part of station 42's report\n" << all;
    EXPECT_EQ(all.find("Receiver Type"), std::string::npos) << all;
    EXPECT_EQ(all.find("1074 - "), std::string::npos) << "nor are its messages counted\n" << all;
    EXPECT_EQ(all.find("1033 - "), std::string::npos) << all;
    EXPECT_TRUE(has(lines, "  1077 - " + std::string(RtcmMessageName(1077)) + " (x3)")) << all;
    EXPECT_TRUE(has(lines, "  1006 - " + std::string(RtcmMessageName(1006)) + " (x3)")) << all;
    EXPECT_TRUE(has(lines, "Total: 6 RTCM messages parsed")) << all;
    w->NtripClient->Disconnect();
}

TEST_F(NtripWindowTest, ATypedPositionReachesTheCasterOnlyWhenItIsOne) {
    // A caster that answers and then sends a frame every 50 ms, recording every report.
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n");
        while (!k.Stopping()) {
            k.Drain(fd, 50);
            if (!TestCaster::SendAll(fd, FillerFrame(1074, 60))) break;
        }
    });
    TfrmNTRIPSettings* w = Create();
    PointAt(w, caster.Port());
    w->rbManual->click();
    ASSERT_TRUE(w->rbManual->isChecked());
    // A typed value that is no latitude or longitude is refused by its field when Connect
    // finishes it; a pair of numbers that is no position by Connect itself. Nothing connects.
    struct Refused {
        const char* latitude;
        const char* longitude;
        const char* said;
        bool logged;  // Connect's own refusal is also in the window's log
    };
    const Refused refused[] = {
        {"0.0", "0.0", "Manual position refused: 0, 0 is no position: type the boat's latitude and longitude", true},
        {"91", "29",
         "Latitude: 91 degrees is out of range; it takes a number from -90 to 90 degrees. 0.0 degrees stays in force.",
         false},
        {"41,5", "29",
         "Latitude: '41,5' is not a number; it takes a number from -90 to 90 degrees, with '.' as the decimal point. "
         "0.0 degrees stays in force.",
         false},
        {"41.5", "-180.5",
         "Longitude: -180.5 degrees is out of range; it takes a number from -180 to 180 degrees. 0.0 degrees stays "
         "in force.",
         false},
        {"41.5", "east",
         "Longitude: 'east' is not a number; it takes a number from -180 to 180 degrees, with '.' as the decimal "
         "point. 0.0 degrees stays in force.",
         false},
    };
    for (const Refused& k : refused) {
        SCOPED_TRACE(k.latitude + std::string(" ") + k.longitude);
        // The position in force before each try is the stored 0, 0.
        w->edtLatitude->setText(QStringLiteral("0.0"));
        w->edtLongitude->setText(QStringLiteral("0.0"));
        w->btnConnect->click();
        MessageSink::ClearRecorded();
        w->edtLatitude->setText(QString::fromLatin1(k.latitude));
        w->edtLongitude->setText(QString::fromLatin1(k.longitude));
        w->btnConnect->click();
        if (k.logged) EXPECT_TRUE(HasLog(w, QString::fromUtf8(k.said))) << w->LogLines().join('\n').toStdString();
        EXPECT_EQ(MessageSink::RecordedTexts(), QStringList{QString::fromUtf8(k.said)});
        EXPECT_FALSE(w->NtripClient->HasWorker()) << "nothing connects";
        EXPECT_EQ(w->btnConnect->text(), "Connect");
    }
    QTest::qWait(100);
    EXPECT_EQ(caster.Connections(), 0);

    w->edtLatitude->setText(QStringLiteral("41.5"));
    w->edtLongitude->setText(QStringLiteral("-29.25"));
    w->NtripClient->GGAInterval = 1;
    w->btnConnect->click();
    ASSERT_TRUE(WaitFor([&] { return GgaPositions(caster.Received()).size() >= 2; }, 60000)) << caster.Received();
    for (const std::string& p : GgaPositions(caster.Received())) EXPECT_EQ(p, "4130.0000,N,02915.0000,W");

    // Back to the receiver's position while connected: nothing more until it has a fix.
    w->rbFromGPS->click();
    QTest::qWait(200);  // a report being sent as the switch came may still arrive
    const size_t before = GgaPositions(caster.Received()).size();
    QTest::qWait(2500);
    EXPECT_EQ(GgaPositions(caster.Received()).size(), before) << "no report of the typed position any more";
    w->SetVesselPosition(40.25, 28.5, 3.0, TickCount() + 60000);
    ASSERT_TRUE(WaitFor([&] { return GgaPositions(caster.Received()).size() > before; }, 60000));
    EXPECT_EQ(GgaPositions(caster.Received()).back(), "4015.0000,N,02830.0000,E");
    w->NtripClient->Disconnect();
}
