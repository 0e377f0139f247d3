#include "canvas/SatelliteTiles.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nvs {
namespace {

// The canvas's world-to-screen rounding, so tile edges meet the shapes pixel for pixel.
struct ScreenMapping {
    double left, top, sx, sy;
    ScreenMapping(const SatelliteView& v) : left(v.viewLeft), top(v.viewTop) {
        double w = v.viewRight - v.viewLeft;
        double h = v.viewTop - v.viewBottom;
        if (w == 0) w = 1;
        if (h == 0) h = 1;
        sx = v.width / w;
        sy = v.height / h;
    }
    // Whole pixels kept in floating point: at a deep zoom a tile corner lies billions of
    // pixels away, beyond what an int holds.
    QPointF operator()(double x, double y) const {
        return {std::floor(sx * (x - left) + 0.5), std::floor(sy * (top - y) + 0.5)};
    }
};

// Samples the image, nearest pixel, for every screen pixel of `part` that the tile covers:
// `toImage` maps screen pixels to image pixels. Pixels outside the tile are left transparent.
void DrawMagnified(QPainter& painter, const QImage& image, const QTransform& toImage, const QRectF& part) {
    const int w = int(std::ceil(part.width())), h = int(std::ceil(part.height()));
    if (w <= 0 || h <= 0) return;
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    QImage patch(w, h, QImage::Format_ARGB32_Premultiplied);
    patch.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(patch.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QPointF at = toImage.map(QPointF(part.left() + x + 0.5, part.top() + y + 0.5));
            const double u = std::floor(at.x()), v = std::floor(at.y());
            if (u < 0 || v < 0 || u >= src.width() || v >= src.height()) continue;
            out[x] = reinterpret_cast<const QRgb*>(src.constScanLine(int(v)))[int(u)] | 0xFF000000u;
        }
    }
    painter.drawImage(part.topLeft(), patch);
}

// A latitude and longitude and a grid position are one place when the grid position maps
// back onto it this closely (metres). A grid position projected with another datum or
// projection lies further off; a conversion that failed gives 0, 0 or NaN and is no place.
constexpr double kSamePlaceMetres = 0.05;

bool SamePlace(const LatLon& mapped, double latitude, double longitude) {
    const double north = (mapped.latitude - latitude) * kMetresPerDegree;
    const double east = (mapped.longitude - longitude) * kMetresPerDegree * std::cos(latitude * 3.141592653589793 / 180.0);
    return std::hypot(north, east) <= kSamePlaceMetres;
}

}  // namespace

SatelliteTiles::SatelliteTiles(QObject* parent)
    : SatelliteTiles(TileSource::FromEnvironment(), QString(), parent) {}

SatelliteTiles::SatelliteTiles(const TileSource& source, const QString& cacheFolder, QObject* parent)
    : QObject(parent), fetcher_(std::make_unique<TileFetcher>(memory_, source, cacheFolder)) {
    connect(fetcher_.get(), &TileFetcher::TileArrived, this, [this] { emit TileArrived(); });
}

SatelliteTiles::~SatelliteTiles() = default;

