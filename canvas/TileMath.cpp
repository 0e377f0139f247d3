/*
 * Turns geographic positions into tile indices and tile indices back into corners, builds the
 * texts that name a tile, and picks the tiles that cover a view. LatLonToTile is the core:
 * ChooseTileRange calls it for two opposite corners at each zoom it tries. The functions share no
 * state, so they need no order of calls.
 */
#include "canvas/TileMath.h"

#include <algorithm>
#include <cmath>

namespace nvs {
namespace {

constexpr double kPi = 3.141592653589793;

// The zoom is held to 0 .. 30 because 1 << 30 is the largest power of two that fits a 32-bit int.
int TilesPerAxis(int zoom) { return 1 << std::clamp(zoom, 0, 30); }

// The range is checked before the conversion, since converting a double outside int's range is
// undefined behaviour.
int ClampIndex(double v, int n) {
    if (!(v >= 0)) return 0;  // also NaN
    if (v >= n) return n - 1;
    return int(v);
}

}  // namespace

TilePosition LatLonToTile(double latitude, double longitude, int zoom) {
    const int n = TilesPerAxis(zoom);
    // NaN has to go before the clamps below: std::clamp hands it through unchanged.
    if (std::isnan(latitude)) latitude = 0;
    if (std::isnan(longitude)) longitude = 0;
    latitude = std::clamp(latitude, -kMercatorMaxLatitude, kMercatorMaxLatitude);
    longitude = std::clamp(longitude, -180.0, 180.0);
    const double phi = latitude * kPi / 180.0;
    const double xf = (longitude + 180.0) / 360.0 * n;
    // Mercator row, counted from the top. At the equator the logarithm is 0, so yf is n / 2.
    const double yf = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0 * n;
    TilePosition p;
    p.tileX = ClampIndex(std::floor(xf), n);
    p.tileY = ClampIndex(std::floor(yf), n);
    // Measured from the clamped index, so the far edge stays in the last tile: longitude 180 at
    // zoom 1 gives xf = 2, tileX = 1 and pixelX = 256.
    p.pixelX = std::clamp((xf - p.tileX) * kTileSize, 0.0, double(kTileSize));
    p.pixelY = std::clamp((yf - p.tileY) * kTileSize, 0.0, double(kTileSize));
    return p;
}

LatLon TileToLatLon(int x, int y, int zoom) {
    // A double, so that x / n and y / n below are not integer divisions.
    const double n = TilesPerAxis(zoom);
    LatLon r;
    r.longitude = x / n * 360.0 - 180.0;
    r.latitude = std::atan(std::sinh(kPi * (1.0 - 2.0 * y / n))) * 180.0 / kPi;
    return r;
}

std::string TileKey(const TileId& t) {
    return std::to_string(t.zoom) + "_" + std::to_string(t.x) + "_" + std::to_string(t.y);
}

std::string TileRelativePath(const TileId& t) {
    return std::to_string(t.zoom) + "/" + std::to_string(t.x) + "_" + std::to_string(t.y) + ".jpg";
}

std::string TileUrlPath(const TileId& t) {
    return "/ArcGIS/rest/services/World_Imagery/MapServer/tile/" + std::to_string(t.zoom) + "/" +
           std::to_string(t.y) + "/" + std::to_string(t.x);
}

int ZoomForViewWidth(double w) {
    // The limits are exclusive: a view of exactly 800 m gets zoom 17, one of 801 m gets 16.
    if (w > 100000) return 10;
    if (w > 50000) return 11;
    if (w > 25000) return 12;
    if (w > 12000) return 13;
    if (w > 6000) return 14;
    if (w > 3000) return 15;
    if (w > 800) return 16;
    return 17;
}

TileRange ChooseTileRange(const LatLon& a, const LatLon& b, int zoom) {
    const double north = std::max(a.latitude, b.latitude);
    const double south = std::min(a.latitude, b.latitude);
    const double west = std::min(a.longitude, b.longitude);
    const double east = std::max(a.longitude, b.longitude);
    // Rows grow southward, so the north-west corner gives the smallest indices and the south-east
    // corner the largest.
    auto rangeAt = [&](int z) {
        const TilePosition nw = LatLonToTile(north, west, z);
        const TilePosition se = LatLonToTile(south, east, z);
        TileRange r;
        r.zoom = z;
        r.x1 = nw.tileX;
        r.y1 = nw.tileY;
        r.x2 = se.tileX;
        r.y2 = se.tileY;
        return r;
    };
    // Each zoom step down halves the tiles per axis and so cuts the count to roughly a quarter.
    // Lowering ends at zoom 3 at the latest, where the whole map is 8 x 8 = 64 tiles.
    TileRange r = rangeAt(zoom);
    while (r.zoom >= 4 && r.count() > kMaxTilesPerView) r = rangeAt(r.zoom - 1);
    if (r.count() > kMaxTilesPerView) return TileRange{r.zoom};
    return r;
}

void PlaceOnGrid(const TileAnchor& anchor, const LatLon& p, double& easting, double& northing) {
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is 55660 m.
    // The anchor's latitude is used for every point, which keeps the placement linear.
    easting = anchor.easting +
              (p.longitude - anchor.longitude) * kMetresPerDegree * std::cos(anchor.latitude * kPi / 180.0);
    northing = anchor.northing + (p.latitude - anchor.latitude) * kMetresPerDegree;
}

}  // namespace nvs
