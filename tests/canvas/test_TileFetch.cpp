// Satellite tiles end to end against real HTTPS servers on 127.0.0.1: tiles are fetched off
// the paint, cached on disk, drawn, and read back from disk with the server gone; bad servers
// never get anything cached and never make a draw wait.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QThread>

#include <cmath>
#include <functional>
#include <memory>

#include "canvas/SatelliteTiles.h"
#include "canvas/TileMath.h"
#include "support/HttpsTestServer.h"
#include "support/TestSupport.h"

namespace {

using nvs::LatLon;
using nvs::SatelliteTiles;
using nvs::SatelliteView;
using nvs::TileId;
using nvs::test::HttpsTestServer;

constexpr double kPi = 3.141592653589793;
constexpr double kLat0 = 59.9;
constexpr double kLon0 = 10.7;
// A simple local grid for the tests: metres east and north of (0, 0) on a plate carree scaled
// at kLat0. The tiles code only needs some grid-to-geographic conversion that matches the fix.
const double kMetresPerDegreeEast = nvs::kMetresPerDegree * std::cos(kLat0 * kPi / 180);

LatLon GridToLatLon(double e, double n) { return {n / nvs::kMetresPerDegree, e / kMetresPerDegreeEast}; }

SatelliteView ViewAround(double lat, double lon, double widthMetres, int px = 400, int py = 300) {
    SatelliteView v;
    const double e = lon * kMetresPerDegreeEast, n = lat * nvs::kMetresPerDegree;
    const double h = widthMetres * py / px;
    v.viewLeft = e - widthMetres / 2;
    v.viewRight = e + widthMetres / 2;
    v.viewTop = n + h / 2;
    v.viewBottom = n - h / 2;
    v.width = px;
    v.height = py;
    v.fixLatitude = lat;
    v.fixLongitude = lon;
    v.fixEasting = e;
    v.fixNorthing = n;
    v.gridToLatLon = GridToLatLon;
    return v;
}

QColor TileColour(const TileId& t) { return QColor((t.x * 37) % 256, (t.y * 53) % 256, 128 + t.zoom); }

QByteArray Jpeg(int size, QColor colour) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "JPEG").write(image);
    return bytes;
}

// Writes one JPEG per tile of the range into the server's tree <z>/<y>/<x>.jpg.
void Publish(const QString& root, const nvs::TileRange& range) {
    for (int x = range.x1; x <= range.x2; ++x)
        for (int y = range.y1; y <= range.y2; ++y) {
            const TileId t{range.zoom, x, y};
            nvs::test::WriteAll(QStringLiteral("%1/%2/%3/%4.jpg").arg(root).arg(t.zoom).arg(y).arg(x),
                                Jpeg(256, TileColour(t)));
        }
}

nvs::TileSource SourceFor(const QString& host, int backoffMs = 200) {
    nvs::TileSource s;
    s.host = host.toStdString();
    s.caFile = HttpsTestServer::CaFile().toStdString();
    s.connectTimeoutMs = 500;
    s.transferTimeoutMs = 1500;
    s.backoffFirstMs = backoffMs;
    s.backoffMaxMs = 4 * backoffMs;
    return s;
}

QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next().mid(folder.size());
    return files;
}

// Draws once into a fresh picture; returns the tiles drawn and the time the draw took.
struct Drawn {
    int tiles = 0;
    qint64 nanoseconds = 0;
    QImage picture;
};
Drawn Draw(SatelliteTiles& tiles, const SatelliteView& view) {
    Drawn d;
    d.picture = QImage(view.width, view.height, QImage::Format_RGB32);
    d.picture.fill(Qt::white);
    QPainter painter(&d.picture);
    QElapsedTimer clock;
    clock.start();
    d.tiles = tiles.DrawSatelliteBackground(painter, view);
    d.nanoseconds = clock.nsecsElapsed();
    return d;
}

