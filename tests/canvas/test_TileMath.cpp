// Tile arithmetic: keys, paths, zoom choice, the at-most-100 rule, and the tile scheme checked
// against PROJ's own Web Mercator (cs2cs EPSG:4326 -> EPSG:3857).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "canvas/TileMath.h"

namespace {

using nvs::LatLon;
using nvs::TileId;

// Half the Web Mercator square's side in metres (the equator's half length on the sphere).
constexpr double kHalfSide = 20037508.342789244;

// Gets the reference position from the cs2cs command line tool. Latitude is printed first because
// EPSG:4326 has that axis order, while the answer comes back as x, then y. If the tool is missing,
// the shell still starts but prints no numbers, so the scan count drops below 2 and the result is
// false.
bool ProjectWithProj(double lat, double lon, double& x, double& y) {
    char cmd[256];
    std::snprintf(cmd, sizeof cmd, "echo '%.12f %.12f' | cs2cs -f %%.6f EPSG:4326 EPSG:3857 2>/dev/null", lat, lon);
    FILE* p = popen(cmd, "r");
    if (p == nullptr) return false;
    double z = 0;
    const int n = std::fscanf(p, "%lf %lf %lf", &x, &y, &z);
    pclose(p);
    return n >= 2;
}

// The key and the file name put column before row, the request path puts row before column: 18942
// and 12154 change places.
TEST(TileMath, KeyFileAndRequestPath) {
    const TileId t{15, 18942, 12154};
    EXPECT_EQ(nvs::TileKey(t), "15_18942_12154");
    EXPECT_EQ(nvs::TileRelativePath(t), "15/18942_12154.jpg");
    EXPECT_EQ(nvs::TileUrlPath(t), "/ArcGIS/rest/services/World_Imagery/MapServer/tile/15/12154/18942");
}

// The limits are inclusive on the narrow side: 800 m still gives zoom 17 and 801 m gives 16, just
// as 100000 m gives 11 and 100001 m gives 10.
TEST(TileMath, ZoomByViewWidth) {
    struct Row { const char* name; double width; int zoom; };
    const Row rows[] = {
        {"wider than 100 km", 100001, 10}, {"100 km", 100000, 11}, {"50 km", 50000, 12},
        {"25 km", 25000, 13},             {"12 km", 12000, 14},   {"5000 m", 5000, 15},
        {"3000 m", 3000, 16},             {"801 m", 801, 16},     {"800 m", 800, 17},
        {"10 m", 10, 17},
    };
    for (const Row& r : rows) EXPECT_EQ(nvs::ZoomForViewWidth(r.width), r.zoom) << r.name;
}

TEST(TileMath, TileSchemeAgreesWithProjWebMercator) {
    struct Row { const char* name; double lat, lon; int zoom; };
    const Row rows[] = {
        {"North Sea survey area", 54.3121, 7.4567, 15},
        {"Bosphorus", 41.0422, 29.0083, 17},
        {"southern hemisphere, west", -33.8611, -70.1234, 12},
        {"near the antimeridian", 12.5, 179.99, 10},
    };
    for (const Row& r : rows) {
        double x = 0, y = 0;
        ASSERT_TRUE(ProjectWithProj(r.lat, r.lon, x, y)) << "cs2cs must be installed";
        // Tiles along one side of the world, 2 to the power of the zoom: 32768 at zoom 15.
        const double n = std::ldexp(1.0, r.zoom);
        // Metres from the west edge become a fractional column. Longitude 7.4567 at zoom 15 gives
        // about 17062.725: tile 17062, pixel about 185.7 of 256.
        const double xf = (x + kHalfSide) / (2 * kHalfSide) * n;
        // Subtracted from the north edge, because rows count southwards while Mercator y grows
        // northwards.
        const double yf = (kHalfSide - y) / (2 * kHalfSide) * n;
        const nvs::TilePosition p = nvs::LatLonToTile(r.lat, r.lon, r.zoom);
        EXPECT_EQ(p.tileX, int(std::floor(xf))) << r.name;
        EXPECT_EQ(p.tileY, int(std::floor(yf))) << r.name;
        // A thousandth of a pixel is about 2 mm at zoom 17.
        EXPECT_NEAR(p.pixelX, (xf - std::floor(xf)) * 256, 1e-3) << r.name;
        EXPECT_NEAR(p.pixelY, (yf - std::floor(yf)) * 256, 1e-3) << r.name;

        // The north-west corner of that tile, projected by PROJ, lands on the tile's grid edge.
        const LatLon corner = nvs::TileToLatLon(p.tileX, p.tileY, r.zoom);
        ASSERT_TRUE(ProjectWithProj(corner.latitude, corner.longitude, x, y));
        EXPECT_NEAR((x + kHalfSide) / (2 * kHalfSide) * n, p.tileX, 1e-6) << r.name;
        EXPECT_NEAR((kHalfSide - y) / (2 * kHalfSide) * n, p.tileY, 1e-6) << r.name;
    }
}

TEST(TileMath, PolesAndBadInputGiveEdgeTiles) {
    // Zoom 5 has tiles 0 to 31 each way. Mercator y runs off to infinity at the poles and
    // longitude 180 would be column 32, so these depend on clamping. NaN must give 16, the same
    // tile as latitude 0, longitude 0.
    const nvs::TilePosition north = nvs::LatLonToTile(90, 0, 5);
    EXPECT_EQ(north.tileY, 0);
    const nvs::TilePosition south = nvs::LatLonToTile(-90, 0, 5);
    EXPECT_EQ(south.tileY, 31);
    const nvs::TilePosition east = nvs::LatLonToTile(0, 180, 5);
    EXPECT_EQ(east.tileX, 31);
    const nvs::TilePosition nan = nvs::LatLonToTile(std::nan(""), std::nan(""), 5);
    EXPECT_EQ(nan.tileX, 16);
    EXPECT_EQ(nan.tileY, 16);
}

// Corners strictly inside tiles, so the range is exactly the tiles named.
LatLon Inside(int x, int y, int zoom) {
    // The mean latitude is not the exact middle in Mercator, but it lies between the two edges,
    // which is enough. A corner on an edge could round into the neighbouring tile and widen the
    // range.
    const LatLon a = nvs::TileToLatLon(x, y, zoom);
    const LatLon b = nvs::TileToLatLon(x + 1, y + 1, zoom);
    return {(a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2};
}

TEST(TileMath, AtMostOneHundredTiles) {
    struct Row { const char* name; int cols, rows, zoomIn, zoomOut; };
    const Row rows[] = {
        {"10 x 10 stays", 10, 10, 17, 17},
        {"15 x 10 = 150 drops a level", 15, 10, 17, 16},
        {"40 x 40 drops two levels (10 x 10 at 15)", 40, 40, 17, 15},
        {"44 x 44 drops three levels", 44, 44, 17, 14},
    };
    for (const Row& r : rows) {
        // Both origins are multiples of 8, so they stay on tile boundaries for three levels down.
        // From 70001, 40 columns would cover 11 tiles at zoom 15 instead of 10, and the 40 x 40
        // row would no longer stop there. The 44 x 44 row still has 11 x 11 = 121 tiles at 15, and
        // so goes on to 14.
        const int x0 = 70000, y0 = 43000;
        const nvs::TileRange range = nvs::ChooseTileRange(Inside(x0, y0, r.zoomIn),
                                                          Inside(x0 + r.cols - 1, y0 + r.rows - 1, r.zoomIn), r.zoomIn);
        EXPECT_EQ(range.zoom, r.zoomOut) << r.name;
        EXPECT_LE(range.count(), 100) << r.name;
        EXPECT_FALSE(range.empty()) << r.name;
    }
    // The corners may come in any order.
    const nvs::TileRange swapped = nvs::ChooseTileRange(Inside(70009, 43009, 17), Inside(70000, 43000, 17), 17);
    // 100 tiles is allowed, so the zoom stays at 17; x1 and y2 show that the corners were sorted.
    EXPECT_EQ(swapped.count(), 100);
    EXPECT_EQ(swapped.x1, 70000);
    EXPECT_EQ(swapped.y2, 43009);
    // The whole world ends at zoom 3 with 64 tiles.
    const nvs::TileRange world = nvs::ChooseTileRange({85, -180}, {-85, 180}, 10);
    // Zoom 4 would need 16 x 16 = 256 tiles, zoom 3 needs 8 x 8.
    EXPECT_EQ(world.zoom, 3);
    EXPECT_EQ(world.count(), 64);
}

TEST(TileMath, LinearPlacementAroundTheAnchor) {
    const nvs::TileAnchor anchor{60.0, 10.0, 500000.0, 6650000.0};
    double e = 0, n = 0;
    // At the anchor both offsets are zero, so its own easting and northing must come back.
    nvs::PlaceOnGrid(anchor, {60.0, 10.0}, e, n);
    EXPECT_DOUBLE_EQ(e, 500000.0);
    EXPECT_DOUBLE_EQ(n, 6650000.0);
    // The cosine has to be taken at the anchor's latitude: with that of the point, 60.01, the
    // easting would fall about 0.34 m short, far outside the tolerance.
    nvs::PlaceOnGrid(anchor, {60.01, 10.02}, e, n);
    // cos 60 degrees = 0.5: 0.02 degrees of longitude are 1113.2 m, 0.01 of latitude 1113.2 m.
    EXPECT_NEAR(e, 500000.0 + 1113.2, 1e-6);
    EXPECT_NEAR(n, 6650000.0 + 1113.2, 1e-6);
}

}  // namespace
