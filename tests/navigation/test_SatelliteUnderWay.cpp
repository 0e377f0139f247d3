// Satellite imagery on a boat under way: the program on a UTM zone 35 grid, the receiver on a
// pseudo-terminal sending a GGA ten times a second for a boat at 4.9 kn, tiles served by a
// local HTTPS server. "Show Satellite Image" chosen while the boat moves brings the tiles within
// seconds, and each tile corner lies on the map where PROJ puts it.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <cstdio>

#include "RealtimeSurveyFixture.h"
#include "canvas/NorvikCanvas.h"
#include "canvas/SatelliteTileProvider.h"
#include "canvas/TileMath.h"
#include "foundation/GeodesyPeer.h"
#include "foundation/SharedGlobals.h"
#include "navigation/TFNav.h"
#include "support/HttpsTestServer.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::HttpsTestServer;

constexpr int kZoom = 17;
constexpr double kLat0 = 41.0300, kLon0 = 29.0100;  // about E668000 in UTM 35, 1.3 degrees of convergence
constexpr double kKnots = 4.9;

QColor TileColour(int x, int y) { return QColor((x * 37) % 256, (y * 53) % 256, 40 + ((x + 2 * y) * 29) % 200); }

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

QByteArray Jpeg(QColor colour) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(95);
    writer.write(image);
    return bytes;
}

// One GGA (and VTG) of the boat going north at 4.9 kn, at tenth-of-a-second steps.
struct Boat {
    int step = 0;
    double lat = kLat0;
    std::string Next() {
        ++step;
        lat += kKnots * 1852.0 / 3600.0 * 0.1 / nvs::kMetresPerDegree;
        const int hundredths = step * 10;
        char time[24];
        std::snprintf(time, sizeof time, "10%02d%02d.%02d", hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
        return nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + nvs::test::NmeaMinutes(lat, false, 8) + ",N," +
                                       nvs::test::NmeaMinutes(kLon0, true, 8) + ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001") +
               "\r\n" + nvs::test::WithChecksum("GNVTG,0.0,T,,M,4.9,N,9.1,K,A") + "\r\n";
    }
};

class SatelliteUnderWay : public nvs::test::RealtimeSurveyFixture {
protected:
    SatelliteUnderWay() : RealtimeSurveyFixture("satway") {}
    void TearDown() override {
        RealtimeSurveyFixture::TearDown();
        qunsetenv("NVS_TILE_HOST");
        qunsetenv("NVS_TILE_CA_FILE");
    }
};

TEST_F(SatelliteUnderWay, TilesComeWithinSecondsAndTheirCornersLieWherePROJPutsThem) {
    HttpsTestServer server(HttpsTestServer::Mode::Tiles);
    ASSERT_GT(server.Port(), 0);
    const nvs::TilePosition start = nvs::LatLonToTile(kLat0, kLon0, kZoom);
    for (int x = start.tileX - 6; x <= start.tileX + 6; ++x)
        for (int y = start.tileY - 6; y <= start.tileY + 6; ++y)
            nvs::test::WriteAll(QStringLiteral("%1/%2/%3/%4.jpg").arg(server.Root()).arg(kZoom).arg(y).arg(x),
                                Jpeg(TileColour(x, y)));
    qputenv("NVS_TILE_HOST", server.Host().toUtf8());
    qputenv("NVS_TILE_CA_FILE", HttpsTestServer::CaFile().toUtf8());
    qputenv("XDG_CACHE_HOME", (root_ + "/cache").toUtf8());

    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(
        NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(0, 9600) NVS_GEODESY_TM27 "[NAVIGATION_SETTINGS]\nBackgroundColor=16777215\n"));
    TNorvikCanvas* map = FNav->fcad;
    ASSERT_FALSE(map->GetShowSatelliteImage());

    // The receiver speaks ten times a second; each sentence is taken in before the next.
    Boat boat;
    auto arrived = [&] {
        if (!pty.Write(boat.Next())) return false;
        const double lat = boat.lat;
        return nvs::test::WaitFor([&] { return std::fabs(FNav->Position.State().latitude - lat) < 1e-9; });
    };
    auto sendOne = [&] {
        if (!arrived()) return false;
        QTest::qWait(100);
        return true;
    };
    // Under way until the map tick has placed the boat on the grid.
    QElapsedTimer clock;
    clock.start();
    while (nvs::FixEasting == 0 && clock.elapsed() < 30000) ASSERT_TRUE(sendOne());
    ASSERT_NE(nvs::FixEasting, 0);
    // A view 0.7 m a pixel around the boat (zoom 17 tiles).
    const double half = 0.35 * map->width(), halfHeight = 0.35 * map->height();
    map->SetWorldWindow(nvs::FixEasting - half, nvs::FixNorthing + halfHeight, nvs::FixEasting + half,
                        nvs::FixNorthing - halfHeight);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(sendOne());

