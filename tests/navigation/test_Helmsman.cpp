// Runlines and the helmsman view end to end: the program offscreen in a temporary home, its
// receiver on a pseudo-terminal as COM7. A route is drawn on the main map with the mouse in
// the canvas's own polyline mode, runlines are generated both ways and checked to 1 mm
// against lines computed here, one is selected with the mouse and sent to the helmsman view,
// the boat is driven along and across it, and the helmsman window is checked by its pixels:
// the corridor edges, the guidance arrows toward the line's ends, head-up turning the
// heading to the top, follow on and off, and its options kept across a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QToolButton>

#include <cmath>
#include <optional>
#include <string>

#include "app/WindowTable.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/SettingsWindowLinks.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/SettingsText.h"
#include "support/TestSupport.h"
#include "tools/NavigationHooks.h"
#include "tools/RealtimeHooks.h"
#include "tools/TFShape.h"
#include "tools/TfRunline1.h"
#include "support/ProgramFixture.h"
#include "support/PixelsNear.h"

namespace {

// WGS-84 without a datum shift, Transverse Mercator about 29 E from 41 N with false origin
// 1000, 1000: the boat works near grid (1000, 1000), where single-precision vertices still
// hold tenths of millimetres.
const QByteArray kSettings =
    NVS_BOAT_ON_TM29
    "[NAVIGATION_SETTINGS]\nTrackDistance=5\nTrackWidth=2\nVesselColor=255\nVesselWidth=3\nColorTracklines1=65280\n"
    "ColorTracklines0=16711680\nBackgroundColor=16777215\n"
    NVS_VESSEL_TWO_CIRCLES;

std::string Minutes(double v, bool longitude) { return nvs::test::NmeaMinutes(v, longitude, 7); }

bool Red(QRgb c) { return qRed(c) > 150 && qGreen(c) < 120 && qBlue(c) < 120; }
bool Grey(QRgb c) {
    return std::abs(qRed(c) - qGreen(c)) < 16 && std::abs(qGreen(c) - qBlue(c)) < 16 && qRed(c) > 90 && qRed(c) < 170;
}

using nvs::test::Near;

class Helmsman : public nvs::test::ProgramFixture {
protected:
    Helmsman() : ProgramFixture("helm") {}
    void Launch() {
        nvs::SettingsFile::Main().Reload();
        LaunchProgram();
    }
    // One epoch from the receiver: position and heading, then one map tick.
    void Fix(double lat, double lon, double heading) {
        const long long before = FNav->Position.State().validFixes;
        char time[16];
        std::snprintf(time, sizeof time, "10%04d.00", ++second_);
        const std::string gga = nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + Minutes(lat, false) +
                                                        ",N," + Minutes(lon, true) + ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001");
        char hdt[32];
        std::snprintf(hdt, sizeof hdt, "HEHDT,%.1f,T", heading);
        ASSERT_TRUE(pty_->Write(gga + "\r\n" + nvs::test::WithChecksum(hdt) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return FNav->Position.State().validFixes == before + 1 && FNav->Position.State().heading == heading;
        }));
        FNav->tMapTimer();
    }
    // Lets the helmsman timer run once, then takes the window's picture.
    QImage HelmPicture() {
        QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);
        EXPECT_TRUE(tick.wait(3000));
        return FNav->HelmCanvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Where a world point is painted on the helm map, the map's rotation included.
    QPointF HelmScreen(double x, double y) const {
        const TNorvikCanvas* m = FNav->HelmCanvas;
        int px, py, ex, ey;
        m->WorldToScreen(x, y, px, py);
        m->WorldToScreen(m->RotationCenterX, m->RotationCenterY, ex, ey);
        const double a = m->Rotation * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        return {ex + c * (px - ex) + s * (py - ey), ey - s * (px - ex) + c * (py - ey)};
    }
    QPoint MainScreen(double x, double y) const {
        int px, py;
        FNav->fcad->WorldToScreen(x, y, px, py);
        return {px, py};
    }

    std::unique_ptr<nvs::test::PtyPort> pty_;
    int second_ = 0;
};

using Lines = std::vector<std::vector<nvs::TNPoint2>>;

Lines LayerLines(const TNorvikCanvas* map, const char* layer) {
    Lines out;
    for (int n : map->GetLayerShapeNumbers(map->FindLayer(layer))) {
        std::vector<nvs::TNPoint2> v;
        for (int i = 0; i < map->GetPolylineCount(n); ++i) v.push_back({map->GetPolylineX(n, i), map->GetPolylineY(n, i)});
        out.push_back(v);
    }
    return out;
}

void ExpectSameLines(const Lines& got, const Lines& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " line " << i;
        for (size_t k = 0; k < got[i].size(); ++k) {
            EXPECT_NEAR(got[i][k].x, want[i][k].x, 0.001) << what << " line " << i << " vertex " << k;
            EXPECT_NEAR(got[i][k].y, want[i][k].y, 0.001) << what << " line " << i << " vertex " << k;
        }
    }
}

