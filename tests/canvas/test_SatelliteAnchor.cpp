// Satellite imagery placed where it belongs: the map control with imagery on, its tiles
// already in memory (one colour per tile), and the boat's grid position with the latitude and
// longitude it was projected from, set as the map tick sets them. Before the first tick there
// is no anchor; the tick's pair anchors the tiles, and the tile under the boat is drawn under
// the boat, whatever the receiver's newer latitude says meanwhile. When the projection changes
// (false easting moved by 1 km) the tiles are anchored again and the boat is still on its own
// tile; a grid position left from the old projection anchors nothing.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "canvas/NorvikCanvas.h"
#include "canvas/SatelliteTiles.h"
#include "canvas/TileMath.h"
#include "foundation/SharedGlobals.h"
#include "support/HttpsTestServer.h"
#include "support/TestSupport.h"

namespace {

constexpr double kLat = 59.9, kLon = 10.7;
const double kEast = nvs::kMetresPerDegree * std::cos(kLat * 3.141592653589793 / 180);

// A local grid: metres east and north on a plate carree scaled at kLat, with a false easting.
struct Grid {
    double falseEasting = 0;
    double Easting(double lon) const { return lon * kEast + falseEasting; }
    double Northing(double lat) const { return lat * nvs::kMetresPerDegree; }
    nvs::LatLon ToLatLon(double e, double n) const { return {n / nvs::kMetresPerDegree, (e - falseEasting) / kEast}; }
};

QColor TileColour(int x, int y) { return QColor((x * 37) % 256, (y * 53) % 256, 128 + (x + y) % 100); }

bool IsRed(QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }

int RedPixelsTopLeft(const QImage& picture) {
    int red = 0;
    for (int y = 10; y < 32; ++y)
        for (int x = 10; x < 300; ++x) red += IsRed(picture.pixelColor(x, y)) ? 1 : 0;
    return red;
}

TEST(SatelliteAnchor, OnlyAGridPositionOfTheSameFixAnchorsAndAProjectionChangeAnchorsAgain) {
    // No tile server answers: whatever is drawn comes from the memory cache filled here.
    qputenv("NVS_TILE_HOST", QStringLiteral("127.0.0.1:%1").arg(nvs::test::HttpsTestServer::UnusedPort()).toUtf8());
    qputenv("XDG_CACHE_HOME", nvs::test::MakeTempDir("anchorcache").toUtf8());

    Grid grid;
    TNorvikCanvas canvas;
    canvas.resize(400, 300);
    canvas.SetGridToLatLon([&grid](double e, double n) { return grid.ToLatLon(e, n); });
    canvas.SetBackgroundColor(0xFFFFFF);
    canvas.SetShowSatelliteImage(true);
    nvs::SatelliteTiles& tiles = canvas.SatelliteImagery()->Tiles();
    const int zoom = nvs::ZoomForViewWidth(1000);
    const nvs::TilePosition boat = nvs::LatLonToTile(kLat, kLon, zoom);
    for (int x = boat.tileX - 8; x <= boat.tileX + 8; ++x)
        for (int y = boat.tileY - 8; y <= boat.tileY + 8; ++y) {
            QImage image(256, 256, QImage::Format_RGB32);
            image.fill(TileColour(x, y));
            tiles.MemoryCache().Insert({zoom, x, y}, image);
        }
    const QColor boatTile = TileColour(boat.tileX, boat.tileY);
    auto view = [&](double e, double n) { canvas.SetWorldWindow(e - 500, n + 375, e + 500, n - 375); };
    auto picture = [&] {
        canvas.Redraw();
        return canvas.grab().toImage();
    };
    auto boatPixelIsItsTile = [&](const QImage& p) {
        const QColor c = p.pixelColor(200, 150);
        return std::abs(c.red() - boatTile.red()) <= 2 && std::abs(c.green() - boatTile.green()) <= 2 &&
               std::abs(c.blue() - boatTile.blue()) <= 2;
    };

    // A GGA has arrived; the map tick has not projected it yet: no grid position at all.
    nvs::CanvasFixLatitude = kLat;
    nvs::CanvasFixLongitude = kLon;
    nvs::FixGridLatitude = nvs::FixGridLongitude = 0;
    nvs::FixEasting = nvs::FixNorthing = 0;
    view(grid.Easting(kLon), grid.Northing(kLat));
    QImage p = picture();
    EXPECT_FALSE(tiles.AnchorSet());
    EXPECT_GT(RedPixelsTopLeft(p), 50) << "waiting for a position";
    EXPECT_EQ(p.pixelColor(200, 150), QColor(Qt::white));

    // The tick: the grid position with the latitude and longitude it was projected from, while
    // the receiver's latitude has already moved on 3 m. Anchored on the pair, the boat over its
    // own tile.
    nvs::CanvasFixLatitude = kLat + 3.0 / nvs::kMetresPerDegree;
    nvs::FixGridLatitude = kLat;
    nvs::FixGridLongitude = kLon;
    nvs::FixEasting = grid.Easting(kLon);
    nvs::FixNorthing = grid.Northing(kLat);
    p = picture();
    ASSERT_TRUE(tiles.AnchorSet());
    EXPECT_DOUBLE_EQ(tiles.Anchor().latitude, kLat);
    EXPECT_DOUBLE_EQ(tiles.Anchor().easting, grid.Easting(kLon));
    EXPECT_DOUBLE_EQ(tiles.Anchor().northing, grid.Northing(kLat));
    EXPECT_EQ(RedPixelsTopLeft(p), 0);
    EXPECT_TRUE(boatPixelIsItsTile(p)) << p.pixelColor(200, 150).name().toStdString();

    // The boat moves on; between GGA and tick the anchor stays what it was.
    nvs::CanvasFixLatitude = kLat + 0.0001;
    p = picture();
    EXPECT_DOUBLE_EQ(tiles.Anchor().northing, grid.Northing(kLat));
    nvs::CanvasFixLatitude = kLat;

    // Another projection (1 km more false easting), the position projected again by the tick
    // and the view following it: anchored anew, the boat still over its own tile.
    grid.falseEasting = 1000;
    nvs::FixEasting = grid.Easting(kLon);
    view(grid.Easting(kLon), grid.Northing(kLat));
    p = picture();
    ASSERT_TRUE(tiles.AnchorSet());
    EXPECT_DOUBLE_EQ(tiles.Anchor().easting, grid.Easting(kLon));
    EXPECT_TRUE(boatPixelIsItsTile(p)) << p.pixelColor(200, 150).name().toStdString();

    // Another projection but the tick has not run: the old anchor no longer holds and no new
    // one is taken from the old grid position.
    grid.falseEasting = 2000;
    p = picture();
    EXPECT_FALSE(tiles.AnchorSet());
    EXPECT_GT(RedPixelsTopLeft(p), 50);

    nvs::CanvasFixLatitude = nvs::CanvasFixLongitude = 0;
    nvs::FixGridLatitude = nvs::FixGridLongitude = 0;
    nvs::FixEasting = nvs::FixNorthing = 0;
    qunsetenv("NVS_TILE_HOST");
}

}  // namespace
