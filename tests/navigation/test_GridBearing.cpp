// Symbols turned along the grid bearing of what they describe, on Transverse Mercator and
// Lambert conformal conic grids with and without a false origin, east and west of the central
// meridian: the own boat's gyro heading or course over ground and the extra boats' headings,
// reported courses and courses made good, on the main map (the
// symbol the map timer draws) and in the head-up helmsman view (its rotation and symbols).
// The expected grid bearing is PROJ's: cs2cs of two points of a short track on the true course.
// The program runs offscreen, its receivers on pseudo-terminals.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <memory>

#include "canvas/NorvikCanvas.h"
#include "foundation/GeodesyPeer.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "support/SymbolLines.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::BowBearing;
using nvs::test::LineBearing;
using nvs::test::Turn;

struct Grid {
    const char* name;
    const char* settings;  // the projection's lines of [GEODETIC_PARAMETERS]
    const char* proj;      // the same grid for PROJ
};

// WGS-84 on both sides. The first two keep the working area near grid (0, 0); the others
// have a false origin far from it, where a convergence worked out from the grid position
// without taking the false origin off is a degree or more wrong.
const Grid kGrids[] = {
    {"Transverse Mercator",
     "Central_Meridian=29\nReference_Latitude=41\nScale_Factor=1\nFalse_Easting=0\nFalse_Northing=0\n"
     "cbUseLCCProjection=0\n",
     "+proj=tmerc +lat_0=41 +lon_0=29 +k=1 +x_0=0 +y_0=0 +ellps=WGS84"},
    {"Lambert, two parallels",
     "Central_Meridian=29\nReference_Latitude=41\nScale_Factor=1\nFalse_Easting=0\nFalse_Northing=0\n"
     "cbUseLCCProjection=1\ncLambert1=0\neLCCSP1=40\neLCCSP2=42\neLCCCP=41\neLCCM=29\neLCCFE=0\neLCCFN=0\neLCCSF=1\n",
     "+proj=lcc +lat_1=40 +lat_2=42 +lat_0=41 +lon_0=29 +x_0=0 +y_0=0 +ellps=WGS84"},
};

const Grid kGridsWithFalseOrigin[] = {
    {"Transverse Mercator, false origin 500000 200000",
     "Central_Meridian=29\nReference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\nFalse_Northing=200000\n"
     "cbUseLCCProjection=0\n",
     "+proj=tmerc +lat_0=0 +lon_0=29 +k=0.9996 +x_0=500000 +y_0=200000 +ellps=WGS84"},
    {"Lambert, one parallel, false origin 250000 150000",
     "Central_Meridian=29\nReference_Latitude=41\nScale_Factor=1\nFalse_Easting=0\nFalse_Northing=0\n"
     "cbUseLCCProjection=1\ncLambert1=1\neLCCSP1=40\neLCCSP2=42\neLCCCP=41\neLCCM=29\neLCCFE=250000\n"
     "eLCCFN=150000\neLCCSF=1\n",
     "+proj=lcc +lat_1=41 +lat_0=41 +lon_0=29 +k_0=1 +x_0=250000 +y_0=150000 +ellps=WGS84"},
};

QByteArray Settings(const Grid& grid, const QByteArray& more = {}, bool gyro = true) {
    return QByteArray("[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
                      "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\n"
                      "Baud Rate      =9600\n" NVS_SERIAL_PORT_LINES
                      "[GYRO]\nGyro Enabled     =" + QByteArray(gyro ? "1" : "0") + "\n"
                      "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474805\n"
                      "Scale_PPM=0\nX_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\n") +
           grid.settings +
           "[SENSOR_FORWARD]\nEnabled=0\n"
           "[NAVIGATION_SETTINGS]\nTrackDistance=5\nTrackWidth=2\nVesselColor=255\nVesselWidth=3\n"
           "[VESSEL_SHAPE]\nNumber of circles=1\nRadious of first circle=10\nCirecle offset interval=10\n"
           "Left right offset of arrow=10\nArrow length to bow=500\n" +
           more;
}

struct Segment {
    double lat1, lon1, lat2, lon2;
};