TEST_F(Helmsman, RouteRunlinesAndTheHelmsmanViewUnderWay) {
    pty_ = std::make_unique<nvs::test::PtyPort>(7);
    ASSERT_TRUE(pty_->ok());
    nvs::test::WriteAll(SettingsPath(), kSettings);
    Launch();
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("\n").toStdString();
    FNav->MainTracklining = true;

    // The boat lies still, heading east; the main map follows it.
    double lat = 41.0, lon = 29.0;
    Fix(lat, lon, 90.0);
    ASSERT_NEAR(nvs::FixEasting, 1000, 1);
    ASSERT_NEAR(nvs::FixNorthing, 1000, 1);
    TNorvikCanvas* map = FNav->fcad;
    const QPoint boat = MainScreen(nvs::FixEasting, nvs::FixNorthing);

    // The route: "Draw Route", two left clicks 40 pixels above the boat, a right click.
    fRunline1->show();
    QTest::mouseClick(fRunline1->bDrawRoute, Qt::LeftButton);
    ASSERT_EQ(map->DrawMode, 5);
    QTest::mouseClick(map, Qt::LeftButton, {}, boat + QPoint(-150, -40));
    QTest::mouseClick(map, Qt::LeftButton, {}, boat + QPoint(150, -40));
    QTest::mouseClick(map, Qt::RightButton, {}, boat + QPoint(150, -40));
    EXPECT_EQ(map->DrawMode, 0);
    const std::vector<nvs::TNPoint2> route = map->GetRouteVertices();
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(LayerLines(map, "Norvik_Route").size(), 1u);
    // The main window's draw-end handler has handed the finished route to the visible
    // runline window.
    ASSERT_TRUE(fRunline1->RouteReady());

    // Lines computed here from the route as the map holds it.
    const double dx = route[1].x - route[0].x, dy = route[1].y - route[0].y, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    auto perpendicular = [&](double s, double length) {
        Lines want{route};
        for (int i = 0; i * s <= len + 1e-9; ++i) {
            const double cx = route[0].x + ux * i * s, cy = route[0].y + uy * i * s;
            want.push_back({{cx + length * nx, cy + length * ny}, {cx - length * nx, cy - length * ny}});
        }
        return want;
    };
    auto parallel = [&](double s, double length) {
        Lines want{route};
        for (int j = 1; j <= static_cast<int>(length / s); ++j) {
            const double e = j * s;
            want.push_back({{route[0].x + e * nx, route[0].y + e * ny}, {route[1].x + e * nx, route[1].y + e * ny}});
            want.push_back({{route[0].x - e * nx, route[0].y - e * ny}, {route[1].x - e * nx, route[1].y - e * ny}});
        }
        return want;
    };
    ExpectSameLines(LayerLines(map, "Norvik_Runlines"), perpendicular(10, 100), "perpendicular, spacing 10");
    fRunline1->eSpacing->selectAll();
    QTest::keyClicks(fRunline1->eSpacing, QStringLiteral("25"));
    QTest::keyClick(fRunline1->eSpacing, Qt::Key_Return);
    fRunline1->rbParallel->click();
    ExpectSameLines(LayerLines(map, "Norvik_Runlines"), parallel(25, 100), "parallel, spacing 25");
    fRunline1->rbPerpendicular->click();
    QTest::mouseClick(fRunline1->bGenerate, Qt::LeftButton);
    const Lines cross = perpendicular(25, 100);
    ExpectSameLines(LayerLines(map, "Norvik_Runlines"), cross, "perpendicular, spacing 25");

    // The cross line nearest the boat, selected with the mouse 60 m north of the route.
    size_t chosen = 1;
    for (size_t i = 1; i < cross.size(); ++i)
        if (std::fabs(cross[i][0].x - nvs::FixEasting) < std::fabs(cross[chosen][0].x - nvs::FixEasting)) chosen = i;
    const double lineX = cross[chosen][0].x, north = cross[chosen][0].y, south = cross[chosen][1].y;
    const QPoint on = MainScreen(lineX + 60 * nx, route[0].y + 60 * ny);
    // The first press after a finished drawing belongs to that drawing; the second selects.
    QTest::mouseClick(map, Qt::LeftButton, {}, on);
    QTest::mouseClick(map, Qt::LeftButton, {}, on);
    ASSERT_EQ(map->CountSelected(), 1);

    // To the helmsman.
    FNav->HelsmanWindow1Click();
    ASSERT_NE(FNav->HelmForm, nullptr);
    EXPECT_TRUE(FNav->HelmForm->isVisible());
    EXPECT_TRUE(FNav->HelmForm->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(FNav->HelmForm->windowTitle(), "Helmsman");
    EXPECT_EQ(FNav->HelmTimer->interval(), 200);
    ASSERT_EQ(FNav->HelmRunlines.size(), 1u);
    ExpectSameLines(FNav->HelmRunlines, {cross[chosen]}, "sent to the helmsman");
    EXPECT_TRUE(FNav->HelmFollow);
    EXPECT_TRUE(FNav->HelmHeadUp);
    // The helmsman map opens on the main map's view; the helmsman zooms in with the wheel
    // until the corridor, from where the boat will be, just fits the window's height.
    TNorvikCanvas* helm = FNav->HelmCanvas;
    const double reach = std::max(north - (nvs::FixNorthing + 32), nvs::FixNorthing - south) + 10;
    const QPointF helmMiddle(helm->width() / 2.0, helm->height() / 2.0);
    while (0.9 * (helm->ViewTop - helm->ViewBottom) / 2 >= reach) {
        QWheelEvent wheel(helmMiddle, helm->mapToGlobal(helmMiddle), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(helm, &wheel);
    }
    ASSERT_GT((helm->ViewTop - helm->ViewBottom) / 2, reach);

    // Along the line: heading north, four fixes 8 m apart; the track is mirrored.
    for (int i = 0; i < 4; ++i) {
        lat += 8.0 / 111000.0;
        Fix(lat, lon, 0.0);
    }
    EXPECT_GE(FNav->HelmCanvas->GetLayerShapeNumbers(FNav->HelmCanvas->FindLayer("track_fix")).size(), 3u);
    QImage picture = HelmPicture();
    const double W = 10;
    int edges[2] = {0, 0}, rows = 0;
    for (double y = south + 5; y < north - 5; y += 2) {
        if (std::fabs(y - nvs::FixNorthing) < 40) continue;  // the boat's circles and arrows
        bool tick = false;
        for (double k = 0; k <= 200; k += 100) tick = tick || std::fabs(y - (south + k)) < 4 || std::fabs(y - (north - k)) < 4;
        if (tick) continue;
        ++rows;
        for (int side = 0; side < 2; ++side)
            if (Near(picture, HelmScreen(lineX + (side ? W : -W), y), 1, Grey)) ++edges[side];
        // The middle of the corridor stays clear.
        EXPECT_FALSE(Near(picture, HelmScreen(lineX, y), 1, Grey)) << y;
    }
    ASSERT_GT(rows, 50);
    EXPECT_GE(edges[0], rows * 9 / 10);
    EXPECT_GE(edges[1], rows * 9 / 10);

    // Across the line: heading east, two fixes. Head-up puts east at the top.
    for (int i = 0; i < 2; ++i) {
        lon += 8.0 / 84000.0;
        Fix(lat, lon, 90.0);
    }
    picture = HelmPicture();
    const double bx = nvs::FixEasting, by = nvs::FixNorthing;
    EXPECT_NEAR(FNav->HelmCanvas->Rotation, FNav->GridHeading, 1e-9);
    const QPointF centre = HelmScreen(bx, by);
    // 60 m ahead: on the bow line (100 m long), beyond the guidance arrows.
    const double ahead = 60 * helm->width() / (helm->ViewRight - helm->ViewLeft);
    EXPECT_NEAR(centre.x(), FNav->HelmCanvas->width() / 2.0, 2);
    EXPECT_NEAR(centre.y(), FNav->HelmCanvas->height() / 2.0, 2);
    EXPECT_TRUE(Near(picture, centre + QPointF(0, -ahead), 2, Red)) << "bow at the top";
    EXPECT_FALSE(Near(picture, centre + QPointF(ahead, 0), 2, Red));
    // The arrows: from 20 m to 30 m out, toward each end of the line; nothing behind.
    for (double endY : {north, south}) {
        const double ex = lineX - bx, ey = endY - by, d = std::hypot(ex, ey);
        EXPECT_TRUE(Near(picture, HelmScreen(bx + 25 * ex / d, by + 25 * ey / d), 2, Red)) << endY;
        EXPECT_FALSE(Near(picture, HelmScreen(bx - 25 * ex / d, by - 25 * ey / d), 1, Red)) << endY;
    }
    EXPECT_FALSE(Near(picture, HelmScreen(bx - 25, by), 1, Red)) << "astern";

    // North up: the bow turns to the right at once.
    FNav->HelmHeadUpClick();
    EXPECT_EQ(FNav->HelmCanvas->Rotation, 0);
    picture = HelmPicture();
    EXPECT_TRUE(Near(picture, centre + QPointF(ahead, 0), 2, Red));
    EXPECT_FALSE(Near(picture, centre + QPointF(0, -ahead), 2, Red));

    // Follow off: the boat moves on, the view stays. On again: centred on the boat.
    FNav->HelmFollowClick();
    EXPECT_FALSE(FNav->HelmFollow);
    const double viewLeft = FNav->HelmCanvas->ViewLeft;
    lon += 40.0 / 84000.0;
    Fix(lat, lon, 90.0);
    picture = HelmPicture();
    EXPECT_EQ(FNav->HelmCanvas->ViewLeft, viewLeft);
    const QPointF moved = HelmScreen(nvs::FixEasting, nvs::FixNorthing);
    const double pixelsPerMetre = FNav->HelmCanvas->width() / (FNav->HelmCanvas->ViewRight - FNav->HelmCanvas->ViewLeft);
    EXPECT_NEAR(moved.x() - centre.x(), (nvs::FixEasting - bx) * pixelsPerMetre, 2);
    EXPECT_GT(nvs::FixEasting - bx, 35);
    EXPECT_TRUE(Near(picture, moved + QPointF(ahead, 0), 2, Red));
    FNav->HelmFollowClick();
    picture = HelmPicture();
    EXPECT_NEAR(HelmScreen(nvs::FixEasting, nvs::FixNorthing).x(), FNav->HelmCanvas->width() / 2.0, 2);
    EXPECT_TRUE(Near(picture, centre + QPointF(ahead, 0), 2, Red));

    // The context menu's captions follow the state; the options are in the file at once.
    FNav->HelmGridClick();
    FNav->HelmPopupMenuPopup();
    EXPECT_EQ(FNav->HelmFollowItem->text(), "Unfollow Vessel");
    EXPECT_EQ(FNav->HelmHeadUpItem->text(), "Vessel Always Look Up");
    EXPECT_EQ(FNav->HelmGridItem->text(), "Hide Grid");
    nvs::IniFile disk;
    ASSERT_TRUE(nvs::test::LoadSaved(disk, SettingsPath().toStdString()));
    EXPECT_TRUE(disk.ReadBool("HELMSMAN", "Follow", false));
    EXPECT_FALSE(disk.ReadBool("HELMSMAN", "HeadUp", true));
    EXPECT_TRUE(disk.ReadBool("HELMSMAN", "ShowGrid", false));
    EXPECT_EQ(disk.ReadInteger("HELMSMAN", "FollowTarget", -5), 0);

    // A restart keeps them.
    CloseProgram();
    pty_.reset();
    Launch();
    FNav->HelsmanWindow1Click();
    EXPECT_TRUE(FNav->HelmFollow);
    EXPECT_FALSE(FNav->HelmHeadUp);
    EXPECT_FALSE(FNav->HelmRunlineThick);
    EXPECT_EQ(FNav->HelmFollowTarget, 0);
    EXPECT_TRUE(FNav->HelmCanvas->ShowGrid);
    // Opening it again binds nothing twice: one press of an option changes it once.
    FNav->HelmsmanWindowToggleClick();
    EXPECT_FALSE(FNav->HelmForm->isVisible());
    EXPECT_FALSE(FNav->HelmTimer->isActive());
    FNav->HelsmanWindow1Click();
    EXPECT_TRUE(FNav->HelmForm->isVisible());
    FNav->HelmHeadUpItem->trigger();
    EXPECT_TRUE(FNav->HelmHeadUp);
}

}  // namespace

namespace {

// The corridor's left edge offset from a north-going runline at x = 0 (its half-width).
double CorridorHalfWidth(const TNorvikCanvas* helm, double lineX) {
    for (int n : helm->GetLayerShapeNumbers(helm->FindLayer("~~Norvik Motorway")))
        if (helm->GetPolylineCount(n) == 2) return std::fabs(helm->GetPolylineX(n, 0) - lineX);
    return -1;
}

TEST_F(Helmsman, VesselFieldsReachTheHelmOnlyWhenFinishedAndAccepted) {
    pty_ = std::make_unique<nvs::test::PtyPort>(7);
    ASSERT_TRUE(pty_->ok());
    nvs::test::WriteAll(SettingsPath(), kSettings);
    Launch();
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning());
    Fix(41.0, 29.0, 0.0);
    // A runline north of the boat, selected on the main map, sent to the helmsman.
    TNorvikCanvas* map = FNav->fcad;
    const double x = nvs::FixEasting + 30;
    const int line = map->AddLine(x, nvs::FixNorthing, x, nvs::FixNorthing + 300, map->AddLayer("Norvik_Runlines"));
    map->SelectShape(line, false);
    FNav->HelsmanWindow1Click();
    QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);
    ASSERT_TRUE(tick.wait(3000));
    EXPECT_NEAR(CorridorHalfWidth(FNav->HelmCanvas, x), 10, 1e-3);
    nvs::MessageSink::ClearRecorded();

    struct Step {
        const char* typed;
        double width;          // the corridor's half-width afterwards
        const char* reported;  // the one message it brings, empty for none
    };
    const Step steps[] = {
        {"abc", 10,
         "Radious of first circle: 'abc' is not a number; it takes a number from 0 to 10000 m, with '.' as the "
         "decimal point. 10 m stays in force."},
        {"15", 15, ""},
        {"1e9", 15,
         "Radious of first circle: 1e9 m is out of range; it takes a number from 0 to 10000 m. 15 m stays in force."},
        {"12.5", 12.5, ""},
    };
    for (const Step& s : steps) {
        FShape->edRadious->selectAll();
        QTest::keyClicks(FShape->edRadious, QString::fromLatin1(s.typed));
        // Typed but not finished: the helm keeps the radius in force.
        const double inForce = FShape->SymbolSizes().FirstRadius;
        int before = static_cast<int>(tick.size());
        ASSERT_TRUE(nvs::test::WaitFor([&] { return tick.size() >= before + 2; }, 60000)) << s.typed;
        EXPECT_NEAR(CorridorHalfWidth(FNav->HelmCanvas, x), inForce, 1e-3) << s.typed;
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << s.typed;
        QTest::keyClick(FShape->edRadious, Qt::Key_Return);
        before = static_cast<int>(tick.size());
        ASSERT_TRUE(nvs::test::WaitFor([&] { return tick.size() >= before + 5; }, 60000)) << s.typed;
        EXPECT_NEAR(CorridorHalfWidth(FNav->HelmCanvas, x), s.width, 1e-3) << s.typed;
        const QStringList messages = nvs::MessageSink::RecordedTexts();
        if (*s.reported) {
            EXPECT_EQ(messages, QStringList{QString::fromLatin1(s.reported)}) << s.typed;
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
        }
        nvs::MessageSink::ClearRecorded();
    }
}

}  // namespace

