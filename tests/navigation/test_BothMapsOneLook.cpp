// The main map and the helmsman view are two maps of one boat: the program offscreen in a
// temporary home, the own receiver on COM7 and an extra boat on COM11, each a pseudo-terminal.
// One table of views; every check is made on each view by its pixels or its shapes:
// - the track of each fix class in the colour chosen for it (Float yellow, Fix green), on a
//   white background where a contrast rule must not turn yellow black;
// - during an outage the own boat grey with "No fix for N s" counting on, nowhere in its live
//   navy; after Stop grey and no count left standing; the extra boat gone after Stop.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/NLine.h"
#include "canvas/NText.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/ExtraVessel.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "support/TestSupport.h"
#include "support/PixelsNear.h"

namespace {

// Navy boat (0x00BBGGRR 0x800000 is #000080), Float tracks yellow, Fix tracks green, on white.
const QByteArray kSettings =
    NVS_BOAT_ON_TM29
    "[NAVIGATION_SETTINGS]\nTrackDistance=5\nTrackWidth=3\nVesselColor=8388608\nVesselWidth=3\n"
    "ColorTracklines1=65280\nColorTracklines0=65535\nBackgroundColor=16777215\n" NVS_VESSEL_TWO_CIRCLES
    "[MULTI_VESSEL]\nCount=1\n[GPS2]\nName=Launch\nEnabled=1\nColor=255\nPort=COM11\nBaudRate=115200\n";

std::string Minutes(double v, bool longitude) { return nvs::test::NmeaMinutes(v, longitude, 7); }

bool Navy(QRgb c) { return qBlue(c) > 90 && qRed(c) < 40 && qGreen(c) < 40; }
bool Grey(QRgb c) {
    return std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qGreen(c) - qBlue(c)) < 12 && qRed(c) > 90 && qRed(c) < 170;
}
bool Yellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }
bool Green(QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; }

int Count(const QImage& image, bool (*test)(QRgb)) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

using nvs::test::Near;

// Where a world point is painted, the map's rotation included.
QPointF OnScreen(const TNorvikCanvas& m, double x, double y) {
    int px, py;
    m.WorldToScreen(x, y, px, py);
    if (!m.HasRotationCenter || m.Rotation == 0) return QPointF(px, py);
    int ex, ey;
    m.WorldToScreen(m.RotationCenterX, m.RotationCenterY, ex, ey);
    const double a = m.Rotation * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {ex + c * (px - ex) + s * (py - ey), ey - s * (px - ex) + c * (py - ey)};
}

// The texts on a layer.
std::vector<std::string> Texts(const TNorvikCanvas& m, const char* layer) {
    std::vector<std::string> out;
    for (int n : m.GetLayerShapeNumbers(m.FindLayer(layer)))
        if (const auto* t = dynamic_cast<const nvs::TNText*>(m.ShapeById(n))) out.emplace_back(t->Text().view());
    return out;
}

// The seconds of a "No fix for N s" note on the layer; -1 without one.
int NoFixSeconds(const TNorvikCanvas& m, const char* layer) {
    for (const std::string& t : Texts(m, layer)) {
        int n = -1;
        if (std::sscanf(t.c_str(), "No fix for %d s", &n) == 1) return n;
    }
    return -1;
}

struct View {
    const char* name;
    std::function<TNorvikCanvas*()> map;
    const char* vesselLayer;
    const char* extraLayer;
};

class BothMapsOneLook : public nvs::test::ProgramFixture {
protected:
    BothMapsOneLook() : ProgramFixture("bothmaps") {}