// PROJ's grid bearing (degrees clockwise from grid north) of each segment.
std::vector<double> PeerBearings(const Grid& grid, const std::vector<Segment>& segments) {
    std::string input;
    for (const Segment& s : segments) {
        char line[128];
        std::snprintf(line, sizeof line, "%.10f %.10f\n%.10f %.10f\n", s.lon1, s.lat1, s.lon2, s.lat2);
        input += line;
    }
    QStringList args{QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("+proj=longlat"),
                     QStringLiteral("+ellps=WGS84"), QStringLiteral("+to")};
    args << QString::fromLatin1(grid.proj).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const nvs::test::PeerResult peer = nvs::test::RunPeer(QStringLiteral("cs2cs"), args, input);
    EXPECT_TRUE(peer.ok) << peer.error.toStdString();
    std::vector<double> out;
    for (size_t i = 0; i + 1 < peer.rows.size(); i += 2)
        out.push_back(std::atan2(peer.rows[i + 1][0] - peer.rows[i][0], peer.rows[i + 1][1] - peer.rows[i][1]) * 180.0 /
                      M_PI);
    EXPECT_EQ(out.size(), segments.size());
    return out;
}

// A short track on a true course of 0, 90, 180 or 270 from a point: along its meridian or
// its parallel, so no approximation of the ellipsoid's radii enters the expected bearing.
Segment TrueTrack(double lat, double lon, double course) {
    if (course == 0) return {lat, lon, lat + 1e-4, lon};
    if (course == 90) return {lat, lon, lat, lon + 1e-4};
    if (course == 180) return {lat, lon, lat - 1e-4, lon};
    return {lat, lon, lat, lon - 1e-4};
}

std::string Minutes(double v, bool longitude) { return nvs::test::NmeaMinutes(v, longitude, 7); }

std::string Gga(const char* time, double lat, double lon) {
    return nvs::test::WithChecksum(std::string("GPGGA,") + time + "," + Minutes(lat, false) + ",N," + Minutes(lon, true) +
                                   ",E,4,12,0.8,12.0,M,36.8,M,1.0,0001") +
           "\r\n";
}

// Bearings agree to a hundredth of a degree: a wrong convergence is off by two degrees here.
constexpr double kTolerance = 0.01;

// How the own boat is steered: by its gyro (HDT), or, with the gyro off, by the course over
// ground its receiver reports (RMC or VTG), or by GGA only.
enum class Steer { Gyro, Rmc, Vtg, GgaOnly };

class GridBearing : public nvs::test::ProgramFixture {
protected:
    GridBearing() : ProgramFixture("gridbearing") {}
    void SetUp() override {
        ProgramFixture::SetUp();
        // The port is linked into this test's own settings folder.
        own_ = std::make_unique<nvs::test::PtyPort>(7);
    }
    void TearDown() override {
        ProgramFixture::TearDown();
        nvs::ExtraVessels.clear();
    }
    void Start(const Grid& grid, const QByteArray& more = {}, bool gyro = true) {
        CloseProgram();
        nvs::ExtraVessels.clear();
        WriteSettings(Settings(grid, more, gyro));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
        ASSERT_TRUE(FNav->RealtimeRunning());
    }
    // One epoch of the own receiver steered as `steer` says, then one map tick. The direction
    // not steered by is sent too, 45 degrees off, so taking the wrong one shows.
    void Steered(double lat, double lon, Steer steer, double direction) {
        const long long before = FNav->Position.State().validFixes;
        char time[16];
        std::snprintf(time, sizeof time, "10%04d.00", ++second_);
        const double other = std::fmod(direction + 45.0, 360.0);
        const double heading = steer == Steer::Gyro ? direction : other;
        const double course = steer == Steer::Gyro ? other : direction;
        char hdt[32], vtg[64], rmc[128];
        std::snprintf(hdt, sizeof hdt, "HEHDT,%.1f,T", heading);
        std::snprintf(vtg, sizeof vtg, "GPVTG,%.1f,T,,M,6.0,N,11.1,K,A", course);
        std::snprintf(rmc, sizeof rmc, "GPRMC,%s,A,%s,N,%s,E,6.0,%.1f,141226,,,A", time, Minutes(lat, false).c_str(),
                      Minutes(lon, true).c_str(), course);
        std::string bytes;
        if (steer == Steer::Gyro || steer == Steer::Rmc) bytes += nvs::test::WithChecksum(rmc) + "\r\n";
        if (steer == Steer::Vtg) bytes += nvs::test::WithChecksum(vtg) + "\r\n";
        if (steer != Steer::GgaOnly) bytes += nvs::test::WithChecksum(hdt) + "\r\n";
        ASSERT_TRUE(own_->Write(bytes + Gga(time, lat, lon)));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            const nvs::PositionState& st = FNav->Position.State();
            return st.validFixes == before + 1 && (steer == Steer::GgaOnly || (st.heading == heading && st.course == course));
        }));
        FNav->tMapTimer();
    }
    void HelmTick() {
        QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);
        ASSERT_TRUE(tick.wait(30000));
    }

    std::unique_ptr<nvs::test::PtyPort> own_;
    int second_ = 0;
};

