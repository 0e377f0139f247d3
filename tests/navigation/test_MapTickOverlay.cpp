// The main window's map tick on a started program: a fix that moves the boat and extends the
// track shows on the map without a rebuild of its picture; following moves the view only
// when the boat nears its edge; the map's texts stay above the boat.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cmath>

#include "app/WindowTable.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "navigation/MapFollow.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "support/ProgramFixture.h"

namespace {

std::string Minutes(double v, bool longitude) { return nvs::test::NmeaMinutes(v, longitude); }

std::string Gga(int second, double lat, double lon) {
    char time[16];
    std::snprintf(time, sizeof time, "1000%02d.00", second % 60);
    return nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + Minutes(lat, false) + ",N," + Minutes(lon, true) +
                                   ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001");
}

const QByteArray kSettings =
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647475\n"
    "Scale_PPM=0\nX_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\n"
    "Z_Shift=0\nCentral_Meridian=27\nReference_Latitude=0\nScale_Factor=0.9996\n"
    "False_Easting=500000\nFalse_Northing=0\n"
    "[NAVIGATION_SETTINGS]\nTrackDistance=5\nTrackWidth=2\nVesselColor=255\nColorTracklines1=65280\n"
    "ColorTracklines0=16711680\n";

class MapTick : public nvs::test::ProgramFixture {
protected:
    MapTick() : ProgramFixture("maptick") {}
    void SetUp() override {
        ProgramFixture::SetUp();
        WriteSettings(kSettings);
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        map_ = FNav->fcad;
        map_->resize(600, 400);
        FNav->MainTracklining = true;
        FNav->FollowVessel = true;
        FNav->CenterTarget = 0;
    }
    // One fix through the receiver's line handler, then one map tick, then a paint.
    QImage Fix(double lat, double lon) {
        FNav->ZGPS1NewCommand(nullptr, Gga(++second_, lat, lon));
        FNav->tMapTimer();
        return map_->grab().toImage();
    }
    QPoint BoatPixel() const {
        int x, y;
        map_->WorldToScreen(nvs::FixEasting, nvs::FixNorthing, x, y);
        return {x, y};
    }
    static bool Near(const QImage& img, QPoint p, QRgb rgb, int reach = 1) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (img.rect().contains(q) && (img.pixel(q) & 0xFFFFFF) == (rgb & 0xFFFFFF)) return true;
            }
        return false;
    }

    TNorvikCanvas* map_ = nullptr;
    int second_ = 0;
    double lon_ = 0;
};

constexpr double kLat = 41.0, kLon = 27.0;
constexpr double kDegPerMetreLon = 1.0 / (111320.0 * 0.7547);  // about, at 41 degrees north

TEST_F(MapTick, BoatAndTrackMoveWithoutRebuildingThePicture) {
    Fix(kLat, kLon);
    // A view 600 m wide about the boat.
    map_->SetWorldWindow(nvs::FixEasting - 300, nvs::FixNorthing + 200, nvs::FixEasting + 300, nvs::FixNorthing - 200);
    QImage img = Fix(kLat, kLon + 8 * kDegPerMetreLon);
    const int rebuilds = map_->Renderer().RebuildCount();
    const double left = map_->ViewLeft;
    for (int i = 2; i <= 12; ++i) {
        SCOPED_TRACE(i);
        const double eastBefore = nvs::FixEasting, northBefore = nvs::FixNorthing;
        img = Fix(kLat, kLon + 8 * i * kDegPerMetreLon);
        ASSERT_GT(nvs::FixEasting - eastBefore, 5.0);
        EXPECT_EQ(map_->Renderer().RebuildCount(), rebuilds) << "a tick inside the view repaints the overlay only";
        EXPECT_EQ(map_->ViewLeft, left) << "the view stays while the boat is well inside it";
        // The boat (red) is where the fix is, and the track (green) runs back west from it,
        // beyond the boat's side arrow.
        EXPECT_TRUE(Near(img, BoatPixel(), qRgb(255, 0, 0), 2));
        (void)northBefore;
        int px, py;
        map_->WorldToScreen(nvs::FixEasting - 13, nvs::FixNorthing, px, py);
        EXPECT_TRUE(Near(img, QPoint(px, py), qRgb(0, 255, 0), 1));
        lon_ = kLon + 8 * i * kDegPerMetreLon;
    }
    // Near the edge of the view the map follows: the view moves once and puts the boat in
    // the middle.
    const double margin = nvs::FollowMargin * (map_->ViewRight - map_->ViewLeft);
    Fix(kLat, lon_ + (map_->ViewRight - margin + 20 - nvs::FixEasting) * kDegPerMetreLon);
    EXPECT_EQ(map_->Renderer().RebuildCount(), rebuilds + 1);
    EXPECT_NEAR((map_->ViewLeft + map_->ViewRight) / 2, nvs::FixEasting, 1e-6);
}

TEST_F(MapTick, TextsStayAboveTheBoat) {
    Fix(kLat, kLon);
    map_->SetWorldWindow(nvs::FixEasting - 30, nvs::FixNorthing + 20, nvs::FixEasting + 30, nvs::FixNorthing - 20);
    // A sounding text over where the boat will be, in blue, big.
    const int layer = map_->AddLayer("soundings");
    map_->SetLayerColor(layer, 0xFF0000);
    const int t = map_->AddText(layer, "888", nvs::FixEasting - 3, nvs::FixNorthing + 3, 0);
    auto* text = dynamic_cast<nvs::TNText*>(map_->ShapeById(t));
    ASSERT_NE(text, nullptr);
    text->SetFontSize(40);
    text->SetBold(true);
    text->UpdateBounds();
    map_->ShapeChanged(t);
    // Without a boat: where the text's pixels are.
    map_->DeleteLayerShapes(FNav->MainVesselLayerId);
    const QImage alone = map_->grab().toImage();
    std::vector<QPoint> glyph;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            if ((alone.pixel(x, y) & 0xFFFFFF) == 0x0000FF) glyph.push_back({x, y});
    ASSERT_GT(glyph.size(), 50u);
    // The boat moves a little under the text: each tick, every text pixel is still the text's.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const QImage img = Fix(kLat, kLon + 0.4 * i * kDegPerMetreLon);
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) red += (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        ASSERT_GT(red, 20) << "the boat is drawn";
        int covered = 0;
        for (const QPoint& p : glyph) covered += (img.pixel(p) & 0xFFFFFF) != 0x0000FF;
        EXPECT_EQ(covered, 0);
    }
}

}  // namespace
