// The own boat's direction through the program: the main window offscreen in a temporary home,
// the position receiver (GGA, RMC and HDT) on COM7, a pseudo-terminal, a sensor point forwarded
// by UDP to a real socket on 127.0.0.1 and logged to its file.
//
// A heading is used only while it is current: an HDT older than its bound is no heading. Without
// a current heading the course over ground stands in while the boat moves, and the status line
// says "NO GYRO"; with neither, the boat has no direction: the symbol on both maps is a cross
// without a bow, the head-up view keeps its turn, the runline keeps its stored order, and no
// sensor point is placed, logged or forwarded. Each user of the heading is checked after every
// epoch against PROJ's grid bearing of the direction that must be in force (worked out before
// anything is sent).
//
// A sensor point's sentence carries its fix's own time to the hundredth.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NmeaSentence.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/SensorLogSet.h"
#include "navigation/TFNav.h"
#include "support/MicroSpot.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "support/TestSupport.h"
#include "support/TmGridPeer.h"
#include "support/UdpSinks.h"

namespace {

using nvs::test::BowBearing;
using nvs::test::CrossArms;
using nvs::test::Dir;
using nvs::test::Expected;
using nvs::test::LineBearing;
using nvs::test::PeerExpected;
using nvs::test::Spot;
using nvs::test::Turn;
using nvs::test::UdpSinks;

QByteArray Settings(int udpBase) {
    return QByteArray("[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
                      "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\n"
                      "Baud Rate      =9600\n" NVS_SERIAL_PORT_LINES
                      // "Enable Gyro" as it comes: on.
                      "[GYRO]\nGyro Enabled     =1\n" NVS_GEODESY_TM27 "cbUseLCCProjection=0\n"
                      "[SENSOR_FORWARD]\nEnabled=1\nUseUDP=1\nUDPIP=127.0.0.1\nUDPPort=") +
           QByteArray::number(udpBase) +
           "\nSensorSelect=ALL\n"
           "[NAVIGATION_SETTINGS]\nTrackDistance=5\nTrackWidth=2\nVesselColor=255\nVesselWidth=3\n"
           "[VESSEL_SHAPE]\nNumber of circles=1\nRadious of first circle=10\nCirecle offset interval=10\n"
           "Left right offset of arrow=10\nArrow length to bow=500\n";
}

// The sensor point: 10 m toward the bow, 3 m to starboard of the antenna.
constexpr double kBow = 10, kStarboard = 3;

double Degrees(Dir d) { return d == Dir::North ? 0 : d == Dir::East ? 90 : 180; }
const char* Name(Dir d) { return d == Dir::None ? "none" : d == Dir::North ? "north" : d == Dir::East ? "east" : "south"; }

// Which end of the north-south runline its chainage starts from.
enum class Kp { North, South, Any };

class HeadingAge : public nvs::test::ProgramFixture {
protected:
    HeadingAge() : ProgramFixture("headingage") {}
    void TearDown() override {
        ProgramFixture::TearDown();
        nvs::VesselSensors.clear();
        nvs::ActiveTrackingSensor = -1;
    }
    // The program on its settings, one sensor point, Realtime pressed.
    void Start(int udpBase) {
        LaunchAndShowSettingsOnce(Settings(udpBase));
        nvs::VesselSensors.assign(1, nvs::VesselSensor{"Bow"});
        nvs::VesselSensors[0].OffsetY = kBow;
        nvs::VesselSensors[0].OffsetX = kStarboard;
        nvs::ActiveTrackingSensor = -1;
        QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
        ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("\n").toStdString();
    }
};

// A sentence's time field and position.
struct Read {
    std::string time;
    Spot at;
};
Read ReadSensorGga(const std::string& s) {
    const std::vector<std::string> f = nvs::test::Fields(s.substr(0, s.find('*')));
    Read r;
    if (f.size() < 6) return r;
    r.time = f[1];
    const auto micro = [](const std::string& v, int degreeDigits) {
        const long long degrees = std::stoll(v.substr(0, static_cast<size_t>(degreeDigits)));
        const double minutes = std::stod(v.substr(static_cast<size_t>(degreeDigits)));
        return degrees * 60000000LL + std::llround(minutes * 1e6);
    };
    r.at.latMicro = micro(f[2], 2) * (f[3] == "S" ? -1 : 1);
    r.at.lonMicro = micro(f[4], 3) * (f[5] == "W" ? -1 : 1);
    return r;
}

// How the sensor point lies from the antenna on the grid at grid bearing g (degrees).
std::pair<double, double> PointOffset(double g) {
    const double r = g * M_PI / 180.0;
    return {kBow * std::sin(r) + kStarboard * std::cos(r), kBow * std::cos(r) - kStarboard * std::sin(r)};
}

// Every user of the own heading, after each epoch of a run that goes through no gyro, a gyro
// that is current, a gyro that stops and the first epochs after an outage.
TEST_F(HeadingAge, EveryUserOfTheHeadingTakesOnlyACurrentOne) {
    UdpSinks<2> sinks;
    ASSERT_NE(sinks.base, 0);
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());