// Serves queued signals until `done` holds or the time runs out.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TEST(TileFetch, FetchedCachedOnDiskAndReadBackWithTheServerStopped) {
    const SatelliteView view = ViewAround(kLat0, kLon0, 1000);
    const nvs::TileRange range = nvs::ChooseTileRange(GridToLatLon(view.viewLeft, view.viewTop),
                                                      GridToLatLon(view.viewRight, view.viewBottom), 16);
    ASSERT_EQ(range.zoom, 16);
    const int count = int(range.count());
    ASSERT_GT(count, 1);
    auto server = std::make_unique<HttpsTestServer>(HttpsTestServer::Mode::Tiles);
    ASSERT_GT(server->Port(), 0);
    Publish(server->Root(), range);
    const QString cache = nvs::test::MakeTempDir("tilecache");
    // A server that answers every request: time-outs far beyond what a slow sanitized build on a
    // busy machine takes, so no tile is asked for twice.
    nvs::TileSource source = SourceFor(server->Host());
    source.connectTimeoutMs = 20000;
    source.transferTimeoutMs = 30000;
    SatelliteTiles tiles(source, cache);
    int arrivals = 0;
    QObject::connect(&tiles, &SatelliteTiles::TileArrived, [&] { ++arrivals; });

    // First draw: nothing in memory yet, nothing drawn, the fetch happens elsewhere.
    const Drawn first = Draw(tiles, view);
    EXPECT_EQ(first.tiles, 0);
    EXPECT_EQ(tiles.TileZoom(), 16);
    EXPECT_TRUE(tiles.AnchorSet());
    ASSERT_TRUE(WaitFor([&] { return arrivals >= count; }, 60000)) << arrivals << " of " << count;

    const Drawn second = Draw(tiles, view);
    EXPECT_EQ(second.tiles, count);
    // The boat's pixel shows the colour of the tile the boat is on.
    const nvs::TilePosition boat = nvs::LatLonToTile(kLat0, kLon0, 16);
    const QColor expected = TileColour({16, boat.tileX, boat.tileY});
    const QColor seen = second.picture.pixelColor(view.width / 2, view.height / 2);
    EXPECT_NEAR(seen.red(), expected.red(), 6);
    EXPECT_NEAR(seen.green(), expected.green(), 6);
    EXPECT_NEAR(seen.blue(), expected.blue(), 6);

    // One request per tile, row before column, with the program's user agent; one file per tile.
    const QStringList requests = server->Requests();
    EXPECT_EQ(requests.size(), count);
    EXPECT_TRUE(requests.contains(QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/16/%1/%2\tNorvikVS/1.0")
                                      .arg(boat.tileY).arg(boat.tileX)));
    QStringList files = FilesBelow(cache);
    files.sort();
    QStringList expectedFiles;
    for (int x = range.x1; x <= range.x2; ++x)
        for (int y = range.y1; y <= range.y2; ++y) expectedFiles << QStringLiteral("/16/%1_%2.jpg").arg(x).arg(y);
    expectedFiles.sort();
    EXPECT_EQ(files, expectedFiles);

    // Server gone, memory emptied: the tiles come back from disk.
    server.reset();
    tiles.ClearTileCache();
    EXPECT_EQ(tiles.MemoryCache().Size(), 0u);
    arrivals = 0;
    EXPECT_EQ(Draw(tiles, view).tiles, 0);
    ASSERT_TRUE(WaitFor([&] { return arrivals >= count; }, 60000));
    EXPECT_EQ(Draw(tiles, view).tiles, count);
    EXPECT_EQ(tiles.Fetcher().GetStats().downloads, count);
    EXPECT_EQ(tiles.Fetcher().GetStats().diskHits, count);
}