// A receiver that sends GGA only leaves the last course it reported. Every row sends the other
// kind of direction too, pointing elsewhere, which must be ignored.
struct OwnCase {
    const char* name;
    Steer steer;
    double lat, lon;
    double direction;  // the true heading or course the symbol must follow
};

// Rows run in this order on one program per grid and steering kind (gyro on, or off).
const OwnCase kOwnCases[] = {
    {"gyro north, east of the meridian", Steer::Gyro, 41, 32, 0},
    {"gyro east, east of the meridian", Steer::Gyro, 41, 32, 90},
    {"gyro north, west of the meridian", Steer::Gyro, 41, 26, 0},
    {"gyro east, west of the meridian", Steer::Gyro, 41, 26, 90},
    {"gyro south, further south, east", Steer::Gyro, 37.5, 32, 180},
    {"gyro west, further south, west", Steer::Gyro, 37.5, 26, 270},
    {"RMC course east, east of the meridian", Steer::Rmc, 41, 32, 90},
    {"GGA only after RMC, west of the meridian", Steer::GgaOnly, 41, 26, 90},
    {"VTG course north, west of the meridian", Steer::Vtg, 41, 26, 0},
    {"VTG course west, further south, east", Steer::Vtg, 37.5, 32, 270},
    {"GGA only after VTG, further south, west", Steer::GgaOnly, 37.5, 26, 270},
    {"RMC course south, further south, west", Steer::Rmc, 37.5, 26, 180},
};

// The own boat on true headings and courses east and west of the central meridian, at two
// latitudes, on grids with and without a false origin: its symbol's bow on the main map and
// the head-up helmsman view's rotation follow PROJ's grid bearing of that direction.
TEST_F(GridBearing, TheOwnBoatIsTurnedByTheConvergenceOfItsGrid) {
    ASSERT_TRUE(own_->ok());
    std::vector<const Grid*> grids;
    for (const Grid& g : kGrids) grids.push_back(&g);
    for (const Grid& g : kGridsWithFalseOrigin) grids.push_back(&g);
    for (const Grid* grid : grids) {
        SCOPED_TRACE(grid->name);
        // PROJ first: nothing runs beside the program between a fix and its check.
        std::vector<Segment> tracks;
        for (const OwnCase& c : kOwnCases) tracks.push_back(TrueTrack(c.lat, c.lon, c.direction));
        const std::vector<double> expected = PeerBearings(*grid, tracks);
        ASSERT_EQ(expected.size(), std::size(kOwnCases));
        for (const bool gyro : {true, false}) {
            ASSERT_NO_FATAL_FAILURE(Start(*grid, {}, gyro));
            ASSERT_NO_FATAL_FAILURE(Steered(41.0, 29.0, Steer::Gyro, 0.0));
            FNav->HelsmanWindow1Click();
            ASSERT_TRUE(FNav->HelmHeadUp);
            for (size_t i = 0; i < std::size(kOwnCases); ++i) {
                const OwnCase& c = kOwnCases[i];
                if ((c.steer == Steer::Gyro) != gyro) continue;
                SCOPED_TRACE(c.name);
                // Convergence about two degrees on every grid here, of opposite signs east and west.
                ASSERT_GT(std::fabs(Turn(expected[i], c.direction)), 1.5);
                ASSERT_NO_FATAL_FAILURE(Steered(c.lat, c.lon, c.steer, c.direction));
                const TNorvikCanvas* map = FNav->fcad;
                const double bow = BowBearing(map, map->FindLayer("~~Norvik Vessel"), nvs::FixEasting, nvs::FixNorthing, 500);
                ASSERT_FALSE(std::isnan(bow));
                EXPECT_NEAR(Turn(bow, expected[i]), 0, kTolerance) << "main map: " << bow << ", PROJ: " << expected[i];
                ASSERT_NO_FATAL_FAILURE(HelmTick());
                EXPECT_NEAR(Turn(FNav->HelmCanvas->Rotation, expected[i]), 0, kTolerance)
                    << "helmsman view turned by " << FNav->HelmCanvas->Rotation << ", PROJ: " << expected[i];
            }
        }
    }
}