namespace {

TEST_F(Helmsman, ContextMenuTracksAndFollowingAnExtraVessel) {
    pty_ = std::make_unique<nvs::test::PtyPort>(7);
    ASSERT_TRUE(pty_->ok());
    nvs::test::PtyPort launchPort(11);
    ASSERT_TRUE(launchPort.ok());
    nvs::test::WriteAll(SettingsPath(), kSettings + "[MULTI_VESSEL]\nCount=2\n[GPS2]\nName=Launch\nEnabled=1\nColor=65280\n"
                                                    "Port=COM11\nBaudRate=115200\n[GPS3]\nEnabled=0\n");
    Launch();
    ASSERT_EQ(nvs::ExtraVessels.size(), 2u);
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning());
    ASSERT_EQ(FNav->ExtraGPS.size(), 2u);
    ASSERT_TRUE(FNav->ExtraGPS[0]->Active());
    FNav->MainTracklining = true;
    double lat = 41.0;
    Fix(lat, 29.0, 0.0);
    FNav->HelsmanWindow1Click();
    for (int i = 0; i < 3; ++i) {
        lat += 8.0 / 111000.0;
        Fix(lat, 29.0, 0.0);
    }
    TNorvikCanvas* helm = FNav->HelmCanvas;
    const auto trackCount = [&] { return helm->GetLayerShapeNumbers(helm->FindLayer("track_fix")).size(); };
    EXPECT_EQ(trackCount(), 3u);

