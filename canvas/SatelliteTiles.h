#pragma once
// The satellite imagery beneath the map: chooses the tiles around the boat for the current
// view, draws those the memory cache holds, and asks the fetcher for the rest. Drawing never
// waits for a disk or a network: a tile that is not in memory yet is simply left out, and
// TileArrived fires when one comes in so the map picture can be redrawn.
//
// Tiles are chosen from the geographic corners of the view (converted exactly by the caller's
// projection) and each tile corner is placed on the grid by the caller's own projection, so
// the imagery lies under the chart whatever the grid convergence. The tiles are drawn once an
// anchor is known: the boat's grid position with the latitude and longitude it was projected
// from, taken when that grid position maps back onto them within 5 cm (a grid position left
// from another projection is no anchor, and the waiting text is shown instead). The anchor is
// kept while the projection holds, and taken again when its grid position no longer maps back
// onto it (the datum or projection changed). Without a geographic-to-grid function the
// corners are placed by a linear approximation around the anchor.
//
// Use from the map control (it owns one SatelliteTiles, made on the GUI thread):
//   connect(&tiles, &SatelliteTiles::TileArrived, this, [this] { Dirty = true; update(); });
//   // in paintEvent, while redrawing the cached picture, after the background fill and after
//   // the rotation transform is set on the picture's painter, before the grid and the shapes:
//   if (ShowSatelliteImage) tiles.DrawSatelliteBackground(picturePainter, view);
// with `view` filled from the world window, the control's size, the main receiver's fix and a
// grid-to-geographic function of the current datum and projection.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "canvas/TileCache.h"
#include "canvas/TileFetcher.h"
#include "canvas/TileMath.h"

class QPainter;

namespace nvs {

// What one draw needs to know about the map.
struct SatelliteView {
    // The world window (grid metres), as the canvas's ViewLeft/Top/Right/Bottom.
    double viewLeft = 0, viewTop = 1000, viewRight = 1000, viewBottom = 0;
    // The picture's size in pixels (the control's width and height).
    int width = 0, height = 0;
    // The main receiver's last grid position and the WGS-84 degrees it was projected from
    // (both exactly 0 before the first): the anchor is taken only from a pair that agrees under
    // the current projection.
    double fixLatitude = 0, fixLongitude = 0;
    double fixEasting = 0, fixNorthing = 0;
    // Grid (easting, northing) to WGS-84 (latitude, longitude) with the current datum and
    // projection. A point that cannot be converted may come back as 0, 0.
    std::function<LatLon(double easting, double northing)> gridToLatLon;
    // WGS-84 to grid with the same datum and projection; false when the point cannot be
    // converted.
    std::function<bool(const LatLon& point, double& easting, double& northing)> latLonToGrid;
};

class SatelliteTiles : public QObject {
    Q_OBJECT
public:
    inline static const QString kWaitingText = QStringLiteral("MAP: Waiting for GPS position...");

    // Tiles come from TileSource::FromEnvironment() and are cached in the default folder.
    explicit SatelliteTiles(QObject* parent = nullptr);
    SatelliteTiles(const TileSource& source, const QString& cacheFolder, QObject* parent = nullptr);
    ~SatelliteTiles() override;

    // Paints the imagery with the painter's current transform (a rotated map turns the tiles
    // too). Returns the number of tiles drawn. Never blocks on I/O.
    int DrawSatelliteBackground(QPainter& painter, const SatelliteView& view);

    // The tile from the memory cache, or a null image; a missing tile is queued for fetching.
    QImage GetTile(int zoom, int x, int y);
    // Empties the memory cache (the disk cache is kept) and forgets failed-tile back-off.
    void ClearTileCache();

    void SetTileCacheFolder(const QString& folder);
    QString TileCacheFolder() const;
    void SetTileSource(const TileSource& source);
    TileSource Source() const;

    // The zoom level the last draw used (17 .. 3), 15 before any draw.
    int TileZoom() const { return tileZoom_; }
    // The tiles the last draw covered (empty when it drew none).
    TileRange LastRange() const { return lastRange_; }
    bool AnchorSet() const { return anchorSet_; }
    TileAnchor Anchor() const { return anchor_; }

    TileCache& MemoryCache() { return memory_; }
    TileFetcher& Fetcher() { return *fetcher_; }

signals:
    // A tile reached the memory cache (queued to the receiver's thread): redraw the picture.
    void TileArrived();

private:
    TileCache memory_;
    std::unique_ptr<TileFetcher> fetcher_;
    int tileZoom_ = 15;
    TileRange lastRange_{};
    bool anchorSet_ = false;
    TileAnchor anchor_{};
};

}  // namespace nvs
