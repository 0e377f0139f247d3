#include "canvas/SatelliteTiles.h"

#include <QFont>
#include <QPainter>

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
    QPoint operator()(double x, double y) const {
        return {int(std::floor(sx * (x - left) + 0.5)), int(std::floor(sy * (top - y) + 0.5))};
    }
};

}  // namespace

SatelliteTiles::SatelliteTiles(QObject* parent)
    : SatelliteTiles(TileSource::FromEnvironment(), QString(), parent) {}

SatelliteTiles::SatelliteTiles(const TileSource& source, const QString& cacheFolder, QObject* parent)
    : QObject(parent), fetcher_(std::make_unique<TileFetcher>(memory_, source, cacheFolder)) {
    connect(fetcher_.get(), &TileFetcher::TileArrived, this, [this] { emit TileArrived(); });
}

SatelliteTiles::~SatelliteTiles() = default;

int SatelliteTiles::DrawSatelliteBackground(QPainter& painter, const SatelliteView& view) {
    if (view.fixLatitude == 0 && view.fixLongitude == 0) {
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
    if (!anchorSet_) {
        anchor_ = {view.fixLatitude, view.fixLongitude, view.fixEasting, view.fixNorthing};
        anchorSet_ = true;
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
    std::vector<QPoint> corners(std::size_t(cols + 1) * std::size_t(rows + 1));
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= cols; ++i) {
            double e = 0, n = 0;
            PlaceOnGrid(anchor_, TileToLatLon(range.x1 + i, range.y1 + j, range.zoom), e, n);
            corners[std::size_t(j) * (cols + 1) + i] = toScreen(e, n);
        }
    }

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
            const QPoint p0 = corners[std::size_t(j) * (cols + 1) + i];
            const QPoint p1 = corners[std::size_t(j + 1) * (cols + 1) + i + 1];
            painter.drawImage(QRect(p0, QSize(p1.x() - p0.x(), p1.y() - p0.y())), image);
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