    // A plain right click on the helm map opens its menu; a right drag measures instead.
    const QPoint middle(helm->width() / 2, helm->height() / 2);
    QTest::mouseClick(helm, Qt::RightButton, {}, middle);
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->HelmPopupMenu->isVisible(); }));
    EXPECT_EQ(FNav->HelmTracklinesItem->text(), "Hide Tracklines");
    EXPECT_EQ(FNav->HelmCenterOnVesselItems[0]->text(), "Center on Launch");
    EXPECT_TRUE(FNav->HelmCenterOnVesselItems[0]->isEnabled());
    EXPECT_FALSE(FNav->HelmCenterOnVesselItems[1]->isEnabled());
    EXPECT_FALSE(FNav->HelmCenterOnVesselItems[2]->isEnabled());
    EXPECT_TRUE(FNav->HelmCenterOnMainVesselItem->isChecked());
    FNav->HelmPopupMenu->hide();
    QTest::mousePress(helm, Qt::RightButton, {}, middle);
    QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(40, 0)), helm->mapToGlobal(QPointF(middle + QPoint(40, 0))),
                     Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(helm, &move);
    EXPECT_TRUE(FNav->HelmMeasuring);
    EXPECT_TRUE(helm->Measuring);
    EXPECT_NEAR(helm->MeasureBearing, 90, 1e-6);
    QTest::mouseRelease(helm, Qt::RightButton, {}, middle + QPoint(40, 0));
    EXPECT_FALSE(FNav->HelmMeasuring);
    EXPECT_FALSE(helm->Measuring);
    EXPECT_FALSE(FNav->HelmPopupMenu->isVisible());

    // Track lines hidden and shown; cleared on the helm map only, and started afresh.
    FNav->HelmTracklinesItem->trigger();
    EXPECT_FALSE(helm->GetLayerVisible(helm->FindLayer("track_fix")));
    EXPECT_EQ(FNav->HelmTracklinesItem->text(), "Show Tracklines");
    const size_t mainTrack = FNav->fcad->GetLayerShapeNumbers(FNav->fcad->FindLayer("track_fix")).size();
    FNav->HelmClearTracksItem->trigger();
    EXPECT_EQ(trackCount(), 0u);
    EXPECT_TRUE(helm->GetLayerVisible(helm->FindLayer("track_fix")));
    EXPECT_EQ(FNav->fcad->GetLayerShapeNumbers(FNav->fcad->FindLayer("track_fix")).size(), mainTrack);
    // The next map tick starts the track afresh where the boat is, with nothing drawn. (The
    // map's own timer may have ticked already; its tick does the same.)
    FNav->tMapTimer();
    EXPECT_EQ(trackCount(), 0u);
    lat += 8.0 / 111000.0;
    Fix(lat, 29.0, 0.0);
    EXPECT_EQ(trackCount(), 1u);
    lat += 8.0 / 111000.0;
    Fix(lat, 29.0, 0.0);
    EXPECT_EQ(trackCount(), 2u);

    // Following an extra vessel: the launch reports a heading and a valid fix on its own
    // receiver, east of the main map's view and south of the own boat, so following it has
    // to move the view.
    nvs::ExtraVessel& launch = nvs::ExtraVessels[0];
    const TNorvikCanvas* mainMap = FNav->fcad;
    const double viewWidth = mainMap->ViewRight - mainMap->ViewLeft;
    ASSERT_GT(viewWidth, 0);
    // Degrees of longitude and latitude per metre near 41 N.
    const double launchLat = lat - 100.0 / 111000.0;
    const double launchLon = 29.0 + (mainMap->ViewRight - nvs::FixEasting + viewWidth / 4) / 84000.0;
    const std::string launchGga = nvs::test::WithChecksum("GPGGA,100500.00," + Minutes(launchLat, false) + ",N," +
                                                          Minutes(launchLon, true) + ",E,4,12,0.8,12.0,M,36.8,M,1.0,0001");
    ASSERT_TRUE(launchPort.Write(nvs::test::WithChecksum("HEHDT,45.0,T") + "\r\n" + launchGga + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] {
        return launch.FixValid && launch.HasPosition && std::fabs(launch.Latitude - launchLat) < 1e-7 && launch.Heading == 45;
    }));
    FNav->CenterTarget = 1;
    Fix(lat, 29.0, 0.0);
    const auto mainCentre = [&] {
        return QPointF((FNav->fcad->ViewLeft + FNav->fcad->ViewRight) / 2, (FNav->fcad->ViewTop + FNav->fcad->ViewBottom) / 2);
    };
    EXPECT_NEAR(mainCentre().x(), launch.Easting, 1e-6);
    EXPECT_NEAR(mainCentre().y(), launch.Northing, 1e-6);
    // The second extra vessel is disabled, the fourth does not exist: the view stays.
    for (int target : {2, 4}) {
        FNav->CenterTarget = target;
        lat += 1.0 / 111000.0;
        Fix(lat, 29.0, 0.0);
        EXPECT_NEAR(mainCentre().x(), launch.Easting, 1e-6) << target;
    }
    FNav->CenterTarget = 0;
    Fix(lat, 29.0, 0.0);
    EXPECT_NEAR(mainCentre().y(), nvs::FixNorthing, 1e-6);

    // On the helm map: the launch in its own colour, and followed with its arrows when chosen.
    FNav->HelmRunlines = {{{nvs::FixEasting, nvs::FixNorthing + 500}, {nvs::FixEasting, nvs::FixNorthing + 800}}};
    FNav->HelmCenterOnVesselItems[0]->trigger();
    EXPECT_EQ(FNav->HelmFollowTarget, 1);
    QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);
    ASSERT_TRUE(tick.wait(3000));
    const std::vector<int> extra = helm->GetLayerShapeNumbers(helm->FindLayer("~~Norvik ExtraVessels"));
    ASSERT_EQ(extra.size(), 5u + 2u + 6u);  // symbol, two circles, two arrows
    for (int n : extra) EXPECT_EQ(helm->GetShapePenColor(n), 65280u);
    EXPECT_NEAR((helm->ViewLeft + helm->ViewRight) / 2, launch.Easting, 1e-6);
    // Head-up on the launch: its heading turned by the grid convergence where the launch is.
    const auto launchGrid = FNav->Position.Projector().Forward(launch.Latitude, launch.Longitude);
    ASSERT_TRUE(launchGrid.has_value());
    EXPECT_NEAR(helm->Rotation, 45 + launchGrid->convergence, 1e-9);
    // The main vessel draws no arrows while another is followed.
    EXPECT_EQ(helm->GetLayerShapeNumbers(helm->FindLayer("~~Norvik Vessel")).size(), 5u + 2u);
    nvs::ExtraVessels.clear();
}