    enum class Before { Nothing, GyroFallsSilent, Outage };
    struct Row {
        const char* name;
        Before before;
        const char* order;    // the epoch's sentences in order: H HDT, R RMC, G GGA
        double hdt;           // heading sent
        double course;        // course over ground sent
        double knots;         // speed over ground sent
        Dir sentence;         // the direction the GGA's sensor-point sentence is placed by
        Dir shown;            // the direction both maps show after the epoch
        Kp kp;                // where KP0 lies after the epoch
        bool noGyro;          // the status line says the gyro sends nothing
    };
    const Row rows[] = {
        {"no gyro, moving south", Before::Nothing, "RG", 0, 180, 6.0, Dir::South, Dir::South, Kp::North, true},
        {"no gyro, moving south, again", Before::Nothing, "RG", 0, 180, 6.0, Dir::South, Dir::South, Kp::North, true},
        {"no gyro, lying still", Before::Nothing, "RG", 0, 180, 0.0, Dir::None, Dir::None, Kp::North, true},
        {"current gyro north, moving north", Before::Nothing, "HRG", 0, 0, 6.0, Dir::North, Dir::North, Kp::South, false},
        {"current gyro north, again", Before::Nothing, "HRG", 0, 0, 6.0, Dir::North, Dir::North, Kp::South, false},
        {"gyro that stopped, moving south", Before::GyroFallsSilent, "RG", 0, 180, 6.0, Dir::South, Dir::South, Kp::North,
         true},
        {"gyro that stopped, lying still", Before::Nothing, "RG", 0, 180, 0.0, Dir::None, Dir::None, Kp::North, true},
        {"current gyro north, lying still", Before::Nothing, "HRG", 0, 0, 0.0, Dir::North, Dir::North, Kp::South, false},
        {"first epoch after an outage, GGA before HDT", Before::Outage, "GH", 90, 0, 0.0, Dir::None, Dir::East, Kp::Any,
         false},
        {"second epoch after the outage", Before::Nothing, "GH", 90, 0, 0.0, Dir::East, Dir::East, Kp::Any, false},
    };
    constexpr size_t kRows = std::size(rows);

    // Each row under a metre north of the last, east of the central meridian (convergence
    // about 1.3 degrees): the whole run stays within the few metres a fix wanders, so the
    // boat's own track never gives it a direction that the rows' courses do not. PROJ first:
    // nothing runs beside the program between a fix and its check.
    std::vector<Spot> spots;
    for (size_t i = 0; i < kRows; ++i) spots.push_back({41LL * 60000000 + static_cast<long long>(i) * 450, 29LL * 60000000});
    const std::vector<Expected> expected = PeerExpected(spots);
    ASSERT_EQ(expected.size(), kRows);

    ASSERT_NO_FATAL_FAILURE(Start(sinks.base));
    // A runline 30 m east of the boat from 300 m north to 300 m south of it, selected on the
    // main map and sent to the helmsman view.
    TNorvikCanvas* map = FNav->fcad;
    const double lineX = expected[0].easting + 30, lineNorth = expected[0].northing + 300,
                 lineSouth = expected[0].northing - 300;
    const int line = map->AddLine(lineX, lineNorth, lineX, lineSouth, map->AddLayer("Norvik_Runlines"));
    map->SelectShape(line, false);
    FNav->HelsmanWindow1Click();
    ASSERT_TRUE(FNav->HelmHeadUp);
    TNorvikCanvas* helm = FNav->HelmCanvas;
    ASSERT_NE(helm, nullptr);
    QSignalSpy helmTicks(FNav->HelmTimer, &QTimer::timeout);