    // "Show Satellite Image" chosen as a GGA has just been taken in, before the map tick has
    // placed it on the grid; the boat moving on.
    ASSERT_TRUE(arrived());
    FNav->ShowSatelliteImage1->trigger();
    ASSERT_TRUE(map->GetShowSatelliteImage());
    nvs::SatelliteTiles& tiles = map->SatelliteImagery()->Tiles();
    clock.restart();
    qint64 askedAt = -1, drawnAt = -1;
    auto tileShare = [&] {
        const QImage picture = map->grab().toImage();
        int onTile = 0, all = 0;
        const nvs::TileRange r = tiles.LastRange();
        for (int y = 0; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7) {
                ++all;
                const QColor c = picture.pixelColor(x, y);
                for (int tx = r.x1; tx <= r.x2; ++tx)
                    for (int ty = r.y1; ty <= r.y2; ++ty)
                        if (Near(c, TileColour(tx, ty))) {
                            ++onTile;
                            tx = r.x2 + 1;
                            break;
                        }
            }
        return all == 0 ? 0.0 : double(onTile) / all;
    };
    while (drawnAt < 0 && clock.elapsed() < 20000) {
        ASSERT_TRUE(sendOne());
        if (askedAt < 0 && !server.Requests().isEmpty()) askedAt = clock.elapsed();
        if (askedAt >= 0 && !tiles.LastRange().empty() && tiles.MemoryCache().Size() >= std::size_t(tiles.LastRange().count()) &&
            tileShare() > 0.8)
            drawnAt = clock.elapsed();
    }
    ASSERT_GE(askedAt, 0) << "no tile asked for in 20 s under way";
    ASSERT_GE(drawnAt, 0) << "tiles asked for at " << askedAt << " ms but not drawn";
    std::printf("tiles asked for %lld ms and drawn %lld ms after the choice\n", static_cast<long long>(askedAt),
                static_cast<long long>(drawnAt));
    EXPECT_EQ(tiles.TileZoom(), kZoom);

    // Stop: the view stays, the tiles too. The tile corner farthest from the anchor that lies
    // well inside the picture, put on the grid by PROJ (UTM zone 35, WGS84), and the four tiles
    // meeting there on their own sides of it, two pixels off.
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_FALSE(FNav->RealtimeRunning());
    const QImage picture = map->grab().toImage();
    const nvs::TileRange r = tiles.LastRange();
    const double sx = picture.width() / (map->ViewRight - map->ViewLeft);
    const double sy = picture.height() / (map->ViewTop - map->ViewBottom);
    std::string input;
    std::vector<std::pair<int, int>> ids;
    for (int x = r.x1 + 1; x <= r.x2; ++x)
        for (int y = r.y1 + 1; y <= r.y2; ++y) {
            const nvs::LatLon c = nvs::TileToLatLon(x, y, kZoom);
            char line[80];
            std::snprintf(line, sizeof line, "%.12f %.12f\n", c.longitude, c.latitude);
            input += line;
            ids.push_back({x, y});
        }
    const auto peer = nvs::test::RunPeer(QStringLiteral("cs2cs"),
                                         {QStringLiteral("-f"), QStringLiteral("%.4f"), QStringLiteral("+proj=longlat"),
                                          QStringLiteral("+datum=WGS84"), QStringLiteral("+to"), QStringLiteral("+proj=utm"),
                                          QStringLiteral("+zone=35"), QStringLiteral("+datum=WGS84")},
                                         input);
    ASSERT_TRUE(peer.ok) << peer.error.toStdString();
    ASSERT_EQ(peer.rows.size(), ids.size());
    // Every corner at least 120 m from the anchor (where a placement that ignores the grid's
    // convergence is 2.7 m off or more): two pixels off the corner on each side, the tile of that
    // side, or something drawn over the imagery (a grid line, a label), never another tile.
    auto tileAt = [&](QColor c) {
        for (int x = r.x1; x <= r.x2; ++x)
            for (int y = r.y1; y <= r.y2; ++y)
                if (Near(c, TileColour(x, y))) return std::make_pair(x, y);
        return std::make_pair(-1, -1);
    };
    int right = 0, wrong = 0, corners = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const double e = peer.rows[i][0], n = peer.rows[i][1];
        const double px = (e - map->ViewLeft) * sx, py = (map->ViewTop - n) * sy;
        if (px < 10 || py < 10 || px > picture.width() - 10 || py > picture.height() - 10) continue;
        const double d = std::hypot(e - tiles.Anchor().easting, n - tiles.Anchor().northing);
        if (d < 120) continue;
        ++corners;
        const auto [cx, cy] = ids[i];
        struct Side {
            int dx, dy, tileX, tileY;
        };
        for (const Side s : {Side{-2, -2, cx - 1, cy - 1}, Side{2, -2, cx, cy - 1}, Side{-2, 2, cx - 1, cy}, Side{2, 2, cx, cy}}) {
            const QColor seen = picture.pixelColor(int(std::floor(px + s.dx)), int(std::floor(py + s.dy)));
            const auto tile = tileAt(seen);
            if (tile == std::make_pair(s.tileX, s.tileY)) {
                ++right;
            } else if (tile.first >= 0) {
                ++wrong;
                ADD_FAILURE() << "corner " << cx << "," << cy << " at E" << e << " N" << n << " (" << d
                              << " m from the anchor): pixel " << px + s.dx << "," << py + s.dy << " shows tile "
                              << tile.first << "," << tile.second << ", not " << s.tileX << "," << s.tileY;
            }
        }
    }
    EXPECT_GT(corners, 0) << "no tile corner 120 m from the anchor inside the picture";
    EXPECT_GE(right, 3);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