// A boat that sends only GGA has no heading and no reported course: it is drawn along the
// course it makes good from fix to fix, on the main map and the helm map alike, and without
// any direction once it lies still. Never pointing north by default: on a southbound leg
// that arrow would lie backwards over the boat's own track.
TEST_F(Helmsman, AGgaOnlyBoatPointsWhereItGoesAndNowhereWhenStill) {
    pty_ = std::make_unique<nvs::test::PtyPort>(7);
    ASSERT_TRUE(pty_->ok());
    nvs::test::PtyPort launchPort(11);
    ASSERT_TRUE(launchPort.ok());
    nvs::test::WriteAll(SettingsPath(), kSettings + "[MULTI_VESSEL]\nCount=1\n[GPS2]\nName=Launch\nEnabled=1\nColor=65280\n"
                                                    "Port=COM11\nBaudRate=115200\n");
    Launch();
    ASSERT_EQ(nvs::ExtraVessels.size(), 1u);
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning());
    ASSERT_TRUE(FNav->ExtraGPS[0]->Active());
    Fix(41.0, 29.0, 0.0);
    FNav->HelsmanWindow1Click();
    nvs::ExtraVessel& launch = nvs::ExtraVessels[0];

    // GGA only, one a second, 3 m south each time: about 6 knots southbound.
    int second = 0;
    double lat = 41.0 - 200.0 / 111000.0;
    const auto sendFix = [&](double latitude) {
        char time[16];
        std::snprintf(time, sizeof time, "1105%02d.00", second++);
        const std::string gga = nvs::test::WithChecksum(std::string("GPGGA,") + time + "," + Minutes(latitude, false) +
                                                        ",N," + Minutes(29.001, true) + ",E,4,12,0.8,12.0,M,36.8,M,1.0,0001");
        ASSERT_TRUE(launchPort.Write(gga + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return launch.FixValid && std::fabs(launch.Latitude - latitude) < 1e-8; }));
    };
    for (int i = 0; i < 4; ++i) {
        lat -= 3.0 / 111000.0;
        sendFix(lat);
    }
    Fix(41.0, 29.0, 0.0);  // a map tick draws the boat
    TNorvikCanvas* map = FNav->fcad;
    const int layer = map->FindLayer("~~Vessel2");
    ASSERT_GE(layer, 0);
    std::vector<int> symbol = map->GetLayerShapeNumbers(layer);
    ASSERT_EQ(symbol.size(), 5u + 2u + 1u);  // bow and side lines, two circles, the name
    double x1, y1, x2, y2;
    ASSERT_TRUE(map->GetLineEnds(symbol[0], x1, y1, x2, y2));  // centre to bow
    EXPECT_NEAR(x1, launch.Easting, 1e-6);
    const double bowBearing = std::atan2(x2 - x1, y2 - y1) * 180.0 / M_PI;
    EXPECT_NEAR(std::fabs(bowBearing), 180.0, 1.0) << "the bow points south, where the boat goes";
    EXPECT_NEAR(std::hypot(x2 - x1, y2 - y1), launch.BArrow, 1e-6);

    // On screen: the bow line reaches south of the boat in the boat's green; nothing green
    // where a north-pointing bow would end.
    map->SetWorldWindow(launch.Easting - 200, launch.Northing + 150, launch.Easting + 200, launch.Northing - 150);
    const QImage shot = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto green = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100; };
    EXPECT_TRUE(Near(shot, MainScreen(launch.Easting, launch.Northing - 0.8 * launch.BArrow), 2, green));
    EXPECT_FALSE(Near(shot, MainScreen(launch.Easting, launch.Northing + 0.8 * launch.BArrow), 2, green));

    // The helm map draws it the same way.
    QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);
    ASSERT_TRUE(tick.wait(30000));
    TNorvikCanvas* helm = FNav->HelmCanvas;
    std::vector<int> helmSymbol = helm->GetLayerShapeNumbers(helm->FindLayer("~~Norvik ExtraVessels"));
    ASSERT_EQ(helmSymbol.size(), 5u + 2u);
    ASSERT_TRUE(helm->GetLineEnds(helmSymbol[0], x1, y1, x2, y2));
    EXPECT_NEAR(std::fabs(std::atan2(x2 - x1, y2 - y1) * 180.0 / M_PI), 180.0, 1.0);

    // It stops and lies still for more than ten seconds: no direction is known any more, and
    // the symbol is a cross in its circles with no bow.
    for (int i = 0; i < 12; ++i) sendFix(lat + (i % 2 ? 0.1 : -0.1) / 111000.0);  // a fix that wanders by decimetres
    Fix(41.0, 29.0, 0.0);
    symbol = map->GetLayerShapeNumbers(layer);
    ASSERT_EQ(symbol.size(), 2u + 2u + 1u);
    for (int n : symbol) {
        if (!map->GetLineEnds(n, x1, y1, x2, y2)) continue;
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}})
            EXPECT_LE(std::hypot(x - launch.Easting, y - launch.Northing), launch.LArrow + 1e-6);
    }
    ASSERT_TRUE(tick.wait(30000));
    helmSymbol = helm->GetLayerShapeNumbers(helm->FindLayer("~~Norvik ExtraVessels"));
    EXPECT_EQ(helmSymbol.size(), 2u + 2u);

    // Under way again: the direction comes back.
    for (int i = 0; i < 3; ++i) {
        lat -= 3.0 / 111000.0;
        sendFix(lat);
    }
    Fix(41.0, 29.0, 0.0);
    EXPECT_EQ(map->GetLayerShapeNumbers(layer).size(), 5u + 2u + 1u);
    nvs::ExtraVessels.clear();
}

}  // namespace