    // What each sensor-point sentence must be, by its time field.
    struct Want {
        size_t row;
        Dir dir;
        bool either;  // an epoch while the gyro falls silent: its heading or the course
    };
    std::map<std::string, Want> wanted;
    int second = 0;
    double rotation = helm->Rotation;
    // One epoch: the row's sentences written, the program seen to have taken them, one tick.
    const auto epoch = [&](size_t i, const Row& r, bool either) {
        char time[16];
        std::snprintf(time, sizeof time, "10%02d%02d.00", second / 60 % 60, second % 60);
        ++second;
        const long long before = FNav->Position.State().validFixes;
        std::string bytes;
        for (const char* c = r.order; *c; ++c) {
            if (*c == 'H') bytes += nvs::test::SpotHdt(r.hdt) + "\r\n";
            if (*c == 'R') bytes += nvs::test::SpotRmc(time, spots[i], r.knots, r.course) + "\r\n";
            if (*c == 'G') bytes += nvs::test::SpotGga(time, spots[i]) + "\r\n";
        }
        wanted[time] = {i, r.sentence, either};
        ASSERT_TRUE(pty.Write(bytes));
        const bool hdt = std::string(r.order).find('H') != std::string::npos;
        const bool rmc = std::string(r.order).find('R') != std::string::npos;
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            const nvs::PositionState& st = FNav->Position.State();
            return st.validFixes == before + 1 && (!hdt || st.heading == r.hdt) &&
                   (!rmc || (st.speedKnots == r.knots && st.course == r.course));
        }));
        FNav->tMapTimer();
    };

    for (size_t i = 0; i < kRows; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        if (r.before == Before::GyroFallsSilent) {
            // Epochs without HDT, one a helmsman tick, until the program says the gyro is
            // silent: until then the last heading may still be current.
            QDeadlineTimer deadline(120000);
            while (nvs::StatusLineText.find(" | NO GYRO") == std::string::npos && !deadline.hasExpired()) {
                ASSERT_NO_FATAL_FAILURE(epoch(i, r, true));
                const qsizetype ticks = helmTicks.size();
                ASSERT_TRUE(nvs::test::WaitFor([&] { return helmTicks.size() > ticks; }));
            }
            ASSERT_NE(nvs::StatusLineText.find(" | NO GYRO"), std::string::npos);
        }
        if (r.before == Before::Outage) {
            // The receiver falls silent for its idle interval, made short for this.
            const int idle = FNav->ZGPS1->IdleInterval;
            const int idles = static_cast<int>(FNav->MessageLines.count("GPS is idle!"));
            FNav->ZGPS1->IdleInterval = 400;
            ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->MessageLines.count("GPS is idle!") > idles; }));
            FNav->ZGPS1->IdleInterval = idle;
        }
        ASSERT_NO_FATAL_FAILURE(epoch(i, r, false));

        const Expected& e = expected[i];
        const double want = r.shown == Dir::None ? NAN : e.bearing.at(r.shown);
        // The status line.
        EXPECT_EQ(nvs::StatusLineText.find(" | NO GYRO") != std::string::npos, r.noGyro) << nvs::StatusLineText;
        // The main map's symbol.
        ASSERT_NEAR(nvs::FixEasting, e.easting, 0.001);
        ASSERT_NEAR(nvs::FixNorthing, e.northing, 0.001);
        const int vesselLayer = map->FindLayer("~~Norvik Vessel");
        const double bow = BowBearing(map, vesselLayer, e.easting, e.northing, 500);
        if (r.shown == Dir::None) {
            EXPECT_TRUE(std::isnan(bow)) << "main map bow at " << bow;
            EXPECT_EQ(CrossArms(map, vesselLayer, e.easting, e.northing, 20), 2);
        } else {
            EXPECT_NEAR(Turn(bow, want), 0, 0.01) << "main map bow " << bow << ", PROJ " << want;
        }
        // The helmsman view: its symbol, its head-up turn and the runline's chainage.
        const qsizetype ticks = helmTicks.size();
        ASSERT_TRUE(nvs::test::WaitFor([&] { return helmTicks.size() > ticks; }));
        const int helmLayer = helm->FindLayer("~~Norvik Vessel");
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
        if (r.kp != Kp::Any) {
            double kpY = NAN;
            for (int n : helm->GetLayerShapeNumbers(helm->FindLayer("~~Norvik Motorway"))) {
                double x, y;
                std::string text;
                if (helm->GetText(n, x, y, text) && text == "KP0") kpY = y;
            }
            ASSERT_FALSE(std::isnan(kpY));
            EXPECT_EQ(kpY > (lineNorth + lineSouth) / 2 ? Kp::North : Kp::South, r.kp)
                << "KP0 at northing " << kpY << (r.kp == Kp::North ? ", wanted the north end" : ", wanted the south end");
        }
    }

    const std::string logPath = nvs::SensorLogSet::PathOf(nvs::VesselSensors, 0);
    ASSERT_FALSE(logPath.empty());
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_FALSE(FNav->RealtimeRunning());

    // The sensor point's sentences, forwarded and logged: one for each epoch with a direction
    // at its GGA, none for the others, each at the point PROJ puts it.
    const std::vector<std::string> forwarded = sinks.Read(1);
    std::vector<Read> got;
    std::vector<Spot> gotSpots;
    for (const std::string& d : forwarded) {
        got.push_back(ReadSensorGga(d));
        gotSpots.push_back(got.back().at);
    }
    const auto gotGrid = nvs::test::PeerTmGrid(gotSpots, 27);
    ASSERT_EQ(gotGrid.size(), got.size());
    std::map<std::string, int> seen;
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(forwarded[k]);
        const auto w = wanted.find(got[k].time);
        ASSERT_NE(w, wanted.end()) << "a sentence of no epoch";
        ++seen[got[k].time];
        const Want& want = w->second;
        const Expected& e = expected[want.row];
        std::vector<Dir> may;
        if (want.either)
            may = {Dir::North, Dir::South};
        else if (want.dir != Dir::None)
            may = {want.dir};
        ASSERT_FALSE(may.empty()) << rows[want.row].name << ": no sensor point may be placed";
        double best = 1e9;
        for (Dir d : may) {
            const auto [de, dn] = PointOffset(e.bearing.at(d));
            best = std::min(best, std::hypot(gotGrid[k].first - (e.easting + de), gotGrid[k].second - (e.northing + dn)));
        }
        EXPECT_LT(best, 0.005) << rows[want.row].name;
    }
    for (const auto& [time, want] : wanted)
        if (!want.either && want.dir != Dir::None)
            EXPECT_EQ(seen[time], 1) << rows[want.row].name << " at " << time << " placed by " << Name(want.dir);
    // The point's log holds the same sentences.
    const QList<QByteArray> logLines =
        nvs::test::ReadAll(QString::fromStdString(logPath)).split('\n');
    ASSERT_EQ(logLines.size(), static_cast<qsizetype>(forwarded.size()) + 1);
    for (size_t k = 0; k < forwarded.size(); ++k)
        EXPECT_EQ(logLines[static_cast<qsizetype>(k)].mid(24).toStdString() + "\n", forwarded[k]);
}

