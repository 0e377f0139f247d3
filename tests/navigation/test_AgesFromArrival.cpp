// A fix counts as current from when its GGA arrived, not from when the program got round to
// it: the main window offscreen, the position receiver on COM7 and the sounder on COM8, both
// pseudo-terminals. While the GUI thread is held up, a GGA arrives, a depth 0.2 s after it and
// another 1.5 s after it; once the GUI thread is free all three are handled at once. The first
// depth's row carries the GGA (within the fix's 1 s bound of its arrival), the second's says
// there is no fix: handled together, they keep what their arrival times make of them.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "RealtimeSurveyFixture.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::Fields;

const char* kSettings =
    NVS_GPS_ON_COM7
    NVS_SOUNDER_ON_COM8(1, 115200)
    "cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n"
    NVS_GEODESY_TM27
    "[NAVIGATION_SETTINGS]\nedDepthAlert=0.1\nBackgroundColor=16777215\n";

std::string Gga(int tenths, double latMinutes) {
    const int secs = tenths / 10;
    char body[160];
    std::snprintf(body, sizeof body, "GNGGA,10%02d%02d.%d0,41%09.6f,N,02859.400000,E,4,12,0.8,10.0,M,30.0,M,,",
                  secs / 60 % 60, secs % 60, tenths % 10, latMinutes);
    return nvs::test::WithChecksum(body) + "\r\n";
}

std::string Depth(double metres) {
    char body[64];
    std::snprintf(body, sizeof body, "SDDPT,%.2f,0.5", metres);
    return nvs::test::WithChecksum(body) + "\r\n";
}

class AgesFromArrival : public nvs::test::RealtimeSurveyFixture {
protected:
    AgesFromArrival() : RealtimeSurveyFixture("arrival") {}
};

TEST_F(AgesFromArrival, LinesHandledTogetherKeepTheAgesOfTheirArrival) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(kSettings));
    // Under way at 5 Hz for a while: the receiver's interval is known, a fix is current 1 s.
    int tenths = 0;
    for (int i = 0; i < 10; ++i) {
        const long long before = FNav->Position.State().validFixes;
        tenths += 2;
        ASSERT_TRUE(gps.Write(Gga(tenths, 1.0 + tenths / 1000.0)));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == before + 1; }, 30000));
        QTest::qWait(200);
    }
    ASSERT_EQ(FNav->OwnFixAge.CurrentForMs(), 1000);

    // The GUI thread is held up (no event runs) while the three lines arrive.
    const long long depthsBefore = FNav->SounderLines;
    tenths += 2;
    const double lastLat = 1.0 + tenths / 1000.0;
    ASSERT_TRUE(gps.Write(Gga(tenths, lastLat)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(sounder.Write(Depth(6.01)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    ASSERT_TRUE(sounder.Write(Depth(6.02)));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == depthsBefore + 2; }, 30000));

    const QByteArray bytes = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath));
    QList<QByteArray> rows = bytes.split('\n');
    rows.pop_back();
    ASSERT_GE(rows.size(), 3);
    const std::vector<std::string> first = Fields(rows[rows.size() - 2].trimmed().toStdString());
    const std::vector<std::string> second = Fields(rows[rows.size() - 1].trimmed().toStdString());
    ASSERT_EQ(first.size(), 18u);
    ASSERT_EQ(second.size(), 18u);
    EXPECT_NEAR(std::stod(first[9]), 6.01, 1e-9);
    EXPECT_EQ(first[14], "4") << "arrived 0.2 s after the GGA: the fix was current";
    EXPECT_NEAR(std::stod(first[1]), 41.0 + lastLat / 60.0, 1e-9);
    EXPECT_NEAR(std::stod(second[9]), 6.02, 1e-9);
    EXPECT_EQ(second[14], "0") << "arrived 1.5 s after the GGA: the fix had aged";
    EXPECT_EQ(second[1], "");
}

}  // namespace
