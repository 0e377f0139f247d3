// The own boat's track as the screen shows it, in the main window as it first opens: every
// segment appears as it is recorded, in the colour chosen for its fix class, and again in
// that colour when the program opens the project the next time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "canvas/NorvikCanvas.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"

namespace {

using namespace nvs::screen;

// No placement stored for the main window: it opens at its first-run size. The fix classes
// keep the colours the navigation settings window starts with (Fix green, Float yellow).
const QByteArray kSettings =
    "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM31\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
    "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM32\nBaud Rate      =9600\n" NVS_SERIAL_PORT_LINES
    "[GYRO]\nGyro Enabled     =1\n"
    NVS_TM29_GEODESY
    "[SENSOR_FORWARD]\nEnabled=0\n"
    "[NAVIGATION_SETTINGS]\nVesselColor=8388608\nVesselWidth=1\nTrackWidth=3\nTrackDistance=20\n";

constexpr QRgb kYellow = 0xFFFF00, kGreen = 0x008000;

class TracksOnScreen : public ProgramOnScreen {
protected:
    // One fix of the given quality at (lat, lon), heading north, then the map's tick.
    void Fix(double lat, double lon, int quality) {
        const long long before = FNav->Position.State().validFixes;
        char time[16];
        std::snprintf(time, sizeof time, "10%04d.00", ++second_);
        const std::string gga =
            nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + nvs::test::NmeaMinutes(lat, false, 7) + ",N," +
                                    nvs::test::NmeaMinutes(lon, true, 7) + ",E," + std::to_string(quality) +
                                    ",14,0.7,31.250,M,36.800,M,1.0,0001");
        ASSERT_TRUE(pty_->Write(gga + "\r\n" + nvs::test::WithChecksum("HEHDT,0.0,T") + "\r\n"));
        ASSERT_TRUE(WaitFor([&] { return FNav->Position.State().validFixes == before + 1; }, 20000));
        FNav->tMapTimer();
    }
    // Where the boat is on the grid after the last fix.
    static QPointF Boat() { return QPointF(nvs::FixEasting, nvs::FixNorthing); }
    // How many of the points along a recorded segment (between two boat positions, away
    // from its ends where the boat symbol may lie) the screen shows in exactly the colour.
    static int ShownAlong(const QPointF& from, const QPointF& to, QRgb colour) {
        TNorvikCanvas* map = FNav->fcad;
        const QImage shown = ScreenAt(QRect(map->mapToGlobal(QPoint(0, 0)), map->size()));
        int hits = 0;
        for (double t : {0.3, 0.4, 0.5, 0.6, 0.7}) {
            int x, y;
            map->WorldToScreen(from.x() + t * (to.x() - from.x()), from.y() + t * (to.y() - from.y()), x, y);
            bool hit = false;
            for (int dy = -1; dy <= 1 && !hit; ++dy)
                for (int dx = -1; dx <= 1 && !hit; ++dx)
                    hit = shown.rect().contains(x + dx, y + dy) && (shown.pixel(x + dx, y + dy) & 0xFFFFFF) == colour;
            if (hit) ++hits;
        }
        return hits;
    }
    // Whether the screen comes to show the segment in the colour.
    static bool Shows(const QPointF& from, const QPointF& to, QRgb colour, int* hits) {
        return WaitFor([&] {
            QApplication::processEvents();
            *hits = ShownAlong(from, to, colour);
            return *hits >= 4;
        }, 20000);
    }
    std::unique_ptr<nvs::test::PtyPort> pty_;
    int second_ = 0;
};

TEST_F(TracksOnScreen, EachSegmentIsShownAsItGrowsInItsFixClassColour) {
    pty_ = std::make_unique<nvs::test::PtyPort>(31);
    ASSERT_TRUE(pty_->ok());
    nvs::test::WriteAll(SettingsPath(), kSettings);
    nvs::SettingsFile::Main().Reload();
    Start();
    ASSERT_EQ(FNav->size(), QSize(987, 551)) << "not the first-run window";
    // The windows that open with the main one are closed, as the user does: the map is seen whole.
    Offsets->close();
    Navset->close();
    ASSERT_TRUE(WaitFor([] { return !Offsets->isVisible() && !Navset->isVisible(); }, 10000));
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    // "Start Tracklining (main vessel)" from the map's context menu.
    FNav->MainTrackliningItem->trigger();
    ASSERT_TRUE(FNav->MainTracklining);

    // The boat sails north 25 m a fix: the first fix anchors the track, each next one is a
    // segment from the last point.
    const double metre = 1.0 / 111000.0;
    double lat = 41.0;
    Fix(lat, 29.0, 5);
    std::vector<QPointF> at{Boat()};
    const auto sail = [&](int quality) {
        lat += 25 * metre;
        Fix(lat, 29.0, quality);
        at.push_back(Boat());
    };
    int hits = -1;
    // Float: the first segment is on the screen at once, yellow, and so is each next one.
    sail(5);
    EXPECT_TRUE(Shows(at[0], at[1], kYellow, &hits)) << "first float segment: " << hits << " of 5 points";
    for (int i = 0; i < 3; ++i) sail(5);
    for (size_t i = 1; i + 1 < at.size(); ++i)
        EXPECT_TRUE(Shows(at[i], at[i + 1], kYellow, &hits)) << "float segment " << i << ": " << hits << " of 5 points";
    // Fixed RTK: green from its first segment.
    const size_t firstFixed = at.size() - 1;
    sail(4);
    sail(4);
    for (size_t i = firstFixed; i + 1 < at.size(); ++i)
        EXPECT_TRUE(Shows(at[i], at[i + 1], kGreen, &hits)) << "fixed segment " << i << ": " << hits << " of 5 points";
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());

    // The next start opens the project again, with the same view: the same colours.
    Stop();
    Start();
    Offsets->close();
    Navset->close();
    ASSERT_TRUE(WaitFor([] { return !Offsets->isVisible() && !Navset->isVisible(); }, 10000));
    EXPECT_TRUE(Shows(at[1], at[2], kYellow, &hits)) << "float after reopening: " << hits << " of 5 points";
    EXPECT_TRUE(Shows(at[firstFixed], at[firstFixed + 1], kGreen, &hits)) << "fixed after reopening: " << hits << " of 5 points";
}

}  // namespace
