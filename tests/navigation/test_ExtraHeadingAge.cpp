// An extra boat's direction through the program: the main window offscreen in a temporary home,
// the own receiver on COM7 and one extra boat (GGA, RMC and HDT) on COM11, both pseudo-terminals,
// the helmsman view open and following the extra boat head-up.
//
// An extra boat's heading is used only while it is current: an HDT older than its bound is no
// heading. Without a current heading its reported course stands in while the boat moves (and
// while the RMC that brought it is current); with neither, and no course made good from its
// positions, the boat has no direction: its symbol on both maps is a cross without a bow, and
// the helmsman view following it keeps its turn. A boat that falls silent loses its heading with
// its fix. Each epoch is checked on both maps by the drawn symbols and by the head-up turn,
// against PROJ's grid bearing of the direction that must be in force, worked out before
// anything is sent.
#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "support/MicroSpot.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "support/TestSupport.h"
#include "support/TmGridPeer.h"

namespace {

using nvs::test::BowBearing;
using nvs::test::CrossArms;
using nvs::test::Dir;
using nvs::test::Expected;
using nvs::test::LineBearing;
using nvs::test::PeerExpected;
using nvs::test::Spot;
using nvs::test::Turn;

QByteArray Settings() {
    return QByteArray("[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
                      "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\n"
                      "Baud Rate      =9600\n" NVS_SERIAL_PORT_LINES
                      "[GYRO]\nGyro Enabled     =1\n" NVS_GEODESY_TM27 "cbUseLCCProjection=0\n"
                      "[SENSOR_FORWARD]\nEnabled=0\n"
                      "[NAVIGATION_SETTINGS]\nTrackDistance=5\nTrackWidth=2\nVesselColor=255\nVesselWidth=3\n"
                      "[VESSEL_SHAPE]\nNumber of circles=1\nRadious of first circle=10\nCirecle offset interval=10\n"
                      "Left right offset of arrow=10\nArrow length to bow=500\n"
                      "[MULTI_VESSEL]\nCount=1\n"
                      "[GPS2]\nName=B2\nEnabled=1\nColor=65280\nPort=COM11\nBaudRate=115200\nBArrow=500\nLArrow=10\n"
                      "Radious=10\nInterval=10\nAmount=1\n");
}

class ExtraHeadingAge : public nvs::test::ProgramFixture {
protected:
    ExtraHeadingAge() : ProgramFixture("extraheadingage") {}
    void TearDown() override {
        ProgramFixture::TearDown();
        nvs::ExtraVessels.clear();
    }
};

// One extra boat through a current gyro, a gyro that stops while the boat moves and while it
// lies still, and the first sentences after an outage: both maps and the head-up view after
// every epoch.
TEST_F(ExtraHeadingAge, AnExtraBoatsHeadingIsUsedOnlyWhileCurrent) {
    nvs::test::PtyPort own(7);
    ASSERT_TRUE(own.ok());
    nvs::test::PtyPort boat(11);
    ASSERT_TRUE(boat.ok());

    enum class Before { Nothing, GyroFallsSilent, Outage };
    struct Row {
        const char* name;
        Before before;
        const char* order;  // the epoch's sentences in order: H HDT, R RMC, G GGA
        double hdt;         // heading sent
        double course;      // course over ground sent
        double knots;       // speed over ground sent
        Dir shown;          // the direction both maps show after the epoch
    };
    const Row rows[] = {
        {"current gyro east, moving north", Before::Nothing, "HRG", 90, 0, 6.0, Dir::East},
        {"current gyro east, lying still", Before::Nothing, "HRG", 90, 0, 0.0, Dir::East},
        {"gyro that stopped, moving south", Before::GyroFallsSilent, "RG", 90, 180, 6.0, Dir::South},
        {"gyro that stopped, moving south, again", Before::Nothing, "RG", 90, 180, 6.0, Dir::South},
        {"gyro that stopped, lying still", Before::Nothing, "RG", 90, 180, 0.0, Dir::None},
        {"gyro back east, lying still", Before::Nothing, "HRG", 90, 0, 0.0, Dir::East},
        {"first epoch after an outage, its GGA before its HDT", Before::Outage, "G", 90, 0, 0.0, Dir::None},
        {"first epoch after an outage, its HDT north", Before::Nothing, "H", 0, 0, 0.0, Dir::North},
        {"second epoch after the outage, heading north, course east", Before::Nothing, "HRG", 0, 90, 6.0, Dir::North},
    };
    constexpr size_t kRows = std::size(rows);

    // Each epoch with a GGA a few centimetres north of the last, two degrees east of the central
    // meridian (convergence about 1.3 degrees): the whole run stays within a fix's wander, so
    // the boat's track never gives it a course made good. PROJ first: nothing runs beside the
    // program between a fix and its check.
    std::vector<Spot> spots;
    Spot at{41LL * 60000000, 29LL * 60000000};
    for (const Row& r : rows) {
        if (std::string(r.order).find('G') != std::string::npos) at.latMicro += 30;
        spots.push_back(at);
    }
    const std::vector<Expected> expected = PeerExpected(spots);
    ASSERT_EQ(expected.size(), kRows);

    ASSERT_NO_FATAL_FAILURE(LaunchAndShowSettingsOnce(Settings()));
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("\n").toStdString();
    ASSERT_EQ(nvs::ExtraVessels.size(), 1u);
    ASSERT_EQ(FNav->ExtraGPS.size(), 1u);
    const nvs::ExtraVessel& v = nvs::ExtraVessels[0];

    // The own boat once, with a heading, so the helmsman view has a boat of its own.
    ASSERT_TRUE(own.Write(nvs::test::SpotHdt(0) + "\r\n" + nvs::test::SpotGga("095959.00", spots[0]) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 1; }));
    FNav->HelsmanWindow1Click();
    ASSERT_TRUE(FNav->HelmHeadUp);
    TNorvikCanvas* helm = FNav->HelmCanvas;
    ASSERT_NE(helm, nullptr);
    ASSERT_NE(FNav->HelmCenterOnVesselItems[0], nullptr);
    FNav->HelmCenterOnVesselItems[0]->trigger();
    ASSERT_EQ(FNav->HelmFollowTarget, 1);
    QSignalSpy helmTicks(FNav->HelmTimer, &QTimer::timeout);
    const auto helmTick = [&] {
        const qsizetype ticks = helmTicks.size();
        return nvs::test::WaitFor([&] { return helmTicks.size() > ticks; });
    };