namespace {

// Where the helm map draws the label "KP0" (none, or more than one, gives nothing).
std::optional<nvs::TNPoint2> KpZeroLabel(const TNorvikCanvas* helm) {
    std::optional<nvs::TNPoint2> at;
    int count = 0;
    for (int n : helm->GetLayerShapeNumbers(helm->FindLayer("~~Norvik Motorway"))) {
        double x, y;
        std::string text;
        if (helm->GetText(n, x, y, text) && text == "KP0") {
            at = nvs::TNPoint2{x, y};
            ++count;
        }
    }
    return count == 1 ? at : std::nullopt;
}

// A boat runs in along a runline's extension to start it, its gyro wavering half a degree
// either side of the line, where both ends of the line lie within a degree of dead ahead: at
// every helmsman tick KP0 stays at the near end. Lying across the line it stays there too;
// turned round for the next pass, KP0 goes to the far end and stays there.
TEST_F(Helmsman, KpZeroKeepsItsEndWhileTheHeadingWavers) {
    pty_ = std::make_unique<nvs::test::PtyPort>(7);
    ASSERT_TRUE(pty_->ok());
    nvs::test::WriteAll(SettingsPath(), kSettings);
    Launch();
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning());

    // One epoch: RMC with the course and 5 knots, the gyro's HDT, then GGA; one map tick.
    double lat = 41.0;
    const double lon = 29.0;
    const auto epoch = [&](double heading) {
        const long long before = FNav->Position.State().validFixes;
        char time[16], rmc[128], hdt[32];
        std::snprintf(time, sizeof time, "10%04d.00", ++second_);
        std::snprintf(rmc, sizeof rmc, "GPRMC,%s,A,%s,N,%s,E,5.0,%.1f,141226,,,A", time, Minutes(lat, false).c_str(),
                      Minutes(lon, true).c_str(), heading);
        std::snprintf(hdt, sizeof hdt, "HEHDT,%.1f,T", heading);
        const std::string gga = nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + Minutes(lat, false) +
                                                        ",N," + Minutes(lon, true) + ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001");
        ASSERT_TRUE(pty_->Write(nvs::test::WithChecksum(rmc) + "\r\n" + nvs::test::WithChecksum(hdt) + "\r\n" + gga + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return FNav->Position.State().validFixes == before + 1 && FNav->Position.State().heading == heading;
        }));
        FNav->tMapTimer();
    };
    epoch(0.5);
    // On the central meridian the grid north is true north and the boat's easting holds as it
    // runs north. The runline, 1,110 m long, starts 60 m ahead, 0.3 m east of its track.
    const double lineX = nvs::FixEasting + 0.3, start = nvs::FixNorthing + 60, end = start + 1110;
    TNorvikCanvas* map = FNav->fcad;
    const int line = map->AddLine(lineX, start, lineX, end, map->AddLayer("Norvik_Runlines"));
    map->SelectShape(line, false);
    FNav->HelsmanWindow1Click();
    ASSERT_EQ(FNav->HelmRunlines.size(), 1u);
    QSignalSpy tick(FNav->HelmTimer, &QTimer::timeout);

    // The label stands 1.2 half-widths (12 m) left of the line at the end the chainage starts.
    const auto expectKpZeroAt = [&](double y, double x, const std::string& when) {
        ASSERT_TRUE(tick.wait(3000)) << when;
        const std::optional<nvs::TNPoint2> kp0 = KpZeroLabel(FNav->HelmCanvas);
        ASSERT_TRUE(kp0.has_value()) << when;
        EXPECT_NEAR(kp0->y, y, 0.01) << when << ": KP0 " << kp0->y - start << " m from the line's start";
        EXPECT_NEAR(kp0->x, x, 0.01) << when;
    };
    const auto atStart = [&](const std::string& when) { expectKpZeroAt(start, lineX - 12, when); };
    const auto atEnd = [&](const std::string& when) { expectKpZeroAt(end, lineX + 12, when); };

    // Running in at 5 m an epoch from 55 m to 20 m before the start, heading 0.5 and 359.5.
    for (int i = 0; i < 8; ++i) {
        lat += 5.0 / 111000.0;
        epoch(i % 2 ? 0.5 : 359.5);
        atStart("running in, epoch " + std::to_string(i) + ", heading " + (i % 2 ? "0.5" : "359.5") + ", " +
                std::to_string(static_cast<int>(start - nvs::FixNorthing)) + " m before the start");
    }
    // Lying across the line, either way.
    for (double heading : {90.5, 89.5, 270.5, 269.5}) {
        epoch(heading);
        atStart("across, heading " + std::to_string(heading));
    }
    // Turning round: halfway through the turn KP0 goes to the far end, and stays there as the
    // boat runs back south along the extension with its gyro wavering.
    epoch(45);
    atStart("turning, heading 45");
    epoch(135);
    atEnd("turning, heading 135");
    for (int i = 0; i < 6; ++i) {
        lat -= 5.0 / 111000.0;
        epoch(i % 2 ? 180.5 : 179.5);
        atEnd("running back, epoch " + std::to_string(i));
    }
}

}  // namespace
