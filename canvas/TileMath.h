#pragma once
// Web Mercator tile arithmetic for the satellite background: which 256 x 256 pixel tiles
// cover a view, and where a tile corner lands on the survey grid.
//
// Tiles are addressed as (zoom, x, y): n = 2^zoom tiles per axis, x counted eastward from the
// antimeridian, y southward from the top of the Mercator square (about 85.0511 degrees north).
// Latitudes and longitudes are WGS-84 degrees; grid coordinates are metres of the local
// projection. Everything here is pure arithmetic on doubles: no Qt, no I/O, never throws.
#include <cstdint>
#include <string>

namespace nvs {

// Latitude limit of the Web Mercator square; beyond it the tile row is clamped.
inline constexpr double kMercatorMaxLatitude = 85.0511287798066;
inline constexpr int kTileSize = 256;
// At most this many tiles are asked for by one redraw of the map picture.
inline constexpr int kMaxTilesPerView = 100;
// A view wider than this (metres) shows no imagery.
inline constexpr double kMaxImageryViewWidth = 200000.0;
// Metres per degree of latitude used for placing tiles around the anchor.
inline constexpr double kMetresPerDegree = 111320.0;

struct TileId {
    int zoom = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileId&) const = default;
};

struct TilePosition {
    int tileX = 0;
    int tileY = 0;
    double pixelX = 0;  // 0 .. 256 inside the tile
    double pixelY = 0;
};

struct LatLon {
    double latitude = 0;
    double longitude = 0;
};

// The tiles from (x1, y1) to (x2, y2) inclusive at one zoom level.
struct TileRange {
    int zoom = 0;
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool empty() const { return x2 < x1 || y2 < y1; }
    std::int64_t count() const {
        return empty() ? 0 : std::int64_t(x2 - x1 + 1) * std::int64_t(y2 - y1 + 1);
    }
};

// The tile and the pixel inside it that hold (lat, lon). Latitudes are held to the Mercator
// square and the tile indices to 0 .. n-1, so poles and bad input give an edge tile instead of
// an overflow; a NaN input counts as 0.
TilePosition LatLonToTile(double latitude, double longitude, int zoom);
// The north-west corner of tile (x, y). x and y may be n (the far edge).
LatLon TileToLatLon(int x, int y, int zoom);

// "zoom_x_y" in decimal, for example "15_18942_12154": the memory cache key.
std::string TileKey(const TileId& tile);
// "<zoom>/<x>_<y>.jpg": the file of a tile below the disk cache folder.
std::string TileRelativePath(const TileId& tile);
// "/ArcGIS/rest/services/World_Imagery/MapServer/tile/<zoom>/<y>/<x>" (row before column).
std::string TileUrlPath(const TileId& tile);

// Zoom level for a view this many metres wide: 10 above 100 km ... 17 at 800 m and below.
int ZoomForViewWidth(double viewWidthMetres);

// The tiles that cover the box between two geographic corners at the given zoom, lowering
// the zoom while more than kMaxTilesPerView tiles would be needed and the zoom is at least 4.
// Returns an empty range (with the last zoom tried) when even then too many are needed.
TileRange ChooseTileRange(const LatLon& cornerA, const LatLon& cornerB, int zoom);

// Linear placement of geographic points on the grid around one anchor, whose geographic and
// grid positions are both known. Good near the anchor; the error grows with the distance.
struct TileAnchor {
    double latitude = 0, longitude = 0;
    double easting = 0, northing = 0;
};
void PlaceOnGrid(const TileAnchor& anchor, const LatLon& point, double& easting, double& northing);

}  // namespace nvs
