// What the display says once a source has stopped, through the program: the receiver on COM7
// and an NMEA DPT sounder on COM8, each a pseudo-terminal.
// - After Stop the realtime panel shows no depth, and not on the green of a live sounder.
// - A receiver that falls silent is reported on the map's banner as silent, with the seconds
//   counting on, not as having sent no valid position; a GGA that does come without one is
//   reported so.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <string>

#include "RealtimeSurveyFixture.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "support/DrawnText.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TfRealtime.h"

namespace {

const std::string kGga = nvs::test::WithChecksum("GNGGA,100001.00,4101.8000000,N,02900.6000000,E,4,14,0.7,31.250,M,"
                                                 "36.800,M,1.0,0001");

class NothingLiveThatIsNot : public nvs::test::RealtimeSurveyFixture {
protected:
    NothingLiveThatIsNot() : RealtimeSurveyFixture("nothinglive") {}
};

// The text of the map's status banner as the map draws it: the one text drawn inside the
// banner's box.
std::string DrawnBanner() {
    const QRect box = nvs::CanvasRenderer::StatusBoxRect(*FNav->fcad);
    std::string found;
    for (const nvs::test::DrawnTextItem& item : nvs::test::DrawnText::Of(FNav->fcad))
        if (box.contains(item.at.toPoint())) found += item.text.toStdString();
    return found;
}

bool Lime(const QGroupBox* frame) {
    const QColor c = frame->palette().color(QPalette::Window);
    return c.green() > 200 && c.red() < 80 && c.blue() < 80;
}

TEST_F(NothingLiveThatIsNot, AfterStopTheRealtimePanelShowsNoDepth) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(NVS_DPT_SURVEY_SETTINGS(0)));
    ASSERT_NE(fRealtime, nullptr);
    fRealtime->show();
    ASSERT_TRUE(gps.Write(kGga + "\r\n"));
    ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum("SDDPT,18.01,0.5") + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([] { return fRealtime->lDepthHi->text() == "18.51"; }, 30000));
    EXPECT_TRUE(Lime(fRealtime->DepthFrameHi));

    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
    EXPECT_EQ(fRealtime->lDepthHi->text(), "--.--") << "a depth shown after Stop";
    EXPECT_EQ(fRealtime->lDepthLo->text(), "--.--");
    EXPECT_FALSE(Lime(fRealtime->DepthFrameHi)) << "the depth frame still in the colour of a live sounder";
}

TEST_F(NothingLiveThatIsNot, ASilentReceiverIsReportedAsSilentAndAnEmptyGgaAsEmpty) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(NVS_DPT_SURVEY_SETTINGS(0)));
    // A shorter idle interval than the 10 s of the settings, so the test does not wait that long.
    FNav->ZGPS1->IdleInterval = 1000;
    ASSERT_TRUE(gps.Write(kGga + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->FixCurrent(); }, 30000));

    // Silent: said as such on the map's banner, and the count goes on. Read from what the map
    // draws, where the surveyor reads it.
    std::string banner;
    const auto silentFor = [&] {
        banner = DrawnBanner();
        int n = -1;
        return std::sscanf(banner.c_str(), "No position received for %d s", &n) == 1 ? n : -1;
    };
    ASSERT_TRUE(nvs::test::WaitFor([&] { return silentFor() >= 0; }, 60000)) << "the banner reads: " << banner;
    const int first = silentFor();
    EXPECT_TRUE(nvs::test::WaitFor([&] { return silentFor() > first; }, 30000)) << "the banner reads: " << banner;

    // A GGA without a position: no valid position, and no silence to count.
    ASSERT_TRUE(gps.Write(nvs::test::WithChecksum("GNGGA,100009.00,,,,,0,00,,,M,,M,,") + "\r\n"));
    EXPECT_TRUE(nvs::test::WaitFor([] { return nvs::StatusLineText == "*** EMPTY GGA - NO POSITION ***"; }, 30000))
        << nvs::StatusLineText;
    EXPECT_TRUE(nvs::test::WaitFor([&] { return (banner = DrawnBanner()) == "NO VALID POSITION RECEIVED"; }, 30000))
        << "the banner reads: " << banner;
    FNav->bRealtime->click();
}

}  // namespace