// Extra boats east and west of the meridian, the own boat on the meridian (no convergence of
// its own): boats that send only GGA (course made good from their grid positions), a boat that
// sends a heading and one that sends a course. Each symbol lies along PROJ's grid bearing of
// the boat's true track on both maps, and the helmsman view following a boat turns by it.
TEST_F(GridBearing, ExtraBoatsPointAlongTheGridBearingOfWhatTheySend) {
    ASSERT_TRUE(own_->ok());
    enum class Sends { GgaNorth, GgaEast, HeadingEast, CourseNorth };
    struct Boat {
        const char* name;
        Sends sends;
        double lon;
    };
    const Boat boats[] = {
        {"GGA only, north, east of the meridian", Sends::GgaNorth, 32},
        {"GGA only, east, east of the meridian", Sends::GgaEast, 32},
        {"heading east, east of the meridian", Sends::HeadingEast, 32},
        {"course north, east of the meridian", Sends::CourseNorth, 32},
        {"GGA only, north, west of the meridian", Sends::GgaNorth, 26},
        {"GGA only, east, west of the meridian", Sends::GgaEast, 26},
        {"heading east, west of the meridian", Sends::HeadingEast, 26},
        {"course north, west of the meridian", Sends::CourseNorth, 26},
    };
    constexpr size_t kBoats = std::size(boats);
    std::vector<std::unique_ptr<nvs::test::PtyPort>> ports;
    QByteArray more = "[MULTI_VESSEL]\nCount=" + QByteArray::number(int(kBoats)) + "\n";
    for (size_t i = 0; i < kBoats; ++i) {
        ports.push_back(std::make_unique<nvs::test::PtyPort>(int(11 + i)));
        ASSERT_TRUE(ports.back()->ok());
        more += "[GPS" + QByteArray::number(int(i + 2)) + "]\nName=B" + QByteArray::number(int(i + 2)) +
                "\nEnabled=1\nColor=65280\nPort=COM" + QByteArray::number(int(11 + i)) +
                "\nBaudRate=115200\nBArrow=500\nLArrow=10\nRadious=10\nInterval=10\nAmount=1\n";
    }
    const double step = 3.0;  // metres a second: about six knots
    std::vector<const Grid*> grids;
    for (const Grid& g : kGrids) grids.push_back(&g);
    for (const Grid& g : kGridsWithFalseOrigin) grids.push_back(&g);
    for (const Grid* g : grids) {
        const Grid& grid = *g;
        SCOPED_TRACE(grid.name);
        ASSERT_NO_FATAL_FAILURE(Start(grid, more));
        ASSERT_EQ(nvs::ExtraVessels.size(), kBoats);
        ASSERT_NO_FATAL_FAILURE(Steered(41.0, 29.0, Steer::Gyro, 0.0));
        ASSERT_NEAR(FNav->GridConvergence, 0, 1e-9);
        FNav->HelsmanWindow1Click();

        // Each boat's last two positions; boat k a little north of boat k - 1.
        std::vector<Segment> last(kBoats);
        for (size_t i = 0; i < kBoats; ++i) last[i] = {41.0 + 0.002 * i, boats[i].lon, 41.0 + 0.002 * i, boats[i].lon};
        int round = 0;
        // Where every boat goes in the next second.
        const auto advance = [&](std::vector<Segment>& where) {
            for (size_t i = 0; i < kBoats; ++i) {
                Segment& s = where[i];
                s.lat1 = s.lat2;
                s.lon1 = s.lon2;
                if (boats[i].sends == Sends::GgaNorth) s.lat2 += step / 111000.0;
                if (boats[i].sends == Sends::GgaEast) s.lon2 += step / 84000.0;
            }
        };
        // One second of every boat: all boats' sentences written, then each one's fix waited for.
        const auto sendRound = [&] {
            char time[16];
            std::snprintf(time, sizeof time, "1105%02d.00", round++);
            advance(last);
            for (size_t i = 0; i < kBoats; ++i) {
                const Segment& s = last[i];
                std::string bytes;
                if (boats[i].sends == Sends::HeadingEast) bytes += nvs::test::WithChecksum("HEHDT,90.0,T") + "\r\n";
                if (boats[i].sends == Sends::CourseNorth)
                    bytes += nvs::test::WithChecksum(std::string("GPRMC,") + time + ",A," + Minutes(s.lat2, false) + ",N," +
                                                     Minutes(s.lon2, true) + ",E,6.0,0.0,141226,,,A") +
                             "\r\n";
                bytes += Gga(time, s.lat2, s.lon2);
                ASSERT_TRUE(ports[i]->Write(bytes));
            }
            for (size_t i = 0; i < kBoats; ++i) {
                const nvs::ExtraVessel& v = nvs::ExtraVessels[i];
                ASSERT_TRUE(nvs::test::WaitFor([&] {
                    return v.FixValid && std::fabs(v.Latitude - last[i].lat2) < 1e-8 &&
                           std::fabs(v.Longitude - last[i].lon2) < 1e-8 &&
                           (boats[i].sends != Sends::HeadingEast || v.Heading == 90);
                })) << boats[i].name;
            }
        };
        // The true track each boat describes after the next round: GGA-only boats that step,
        // the others their heading or course from where they will lie. Worked out before the
        // round is sent: an extra boat's fix is current only for seconds, and PROJ run between
        // the fix and the helmsman view's tick could outlast it on a busy machine.
        const auto expectedNext = [&] {
            std::vector<Segment> next = last;
            advance(next);
            std::vector<Segment> tracks;
            for (size_t i = 0; i < kBoats; ++i) {
                const Segment& s = next[i];
                switch (boats[i].sends) {
                case Sends::GgaNorth:
                case Sends::GgaEast: tracks.push_back(s); break;
                case Sends::HeadingEast: tracks.push_back(TrueTrack(s.lat2, s.lon2, 90)); break;
                case Sends::CourseNorth: tracks.push_back(TrueTrack(s.lat2, s.lon2, 0)); break;
                }
            }
            return PeerBearings(grid, tracks);
        };

        for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(sendRound());
        std::vector<double> want = expectedNext();
        ASSERT_NO_FATAL_FAILURE(sendRound());
        FNav->tMapTimer();
        ASSERT_EQ(want.size(), kBoats);
        const TNorvikCanvas* map = FNav->fcad;
        for (size_t i = 0; i < kBoats; ++i) {
            SCOPED_TRACE(boats[i].name);
            const nvs::ExtraVessel& v = nvs::ExtraVessels[i];
            const double bow = BowBearing(map, map->FindLayer("~~Vessel" + std::to_string(i + 2)), v.Easting, v.Northing, 500);
            ASSERT_FALSE(std::isnan(bow));
            EXPECT_NEAR(Turn(bow, want[i]), 0, kTolerance) << "main map: " << bow << ", PROJ: " << want[i];
        }

        // The helmsman view: every boat's symbol, fresh fixes drawn by its own timer.
        want = expectedNext();
        ASSERT_NO_FATAL_FAILURE(sendRound());
        ASSERT_NO_FATAL_FAILURE(HelmTick());
        const TNorvikCanvas* helm = FNav->HelmCanvas;
        const int helmLayer = helm->FindLayer("~~Norvik ExtraVessels");
        for (size_t i = 0; i < kBoats; ++i) {
            SCOPED_TRACE(boats[i].name);
            const nvs::ExtraVessel& v = nvs::ExtraVessels[i];
            const double bow = BowBearing(helm, helmLayer, v.Easting, v.Northing, 500);
            ASSERT_FALSE(std::isnan(bow));
            EXPECT_NEAR(Turn(bow, want[i]), 0, kTolerance) << "helmsman view: " << bow << ", PROJ: " << want[i];
        }
        // Head-up on a followed boat: the view turns by that boat's grid bearing (the menu
        // offers the first three boats).
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(boats[i].name);
            FNav->HelmCenterOnVesselItems[i]->trigger();
            want = expectedNext();
            ASSERT_NO_FATAL_FAILURE(sendRound());
            ASSERT_NO_FATAL_FAILURE(HelmTick());
            EXPECT_NEAR(Turn(FNav->HelmCanvas->Rotation, want[i]), 0, kTolerance)
                << "helmsman view turned by " << FNav->HelmCanvas->Rotation << ", PROJ: " << want[i];
        }
        FNav->HelmCenterOnMainVesselItem->trigger();
    }
}

}  // namespace
