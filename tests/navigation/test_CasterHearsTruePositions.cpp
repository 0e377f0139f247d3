// The position reports the caster receives, through the whole program: the program started
// offscreen from a settings file that stores the caster (so it connects at start-up) with
// "From GPS", the position receiver on a pty that the test feeds, and a caster on 127.0.0.1
// that records every GGA report it is sent and when. A report carries the receiver's current
// fix and nothing else: none before the first fix, none during an outage, none at 0, 0.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <chrono>
#include <mutex>
#include <regex>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/NtripProtocol.h"
#include "gnss/RtcmTestData.h"
#include "gnss/TestCaster.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"

namespace {

using namespace nvs;
using namespace nvs::test;
using Clock = std::chrono::steady_clock;

struct Report {
    Clock::time_point arrived;
    std::string position;  // latitude and longitude fields as sent
};

class CasterHearsTruePositions : public ProgramFixture {
protected:
    CasterHearsTruePositions() : ProgramFixture("gga") {}

    // Reports seen so far, each with the time the caster read it.
    std::vector<Report> Reports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    void Record(const std::string& received) {
        static const std::regex gga(R"(\$GPGGA,\d{6},([0-9.]+,[NS],[0-9.]+,[EW]),[^\r]*\r\n)");
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> all;
        for (auto it = std::sregex_iterator(received.begin(), received.end(), gga); it != std::sregex_iterator(); ++it)
            all.push_back((*it)[1]);
        for (size_t i = reports_.size(); i < all.size(); ++i) reports_.push_back({Clock::now(), all[i]});
    }

    std::mutex mutex_;
    std::vector<Report> reports_;
};

TEST_F(CasterHearsTruePositions, NoneBeforeTheFirstFixNoneDuringAnOutageAndOnlyTheFix) {
    // The caster streams a frame every 100 ms and reads what the client sends in between.
    TestCaster caster([this](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "ICY 200 OK\r\n");
        while (!k.Stopping()) {
            k.Drain(fd, 100);
            Record(k.Received());
            if (!TestCaster::SendAll(fd, FillerFrame(1074, 60))) break;
        }
    });
    PtyPort receiver(7);
    ASSERT_TRUE(receiver.ok());
    WriteSettings(NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(0, 9600) "[SENSOR_FORWARD]\nEnabled=0\n" NVS_GEODESY_TM27
                  "[NTRIP]\nServer=127.0.0.1\nPort=" +
                  QByteArray::number(caster.Port()) +
                  "\nUsername=user\nPassword=secret\nMountPoint=MNT\nAutoConnect=1\nUseManualPosition=0\n"
                  "Latitude=0.0\nLongitude=0.0\n");
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    ASSERT_NE(frmNTRIPSettings, nullptr);
    TNorvikNTRIPClient& client = *frmNTRIPSettings->NtripClient;
    // Reports every second rather than every ten, so an outage of a few seconds would show
    // several. Set before the start-up connection, 500 ms away.
    client.GGAInterval = 1;
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << MessageSink::RecordedTexts().join('|').toStdString();

    // Connected and streaming, the receiver silent: the caster hears nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.State() == 3; }, 60000))
        << frmNTRIPSettings->LogLines().join('\n').toStdString();
    QTest::qWait(2500);
    EXPECT_TRUE(Reports().empty()) << "before the first fix: " << Reports().front().position;

    // The receiver reports a fix five times a second for three seconds.
    const auto feed = [&](double latitude, double longitude, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        Clock::time_point last;
        while (Clock::now() < end) {
            receiver.Write(BuildGgaReportNow(latitude, longitude, 12.0) + "\r\n");
            last = Clock::now();
            QTest::qWait(200);
        }
        return last;
    };
    const Clock::time_point lastOfFirst = feed(41.1, 29.2, 3000);
    ASSERT_FALSE(Reports().empty()) << "the fix is reported";
    const size_t firstCount = Reports().size();
    EXPECT_GE(firstCount, 2u) << "at once and then every second";

    // An outage: the receiver falls silent for five seconds. The fix is current for a second
    // after its last sentence; what the caster reads later than two seconds after it (a
    // busy machine's margin) was sent during the outage.
    QTest::qWait(5000);
    const size_t duringOutage = Reports().size();
    for (const Report& r : Reports())
        EXPECT_LT(r.arrived - lastOfFirst, std::chrono::seconds(2)) << "a report during the outage: " << r.position;

    feed(41.3, 29.4, 3000);
    ASSERT_GT(Reports().size(), duringOutage) << "the fix after the outage is reported";
    for (const Report& r : Reports())
        EXPECT_TRUE(r.position == "4106.0000,N,02912.0000,E" || r.position == "4118.0000,N,02924.0000,E")
            << "only the receiver's fixes, never the window's fields or 0, 0: " << r.position;
    EXPECT_EQ(Reports().back().position, "4118.0000,N,02924.0000,E");
    client.Disconnect();
    FNav->bRealtime->click();
}

}  // namespace