TEST(TileFetch, BadServersCacheNothingAndNeverHoldUpTheDraw) {
    const SatelliteView view = ViewAround(kLat0, kLon0, 1000);
    auto fixed = [](QByteArray body, int status, QByteArray type) {
        return [=](HttpsTestServer& s) { s.SetBody(body, status, type); };
    };
    QByteArray corrupt = Jpeg(256, Qt::blue);
    for (int i = corrupt.size() / 2; i < corrupt.size() / 2 + 200; ++i) corrupt[i] = char(i * 7);
    const QByteArray truncated = Jpeg(256, Qt::blue).left(600);
    struct Row {
        const char* name;
        HttpsTestServer::Mode mode;
        std::function<void(HttpsTestServer&)> setup;
        bool trusted = true;
    };
    const Row rows[] = {
        {"accepts and never answers", HttpsTestServer::Mode::Hang, nullptr},
        {"answers an HTML page", HttpsTestServer::Mode::Fixed, fixed("<html><body>Maintenance</body></html>", 200, "text/html")},
        {"answers 404 with a tile", HttpsTestServer::Mode::Fixed, fixed(Jpeg(256, Qt::red), 404, "image/jpeg")},
        {"answers a corrupt JPEG", HttpsTestServer::Mode::Fixed, fixed(corrupt, 200, "image/jpeg")},
        {"answers a truncated JPEG", HttpsTestServer::Mode::Fixed, fixed(truncated, 200, "image/jpeg")},
        {"answers a 128-pixel JPEG", HttpsTestServer::Mode::Fixed, fixed(Jpeg(128, Qt::red), 200, "image/jpeg")},
        {"closes before the body is complete", HttpsTestServer::Mode::Short, nullptr},
        {"certificate not trusted", HttpsTestServer::Mode::Fixed, fixed(Jpeg(256, Qt::red), 200, "image/jpeg"), false},
        {"no server at all", HttpsTestServer::Mode::Fixed, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool noServer = std::string(r.name) == "no server at all";
        std::unique_ptr<HttpsTestServer> server;
        QString host = QStringLiteral("127.0.0.1:%1").arg(HttpsTestServer::UnusedPort());
        if (!noServer) {
            server = std::make_unique<HttpsTestServer>(r.mode);
            ASSERT_GT(server->Port(), 0);
            if (r.setup) r.setup(*server);
            host = server->Host();
        }
        nvs::TileSource source = SourceFor(host, 500);
        if (!r.trusted) source.caFile.clear();
        const QString cache = nvs::test::MakeTempDir("badcache");
        auto tiles = std::make_unique<SatelliteTiles>(source, cache);

        // Keep painting for two seconds, as a map does while the boat moves.
        qint64 slowest = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            const Drawn d = Draw(*tiles, view);
            EXPECT_EQ(d.tiles, 0);
            slowest = std::max(slowest, d.nanoseconds);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        // A draw is a few cache look-ups. A draw that waited on the network would take at
        // least the 500 ms time-out, so the bound is set well below that and well above what
        // a heavily loaded machine adds to a few look-ups (speed itself is measured in bench/).
        EXPECT_LT(slowest, 250'000'000) << slowest << " ns";
        EXPECT_GT(tiles->Fetcher().GetStats().downloads, 0);
        EXPECT_EQ(tiles->Fetcher().GetStats().accepted, 0);
        EXPECT_EQ(tiles->MemoryCache().Size(), 0u);
        EXPECT_TRUE(FilesBelow(cache).isEmpty()) << FilesBelow(cache).join(' ').toStdString();
        if (server && r.mode == HttpsTestServer::Mode::Fixed && r.trusted) {
            // Back-off: over two seconds with a first delay of 0.5 s (then 1 s), each tile is
            // asked for at most three times, not at every draw.
            QMap<QString, int> perTile;
            for (const QString& line : server->Requests()) perTile[line.section('\t', 0, 0)]++;
            EXPECT_FALSE(perTile.isEmpty());
            for (auto it = perTile.begin(); it != perTile.end(); ++it) EXPECT_LE(it.value(), 3) << it.key().toStdString();
        }
        // Ending the tiles abandons a hanging download at once rather than after its time-out.
        QElapsedTimer ending;
        ending.start();
        tiles.reset();
        EXPECT_LT(ending.elapsed(), 2500);
    }
}

TEST(TileFetch, WaitingTextBeforeTheFirstFixAndNoImageryForWideViews) {
    const QString cache = nvs::test::MakeTempDir("waitcache");
    SatelliteTiles tiles(SourceFor(QStringLiteral("127.0.0.1:%1").arg(HttpsTestServer::UnusedPort())), cache);
    SatelliteView view = ViewAround(kLat0, kLon0, 1000);
    view.fixLatitude = 0;
    view.fixLongitude = 0;
    const Drawn waiting = Draw(tiles, view);
    EXPECT_EQ(waiting.tiles, 0);
    EXPECT_FALSE(tiles.AnchorSet());
    int red = 0;
    for (int y = 10; y < 32; ++y)
        for (int x = 10; x < 300; ++x) {
            const QColor c = waiting.picture.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
        }
    EXPECT_GT(red, 50) << "the waiting text is written in red at the top left";
    EXPECT_EQ(waiting.picture.pixelColor(200, 200), QColor(Qt::white));

    const Drawn wide = Draw(tiles, ViewAround(kLat0, kLon0, 200001));
    EXPECT_EQ(wide.tiles, 0);
    EXPECT_TRUE(tiles.LastRange().empty());
    EXPECT_TRUE(tiles.AnchorSet());
    EXPECT_TRUE(tiles.Fetcher().Idle());
    EXPECT_EQ(tiles.Fetcher().GetStats().downloads, 0);
}

TEST(TileFetch, AnchorIsTakenOnceAndKept) {
    const QString cache = nvs::test::MakeTempDir("anchorcache");
    SatelliteTiles tiles(SourceFor(QStringLiteral("127.0.0.1:%1").arg(HttpsTestServer::UnusedPort())), cache);
    (void)Draw(tiles, ViewAround(kLat0, kLon0, 1000));
    const nvs::TileAnchor first = tiles.Anchor();
    (void)Draw(tiles, ViewAround(kLat0 + 0.05, kLon0 + 0.05, 1000));
    tiles.ClearTileCache();
    const nvs::TileAnchor later = tiles.Anchor();
    EXPECT_DOUBLE_EQ(first.latitude, kLat0);
    EXPECT_DOUBLE_EQ(later.latitude, kLat0);
    EXPECT_DOUBLE_EQ(later.longitude, kLon0);
    EXPECT_DOUBLE_EQ(later.easting, first.easting);
}

TEST(TileFetch, DefaultSourceIsThePublicImageryServerUnlessTheEnvironmentSaysOtherwise) {
    qunsetenv("NVS_TILE_HOST");
    qunsetenv("NVS_TILE_CA_FILE");
    const nvs::TileSource standard = nvs::TileSource::FromEnvironment();
    EXPECT_EQ(standard.UrlFor({15, 18942, 12154}),
              "https://services.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/15/12154/18942");
    EXPECT_TRUE(standard.caFile.empty());
    qputenv("NVS_TILE_HOST", "127.0.0.1:8443");
    qputenv("NVS_TILE_CA_FILE", "/tmp/ca.pem");
    const nvs::TileSource local = nvs::TileSource::FromEnvironment();
    qunsetenv("NVS_TILE_HOST");
    qunsetenv("NVS_TILE_CA_FILE");
    EXPECT_EQ(local.UrlFor({3, 1, 2}), "https://127.0.0.1:8443/ArcGIS/rest/services/World_Imagery/MapServer/tile/3/2/1");
    EXPECT_EQ(local.caFile, "/tmp/ca.pem");
}

}  // namespace
