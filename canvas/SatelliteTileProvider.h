#pragma once
// Puts the satellite tiles under the map: the canvas's tile hook, drawing what the tile
// caches hold around the boat's last fix. The grid-to-geographic conversion depends on the
// datum and projection that the settings window holds, so the main window supplies it.
#include <functional>
#include <memory>

#include "canvas/CanvasTileProvider.h"
#include "canvas/SatelliteTiles.h"

namespace nvs {

class SatelliteTileProvider : public CanvasTileProvider {
public:
    explicit SatelliteTileProvider(std::unique_ptr<SatelliteTiles> tiles);

    void DrawTiles(QPainter& painter, const CanvasModel& view, int width, int height) override;

    SatelliteTiles& Tiles() { return *tiles_; }
    // Grid (easting, northing) -> WGS-84; unset or failing conversions give 0, 0.
    std::function<LatLon(double easting, double northing)> gridToLatLon;
    // WGS-84 -> grid with the same datum and projection; false when it fails.
    std::function<bool(const LatLon& point, double& easting, double& northing)> latLonToGrid;

private:
    std::unique_ptr<SatelliteTiles> tiles_;
};

}  // namespace nvs