int SatelliteTiles::DrawSatelliteBackground(QPainter& painter, const SatelliteView& view) {
    // The anchor holds while the datum and projection that placed it do: once its grid
    // position no longer maps back to its latitude and longitude, they changed, and the
    // tiles are anchored again.
    if (anchorSet_ && (!view.gridToLatLon || !SamePlace(view.gridToLatLon(anchor_.easting, anchor_.northing),
                                                        anchor_.latitude, anchor_.longitude)))
        anchorSet_ = false;
    // Anchored only on a grid position that the current projection maps back to its fix.
    const bool haveFix = !(view.fixLatitude == 0 && view.fixLongitude == 0);
    if (!anchorSet_ && haveFix && view.gridToLatLon &&
        SamePlace(view.gridToLatLon(view.fixEasting, view.fixNorthing), view.fixLatitude, view.fixLongitude)) {
        anchor_ = {view.fixLatitude, view.fixLongitude, view.fixEasting, view.fixNorthing};
        anchorSet_ = true;
    }
    if (!haveFix || !anchorSet_) {
        painter.save();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);  // 12 points at 96 dots per inch
        painter.setFont(font);
        painter.setPen(QColor(255, 0, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawText(QRect(10, 10, 2000, 100), Qt::AlignLeft | Qt::AlignTop, kWaitingText);
        painter.restore();
        lastRange_ = {};
        return 0;
    }
    lastRange_ = {};
    const double w = view.viewRight - view.viewLeft;
    if (!(w > 0) || w > kMaxImageryViewWidth || !view.gridToLatLon || view.width <= 0 || view.height <= 0) {
        fetcher_->Request({});
        return 0;
    }
    tileZoom_ = ZoomForViewWidth(w);
    const LatLon a = view.gridToLatLon(view.viewLeft, view.viewTop);
    const LatLon b = view.gridToLatLon(view.viewRight, view.viewBottom);
    const TileRange range = ChooseTileRange(a, b, tileZoom_);
    tileZoom_ = range.zoom;
    if (range.empty()) {
        fetcher_->Request({});
        return 0;
    }
    lastRange_ = range;

    const int cols = range.x2 - range.x1 + 1;
    const int rows = range.y2 - range.y1 + 1;
    const ScreenMapping toScreen(view);
    std::vector<QPointF> corners(std::size_t(cols + 1) * std::size_t(rows + 1));
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= cols; ++i) {
            const LatLon corner = TileToLatLon(range.x1 + i, range.y1 + j, range.zoom);
            double e = 0, n = 0;
            if (!view.latLonToGrid || !view.latLonToGrid(corner, e, n)) PlaceOnGrid(anchor_, corner, e, n);
            corners[std::size_t(j) * (cols + 1) + i] = toScreen(e, n);
        }
    }

    // What the picture can show: the view, or on a turned map the view grown on every side
    // by its diagonal, so that any turn about any point of it stays inside. Whole pixels.
    const double reach =
        painter.worldTransform().isIdentity() ? 0 : std::ceil(std::hypot(double(view.width), double(view.height))) + 2;
    const QRectF sight(-reach, -reach, view.width + 2 * reach, view.height + 2 * reach);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    std::vector<TileId> missing;
    int drawn = 0;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const TileId tile{range.zoom, range.x1 + i, range.y1 + j};
            const QImage image = memory_.Find(tile);
            if (image.isNull()) {
                missing.push_back(tile);
                continue;
            }
            // The tile's north-west, north-east and south-west corners, each projected on its
            // own, carry the image: on a grid turned against the meridians (convergence) the
            // tile is a turned parallelogram, not a rectangle.
            const QPointF nw = corners[std::size_t(j) * (cols + 1) + i];
            const QPointF ne = corners[std::size_t(j) * (cols + 1) + i + 1];
            const QPointF sw = corners[std::size_t(j + 1) * (cols + 1) + i];
            const QPointF se = corners[std::size_t(j + 1) * (cols + 1) + i + 1];
            const double iw = image.width(), ih = image.height();
            const QTransform toScreen((ne.x() - nw.x()) / iw, (ne.y() - nw.y()) / iw, (sw.x() - nw.x()) / ih,
                                      (sw.y() - nw.y()) / ih, nw.x(), nw.y());
            bool invertible = false;
            const QTransform toImage = toScreen.inverted(&invertible);
            if (!invertible) continue;
            const QRectF bounds = QPolygonF({nw, ne, se, sw}).boundingRect();
            // Only the part of the tile that can be seen is handed to the painter: a tile
            // billions of pixels wide is beyond what the rasteriser's arithmetic holds.
            const QRectF part = bounds.intersected(sight);
            if (part.isEmpty()) continue;
            const double pixelSide = std::max(std::hypot(toScreen.m11(), toScreen.m12()),
                                              std::hypot(toScreen.m21(), toScreen.m22()));
            if (pixelSide > 64) {
                // Each image pixel is more than 64 screen pixels across: the visible part is
                // sampled here, nearest pixel, as the painter would do it.
                DrawMagnified(painter, image, toImage, part.toAlignedRect());
            } else {
                painter.save();
                painter.setTransform(toScreen, true);
                painter.drawImage(QPointF(0, 0), image);
                painter.restore();
            }
            ++drawn;
        }
    }
    painter.restore();

    // Nearest the middle of the view first: that is where the surveyor is looking.
    const double cx = (cols - 1) / 2.0 + range.x1, cy = (rows - 1) / 2.0 + range.y1;
    std::stable_sort(missing.begin(), missing.end(), [&](const TileId& p, const TileId& q) {
        return std::hypot(p.x - cx, p.y - cy) < std::hypot(q.x - cx, q.y - cy);
    });
    fetcher_->Request(missing);
    return drawn;
}

QImage SatelliteTiles::GetTile(int zoom, int x, int y) {
    const TileId tile{zoom, x, y};
    QImage image = memory_.Find(tile);
    if (image.isNull()) fetcher_->Request({tile}, false);
    return image;
}

void SatelliteTiles::ClearTileCache() {
    memory_.Clear();
    fetcher_->ResetBackoff();
}

void SatelliteTiles::SetTileCacheFolder(const QString& folder) { fetcher_->SetDiskFolder(folder); }

QString SatelliteTiles::TileCacheFolder() const { return fetcher_->DiskFolder(); }

void SatelliteTiles::SetTileSource(const TileSource& source) {
    fetcher_->SetSource(source);
    fetcher_->ResetBackoff();
}

TileSource SatelliteTiles::Source() const { return fetcher_->Source(); }

}  // namespace nvs