    // The own receiver reports five times a second, as a receiver does, at the position and
    // fix quality last given, until it falls silent.
    void Report() {
        char time[16];
        std::snprintf(time, sizeof time, "10%02d%02d.%d0", tenths_ / 600 % 60, tenths_ / 10 % 60, tenths_ % 10);
        tenths_ += 2;
        char tail[64];
        std::snprintf(tail, sizeof tail, ",E,%d,14,0.7,31.250,M,36.800,M,1.0,0001", quality_);
        const std::string gga = nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + Minutes(lat_, false) +
                                                        ",N," + Minutes(29.0, true) + tail);
        EXPECT_TRUE(own_->Write(gga + "\r\n" + nvs::test::WithChecksum("HEHDT,0.0,T") + "\r\n"));
    }
    // The boat reaches lat with the fix quality given; waits until the program took such a fix
    // and the map timer drew the boat there.
    void Fix(double lat, int quality) {
        lat_ = lat;
        quality_ = quality;
        if (!receiver_.isActive()) {
            QObject::connect(&receiver_, &QTimer::timeout, [this] { Report(); });
            Report();
            receiver_.start(200);
        }
        const auto there = [&] { return std::abs(FNav->Position.State().latitude - lat) < 1e-7; };
        ASSERT_TRUE(nvs::test::WaitFor([&] { return there() && FNav->Position.State().fixQuality == quality; }, 30000));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return std::abs(nvs::FixGridLatitude - lat) < 1e-7; }, 30000))
            << "drawn by the map timer";
    }
    // Waits for a tick of the helmsman timer, then takes both pictures.
    QImage Picture(TNorvikCanvas* map) {
        QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);
        EXPECT_TRUE(tick.wait(30000));
        return map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<nvs::test::PtyPort> own_;
    QTimer receiver_;
    double lat_ = 0;
    int quality_ = 0;
    int tenths_ = 0;
};

TEST_F(BothMapsOneLook, TracksAndBoatsOnTheMainMapAndTheHelmsmanView) {
    own_ = std::make_unique<nvs::test::PtyPort>(7);
    nvs::test::PtyPort launchPort(11);
    ASSERT_TRUE(own_->ok() && launchPort.ok());
    WriteSettings(kSettings);
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning());
    FNav->MainTracklining = true;
    double lat = 41.0;
    ASSERT_NO_FATAL_FAILURE(Fix(lat, 5));
    // Close enough that an 8 m segment spans pixels on both maps.
    FNav->fcad->SetWorldWindow(nvs::FixEasting - 150, nvs::FixNorthing + 110, nvs::FixEasting + 150,
                               nvs::FixNorthing - 110);
    FNav->HelsmanWindow1Click();

    const std::vector<View> views = {
        {"main map", [] { return FNav->fcad; }, "~~Norvik Vessel", "~~Vessel2"},
        {"helmsman view", [] { return FNav->HelmCanvas; }, "~~Norvik Vessel", "~~Norvik ExtraVessels"},
    };

    // The extra boat reports a fix 60 m east of the own boat.
    const std::string launchGga = nvs::test::WithChecksum("GPGGA,100500.00," + Minutes(lat, false) + ",N," +
                                                          Minutes(29.0 + 60.0 / 84000.0, true) +
                                                          ",E,4,12,0.8,12.0,M,36.8,M,1.0,0001");
    ASSERT_TRUE(launchPort.Write(nvs::test::WithChecksum("HEHDT,0.0,T") + "\r\n" + launchGga + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([] { return nvs::ExtraVessels[0].FixValid && nvs::ExtraVessels[0].HasPosition; }, 30000));

    // Under way northward: three Float epochs, then three Fix epochs, 8 m apart.
    for (int quality : {5, 5, 5, 4, 4, 4}) {
        lat += 8.0 / 111000.0;
        ASSERT_NO_FATAL_FAILURE(Fix(lat, quality));
    }
    struct Colour {
        const char* layer;
        bool (*test)(QRgb);
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        TNorvikCanvas* map = v.map();
        const QImage shot = Picture(map);
        for (const Colour& c : {Colour{"track_float", Yellow}, Colour{"track_fix", Green}}) {
            SCOPED_TRACE(c.layer);
            const std::vector<int> segments = map->GetLayerShapeNumbers(map->FindLayer(c.layer));
            EXPECT_GE(segments.size(), 2u);
            for (int n : segments) {
                double x1, y1, x2, y2;
                ASSERT_TRUE(map->GetLineEnds(n, x1, y1, x2, y2));
                EXPECT_TRUE(Near(shot, OnScreen(*map, (x1 + x2) / 2, (y1 + y2) / 2), 1, c.test))
                    << "segment " << n << " not in its fix class's colour";
            }
        }
        EXPECT_GT(Count(shot, Navy), 20) << "the live boat in its colour";
        EXPECT_EQ(NoFixSeconds(*map, v.vesselLayer), -1);
    }

    // The receiver falls silent: once the fix has aged, the boat is grey on both maps and says
    // how long it has been without a fix, a count that goes on.
    receiver_.stop();
    ASSERT_TRUE(nvs::test::WaitFor([&] { return NoFixSeconds(*FNav->fcad, "~~Norvik Vessel") >= 0; }, 30000));
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        TNorvikCanvas* map = v.map();
        const QImage shot = Picture(map);
        EXPECT_EQ(Count(shot, Navy), 0) << "the boat of an aged fix drawn as live";
        EXPECT_GT(Count(shot, Grey), 20) << "the boat of an aged fix left out";
        const int first = NoFixSeconds(*map, v.vesselLayer);
        EXPECT_GE(first, 0) << "no age at the boat";
        ASSERT_TRUE(nvs::test::WaitFor(
            [&] {
                QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);
                tick.wait(30000);
                return NoFixSeconds(*map, v.vesselLayer) > first;
            },
            30000))
            << "the count stands still";
    }

    // Stop: grey, with no count standing as if it ran on, and no extra boat left standing.
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_FALSE(FNav->RealtimeRunning());
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        TNorvikCanvas* map = v.map();
        const QImage shot = Picture(map);
        EXPECT_EQ(Count(shot, Navy), 0) << "the boat drawn as live after Stop";
        EXPECT_GT(Count(shot, Grey), 20) << "the boat's last place left out";
        EXPECT_EQ(NoFixSeconds(*map, v.vesselLayer), -1) << "a count frozen after Stop";
        const int extra = map->FindLayer(v.extraLayer);
        EXPECT_TRUE(extra < 0 || map->GetLayerShapeNumbers(extra).empty()) << "an extra boat left after Stop";
    }
    nvs::ExtraVessels.clear();
}

