// Symbols turned along the grid bearing of what they describe, on a Transverse Mercator and a
// Lambert conformal conic grid, east and west of the central meridian: the own boat's heading
// on the main map (the symbol the map timer draws) and in the head-up helmsman view (its
// rotation).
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
#include "support/TestSupport.h"

namespace {

struct Grid {
    const char* name;
    const char* settings;  // the projection's lines of [GEODETIC_PARAMETERS]
    const char* proj;      // the same grid for PROJ
};

// WGS-84 on both sides; false origins that keep the working area near grid (0, 0), where the
// map's single-precision vertices still hold millimetres.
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

QByteArray Settings(const Grid& grid, const QByteArray& more = {}) {
    return QByteArray("[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
                      "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\n"
                      "Baud Rate      =9600\n" NVS_SERIAL_PORT_LINES
                      "[GYRO]\nGyro Enabled     =1\n"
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

// A short track on a true course of 0 (north) or 90 (east) from a point.
Segment TrueTrack(double lat, double lon, double course) {
    return course == 0 ? Segment{lat, lon, lat + 1e-4, lon} : Segment{lat, lon, lat, lon + 1e-4};
}

double Turn(double a, double b) { return std::remainder(a - b, 360.0); }

double LineBearing(double x1, double y1, double x2, double y2) { return std::atan2(x2 - x1, y2 - y1) * 180.0 / M_PI; }

// The bearing of the line that starts at the centre and is `length` long (a symbol's bow
// line) among a layer's shapes; NaN when there is none.
double BowBearing(const TNorvikCanvas* map, int layer, double e, double n, double length) {
    for (int shape : map->GetLayerShapeNumbers(layer)) {
        double x1, y1, x2, y2;
        if (!map->GetLineEnds(shape, x1, y1, x2, y2)) continue;
        if (std::hypot(x1 - e, y1 - n) < 0.05 && std::fabs(std::hypot(x2 - x1, y2 - y1) - length) < 0.1)
            return LineBearing(x1, y1, x2, y2);
    }
    return NAN;
}

std::string Minutes(double v, bool longitude) { return nvs::test::NmeaMinutes(v, longitude, 7); }

std::string Gga(const char* time, double lat, double lon) {
    return nvs::test::WithChecksum(std::string("GPGGA,") + time + "," + Minutes(lat, false) + ",N," + Minutes(lon, true) +
                                   ",E,4,12,0.8,12.0,M,36.8,M,1.0,0001") +
           "\r\n";
}

// Bearings agree to a hundredth of a degree: a wrong convergence is off by two degrees here.
constexpr double kTolerance = 0.01;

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
    void Start(const Grid& grid, const QByteArray& more = {}) {
        CloseProgram();
        nvs::ExtraVessels.clear();
        WriteSettings(Settings(grid, more));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
        ASSERT_TRUE(FNav->RealtimeRunning());
    }
    // One epoch of the own receiver (position and true heading), then one map tick.
    void Fix(double lat, double lon, double heading) {
        const long long before = FNav->Position.State().validFixes;
        char time[16];
        std::snprintf(time, sizeof time, "10%04d.00", ++second_);
        char hdt[32];
        std::snprintf(hdt, sizeof hdt, "HEHDT,%.1f,T", heading);
        ASSERT_TRUE(own_->Write(Gga(time, lat, lon) + nvs::test::WithChecksum(hdt) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return FNav->Position.State().validFixes == before + 1 && FNav->Position.State().heading == heading;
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

// The own boat on true headings north and east, three degrees east and west of the central
// meridian: its symbol's bow on the main map and the head-up helmsman view's rotation follow
// PROJ's grid bearing of that heading.
TEST_F(GridBearing, TheOwnBoatIsTurnedByTheConvergenceOfItsGrid) {
    ASSERT_TRUE(own_->ok());
    struct Case {
        double lon, heading;
    };
    const Case cases[] = {{32, 0}, {32, 90}, {26, 0}, {26, 90}};
    const double lat = 41.0;
    for (const Grid& grid : kGrids) {
        SCOPED_TRACE(grid.name);
        ASSERT_NO_FATAL_FAILURE(Start(grid));
        std::vector<Segment> tracks;
        for (const Case& c : cases) tracks.push_back(TrueTrack(lat, c.lon, c.heading));
        const std::vector<double> expected = PeerBearings(grid, tracks);
        ASSERT_EQ(expected.size(), std::size(cases));
        ASSERT_NO_FATAL_FAILURE(Fix(lat, 29.0, 0.0));
        FNav->HelsmanWindow1Click();
        ASSERT_TRUE(FNav->HelmHeadUp);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(testing::Message() << "longitude " << c.lon << ", true heading " << c.heading);
            // Convergence about two degrees on either grid here, of opposite signs east and west.
            ASSERT_GT(std::fabs(Turn(expected[i], c.heading)), 1.5);
            ASSERT_NO_FATAL_FAILURE(Fix(lat, c.lon, c.heading));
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

}  // namespace