    int second = 0;
    QElapsedTimer sinceHdt;  // started once the program has taken the boat's last HDT
    // One epoch: the row's sentences written, the program seen to have taken them, one map tick.
    const auto epoch = [&](size_t i, const Row& r) {
        char time[16];
        std::snprintf(time, sizeof time, "10%02d%02d.00", second / 60 % 60, second % 60);
        ++second;
        const nvs::PositionState& st = FNav->ExtraRoad.Pipeline(0).State();
        const long long before = st.validFixes;
        const std::string order = r.order;
        std::string bytes;
        for (char c : order) {
            if (c == 'H') bytes += nvs::test::SpotHdt(r.hdt) + "\r\n";
            if (c == 'R') bytes += nvs::test::SpotRmc(time, spots[i], r.knots, r.course) + "\r\n";
            if (c == 'G') bytes += nvs::test::SpotGga(time, spots[i]) + "\r\n";
        }
        ASSERT_TRUE(boat.Write(bytes));
        const bool gga = order.find('G') != std::string::npos;
        const bool hdt = order.find('H') != std::string::npos;
        const bool rmc = order.find('R') != std::string::npos;
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return st.validFixes == before + (gga ? 1 : 0) && (!hdt || (st.hasHeading && st.heading == r.hdt)) &&
                   (!rmc || (st.speedKnots == r.knots && st.course == r.course)) && (!gga || v.FixValid);
        }));
        if (hdt) sinceHdt.start();
        FNav->tMapTimer();
    };

    double rotation = helm->Rotation;
    for (size_t i = 0; i < kRows; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        if (r.before == Before::GyroFallsSilent) {
            // Epochs without HDT, one a helmsman tick, for longer than the longest a heading can
            // stay current: the boat's idle interval.
            const qint64 longest = FNav->ExtraGPS[0]->IdleInterval;
            ASSERT_GT(longest, 0);
            while (!sinceHdt.hasExpired(longest)) {
                ASSERT_NO_FATAL_FAILURE(epoch(i, r));
                ASSERT_TRUE(helmTick());
            }
        }
        if (r.before == Before::Outage) {
            // The boat falls silent for its idle interval, made short for this.
            const int idle = FNav->ExtraGPS[0]->IdleInterval;
            const auto idles = FNav->MessageLines.count("ExtraGPS B2 is idle!");
            FNav->ExtraGPS[0]->IdleInterval = 400;
            ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->MessageLines.count("ExtraGPS B2 is idle!") > idles; }));
            FNav->ExtraGPS[0]->IdleInterval = idle;
            // Without the boat the view turns as it does with nothing to follow; that turn is
            // the one a boat without a direction must keep.
            ASSERT_TRUE(helmTick());
            rotation = helm->Rotation;
        }
        ASSERT_NO_FATAL_FAILURE(epoch(i, r));

        const Expected& e = expected[i];
        const double want = r.shown == Dir::None ? NAN : e.bearing.at(r.shown);
        ASSERT_NEAR(v.Easting, e.easting, 0.001);
        ASSERT_NEAR(v.Northing, e.northing, 0.001);
        // The main map's symbol.
        const TNorvikCanvas* map = FNav->fcad;
        const int layer = map->FindLayer("~~Vessel2");
        ASSERT_GE(layer, 0);
        const double bow = BowBearing(map, layer, e.easting, e.northing, 500);
        if (r.shown == Dir::None) {
            EXPECT_TRUE(std::isnan(bow)) << "main map bow at " << bow;
            EXPECT_EQ(CrossArms(map, layer, e.easting, e.northing, 20), 2);
        } else {
            EXPECT_NEAR(Turn(bow, want), 0, 0.01) << "main map bow " << bow << ", PROJ " << want;
        }
        // The helmsman view: the boat's symbol and the head-up turn of the view following it.
        ASSERT_TRUE(helmTick());
        const int helmLayer = helm->FindLayer("~~Norvik ExtraVessels");
        ASSERT_GE(helmLayer, 0);
        const double helmBow = BowBearing(helm, helmLayer, e.easting, e.northing, 500);
        if (r.shown == Dir::None) {
            EXPECT_TRUE(std::isnan(helmBow)) << "helmsman view bow at " << helmBow;
            EXPECT_EQ(CrossArms(helm, helmLayer, e.easting, e.northing, 20), 2);
            EXPECT_NEAR(Turn(helm->Rotation, rotation), 0, 1e-9) << "the view keeps its turn";
        } else {
            EXPECT_NEAR(Turn(helmBow, want), 0, 0.01) << "helmsman view bow " << helmBow << ", PROJ " << want;
            EXPECT_NEAR(Turn(helm->Rotation, want), 0, 0.01) << "head-up turn " << helm->Rotation << ", PROJ " << want;
        }
        rotation = helm->Rotation;
    }
}

}  // namespace