// The own receiver silent since Start, an extra boat under way: the boat stands on both maps,
// in its own colour, where its record says.
TEST_F(BothMapsOneLook, AnExtraBoatStandsOnBothMapsWithoutTheOwnFix) {
    own_ = std::make_unique<nvs::test::PtyPort>(7);
    nvs::test::PtyPort launchPort(11);
    ASSERT_TRUE(own_->ok() && launchPort.ok());
    WriteSettings(kSettings);
    // As in a program just started: no own position yet (an earlier test of this process may
    // have left one in the shared globals).
    nvs::FixEasting = nvs::FixNorthing = 0;
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning());

    // The launch reports five times a second, as a receiver does, for as long as the test looks.
    int tenths = 0;
    const auto report = [&] {
        char time[16];
        std::snprintf(time, sizeof time, "1005%02d.%d0", tenths / 10 % 60, tenths % 10);
        ++tenths;
        const std::string gga = nvs::test::WithChecksum(std::string("GPGGA,") + time + "," + Minutes(41.0, false) +
                                                        ",N," + Minutes(29.0, true) + ",E,4,12,0.8,12.0,M,36.8,M,1.0,0001");
        EXPECT_TRUE(launchPort.Write(nvs::test::WithChecksum("HEHDT,0.0,T") + "\r\n" + gga + "\r\n"));
    };
    QTimer receiver;
    QObject::connect(&receiver, &QTimer::timeout, report);
    report();
    receiver.start(200);
    const nvs::ExtraVessel& launch = nvs::ExtraVessels[0];
    ASSERT_TRUE(nvs::test::WaitFor([&] { return launch.FixValid && launch.Easting != 0; }, 30000));
    EXPECT_EQ(nvs::FixEasting, 0.0) << "the own boat has no position";
    FNav->fcad->SetWorldWindow(launch.Easting - 150, launch.Northing + 110, launch.Easting + 150, launch.Northing - 110);
    FNav->HelsmanWindow1Click();

    const std::vector<View> views = {
        {"main map", [] { return FNav->fcad; }, "~~Norvik Vessel", "~~Vessel2"},
        {"helmsman view", [] { return FNav->HelmCanvas; }, "~~Norvik Vessel", "~~Norvik ExtraVessels"},
    };
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        TNorvikCanvas* map = v.map();
        EXPECT_TRUE(nvs::test::WaitFor(
            [&] {
                const int layer = map->FindLayer(v.extraLayer);
                if (layer < 0 || map->GetLayerShapeNumbers(layer).empty()) return false;
                const QImage shot = Picture(map);
                // Its first range circle, east of it (a boat lying still has no bow to look for).
                return Near(shot, OnScreen(*map, launch.Easting + launch.Radious, launch.Northing), 2, red);
            },
            30000))
            << "the extra boat is not drawn";
    }
    receiver.stop();
    nvs::ExtraVessels.clear();
}

}  // namespace