// A 5 Hz receiver: every sensor-point sentence forwarded carries its GGA's time to the
// hundredth (whatever number of decimals the receiver writes) and lies where PROJ puts the
// point of that GGA.
TEST_F(HeadingAge, SensorPointSentencesCarryTheirFixsHundredths) {
    UdpSinks<2> sinks;
    ASSERT_NE(sinks.base, 0);
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    struct Epoch {
        const char* sent;    // the GGA's time field
        const char* stamp;   // the sensor point's
    };
    const Epoch epochs[] = {
        {"100009.000", "100009.00"}, {"100009.200", "100009.20"}, {"100009.400", "100009.40"},
        {"100009.600", "100009.60"}, {"100009.800", "100009.80"}, {"100010", "100010.00"},
        {"100010.2", "100010.20"},   {"100010.45", "100010.45"},  {"100010.605", "100010.60"},
        {"100010.999", "100010.99"},
    };
    constexpr size_t kEpochs = std::size(epochs);
    // About 1 m apart, at 5 m/s, heading east.
    std::vector<Spot> spots;
    for (size_t i = 0; i < kEpochs; ++i)
        spots.push_back({41LL * 60000000, 29LL * 60000000 + static_cast<long long>(i) * 700});
    const std::vector<Expected> expected = PeerExpected(spots);
    ASSERT_EQ(expected.size(), kEpochs);

    ASSERT_NO_FATAL_FAILURE(Start(sinks.base));
    for (size_t i = 0; i < kEpochs; ++i) {
        const long long before = FNav->Position.State().validFixes;
        ASSERT_TRUE(pty.Write(nvs::test::SpotHdt(90.0) + "\r\n" + nvs::test::SpotGga(epochs[i].sent, spots[i]) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == before + 1; }));
    }
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_FALSE(FNav->RealtimeRunning());

    const std::vector<std::string> own = sinks.Read(0), point = sinks.Read(1);
    ASSERT_EQ(own.size(), kEpochs);
    ASSERT_EQ(point.size(), kEpochs);
    std::vector<Spot> at;
    for (const std::string& s : point) at.push_back(ReadSensorGga(s).at);
    const auto grid = nvs::test::PeerTmGrid(at, 27);
    ASSERT_EQ(grid.size(), kEpochs);
    for (size_t i = 0; i < kEpochs; ++i) {
        SCOPED_TRACE(point[i]);
        EXPECT_EQ(own[i], nvs::test::SpotGga(epochs[i].sent, spots[i]) + "\r\n");
        EXPECT_EQ(ReadSensorGga(point[i]).time, epochs[i].stamp);
        EXPECT_EQ(nvs::NmeaSentence::CheckChecksum(point[i].substr(0, point[i].size() - 2)), nvs::NmeaChecksum::Valid);
        const auto [de, dn] = PointOffset(expected[i].bearing.at(Dir::East));
        EXPECT_NEAR(grid[i].first, expected[i].easting + de, 0.005);
        EXPECT_NEAR(grid[i].second, expected[i].northing + dn, 0.005);
    }
}

}  // namespace
