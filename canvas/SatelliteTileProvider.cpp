/*
 * Gathers the view's edges, the pixel size, the last fix and both conversions afresh for each
 * draw, then passes them to the tile drawer.
 */
#include "canvas/SatelliteTileProvider.h"

#include "canvas/CanvasModel.h"
#include "foundation/SharedGlobals.h"

namespace nvs {

SatelliteTileProvider::SatelliteTileProvider(std::unique_ptr<SatelliteTiles> tiles)
    : tiles_(std::move(tiles)) {}

void SatelliteTileProvider::DrawTiles(QPainter& painter, const CanvasModel& view, int width, int height) {
    SatelliteView v;
    v.viewLeft = view.ViewLeft;
    v.viewTop = view.ViewTop;
    v.viewRight = view.ViewRight;
    v.viewBottom = view.ViewBottom;
    v.width = width;
    v.height = height;
    // Latitude and longitude both 0 count as no fix, and the waiting text replaces the tiles.
    v.fixLatitude = FixGridLatitude;
    v.fixLongitude = FixGridLongitude;
    v.fixEasting = FixEasting;
    v.fixNorthing = FixNorthing;
    // Unset, this leaves only the waiting text; an unset latLonToGrid merely has tile corners
    // placed from the anchor.
    v.gridToLatLon = gridToLatLon;
    v.latLonToGrid = latLonToGrid;
    tiles_->DrawSatelliteBackground(painter, v);
}

}  // namespace nvs
