// Drawing satellite tiles that are already in the memory cache: one tile stretched into its
// place on a map picture (target: at most 0.2 ms per tile), and a full view of tiles.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "canvas/SatelliteTiles.h"
#include "canvas/TileMath.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLat0 = 59.9, kLon0 = 10.7;
const double kEast = nvs::kMetresPerDegree * std::cos(kLat0 * kPi / 180);

nvs::SatelliteView View(double widthMetres, int px, int py) {
    nvs::SatelliteView v;
    const double e = kLon0 * kEast, n = kLat0 * nvs::kMetresPerDegree, h = widthMetres * py / px;
    v.viewLeft = e - widthMetres / 2;
    v.viewRight = e + widthMetres / 2;
    v.viewTop = n + h / 2;
    v.viewBottom = n - h / 2;
    v.width = px;
    v.height = py;
    v.fixLatitude = kLat0;
    v.fixLongitude = kLon0;
    v.fixEasting = e;
    v.fixNorthing = n;
    v.gridToLatLon = [](double east, double north) {
        return nvs::LatLon{north / nvs::kMetresPerDegree, east / kEast};
    };
    return v;
}

// Tiles that point nowhere: only the memory cache is used.
std::unique_ptr<nvs::SatelliteTiles> FilledTiles(const nvs::SatelliteView& view) {
    nvs::TileSource source;
    source.host = "127.0.0.1:9";
    auto tiles = std::make_unique<nvs::SatelliteTiles>(source, QDir::tempPath() + "/nvs-bench-tiles");
    const nvs::TileRange range = nvs::ChooseTileRange(view.gridToLatLon(view.viewLeft, view.viewTop),
                                                      view.gridToLatLon(view.viewRight, view.viewBottom),
                                                      nvs::ZoomForViewWidth(view.viewRight - view.viewLeft));
    tiles->MemoryCache().SetCapacity(std::size_t(range.count()) + 8);
    for (int x = range.x1; x <= range.x2; ++x)
        for (int y = range.y1; y <= range.y2; ++y) {
            QImage image(256, 256, QImage::Format_RGB32);
            image.fill(QColor((x * 37) % 256, (y * 53) % 256, 99));
            tiles->MemoryCache().Insert({range.zoom, x, y}, image);
        }
    return tiles;
}

// A small view (a 280 m wide picture of 300 x 300 pixels at zoom 17) covered by few tiles, so
// the time per tile is the cost of looking it up and stretching it into place.
void BM_TileFromMemoryCache(benchmark::State& state) {
    const nvs::SatelliteView view = View(280, 300, 300);
    auto tiles = FilledTiles(view);
    QImage picture(view.width, view.height, QImage::Format_RGB32);
    QPainter painter(&picture);
    int drawn = 0;
    for (auto _ : state) {
        drawn = tiles->DrawSatelliteBackground(painter, view);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["tiles"] = drawn;
    // Time per tile drawn: the figure to hold under 0.2 ms.
    state.counters["per_tile"] = benchmark::Counter(double(state.iterations()) * drawn,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TileFromMemoryCache)->Unit(benchmark::kMicrosecond);

// A full-screen map: 1920 x 1080 pixels, 2 km wide (zoom 16).
void BM_FullViewFromMemoryCache(benchmark::State& state) {
    const nvs::SatelliteView view = View(2000, 1920, 1080);
    auto tiles = FilledTiles(view);
    QImage picture(view.width, view.height, QImage::Format_RGB32);
    QPainter painter(&picture);
    int drawn = 0;
    for (auto _ : state) {
        drawn = tiles->DrawSatelliteBackground(painter, view);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["tiles"] = drawn;
    state.counters["per_tile"] = benchmark::Counter(double(state.iterations()) * drawn,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullViewFromMemoryCache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
