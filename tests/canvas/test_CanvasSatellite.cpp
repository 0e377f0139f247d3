// The map control with imagery switched on: tiles from a real HTTPS server on 127.0.0.1 are
// fetched off the paint and then show beneath the shapes, which stay on top.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QThread>

#include <cmath>

#include "canvas/NorvikCanvas.h"
#include "canvas/TileMath.h"
#include "foundation/SharedGlobals.h"
#include "support/HttpsTestServer.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::HttpsTestServer;

constexpr double kLat = 59.9, kLon = 10.7;
const double kEast = nvs::kMetresPerDegree * std::cos(kLat * 3.141592653589793 / 180);

QByteArray GreenJpeg() {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(20, 200, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "JPEG").write(image);
    return bytes;
}

bool IsGreen(QColor c) { return c.green() > 150 && c.red() < 80 && c.blue() < 100; }

TEST(CanvasSatellite, TilesArriveAndAreDrawnBeneathTheShapes) {
    HttpsTestServer server(HttpsTestServer::Mode::Fixed);
    ASSERT_GT(server.Port(), 0);
    server.SetBody(GreenJpeg(), 200, "image/jpeg");
    qputenv("NVS_TILE_HOST", server.Host().toUtf8());
    qputenv("NVS_TILE_CA_FILE", HttpsTestServer::CaFile().toUtf8());
    qputenv("XDG_CACHE_HOME", nvs::test::MakeTempDir("satcache").toUtf8());

    nvs::FixGridLatitude = kLat;
    nvs::FixGridLongitude = kLon;
    nvs::FixEasting = kLon * kEast;
    nvs::FixNorthing = kLat * nvs::kMetresPerDegree;

    TNorvikCanvas canvas;
    canvas.resize(400, 300);
    canvas.SetGridToLatLon([](double e, double n) { return nvs::LatLon{n / nvs::kMetresPerDegree, e / kEast}; });
    canvas.SetWorldWindow(nvs::FixEasting - 500, nvs::FixNorthing + 375, nvs::FixEasting + 500, nvs::FixNorthing - 375);
    canvas.SetBackgroundColor(0xFFFFFF);
    canvas.SetShowSatelliteImage(true);
    EXPECT_TRUE(canvas.GetShowSatelliteImage());
    const int line = canvas.AddLine(nvs::FixEasting - 400, nvs::FixNorthing, nvs::FixEasting + 400, nvs::FixNorthing, -1);
    ASSERT_GT(line, 0);
    canvas.SetShapePenColor(line, 0x0000FF);  // red, 0x00BBGGRR
    canvas.SetShapePenWidth(line, 5);

    // The first paint draws no tile (it only asks for them) and never waits for the network.
    QImage first = canvas.grab().toImage();
    EXPECT_FALSE(IsGreen(first.pixelColor(50, 50)));

    QElapsedTimer clock;
    clock.start();
    QImage picture;
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        picture = canvas.grab().toImage();
        if (IsGreen(picture.pixelColor(50, 50))) break;
    }
    EXPECT_TRUE(IsGreen(picture.pixelColor(50, 50))) << "imagery beneath an empty part of the map";
    const QColor onLine = picture.pixelColor(200, 150);
    EXPECT_GT(onLine.red(), 150) << "the shape stays on top of the imagery";
    EXPECT_LT(onLine.green(), 100);

    // Zoomed in to a micrometre: the corners of the tile under the view lie some ten billion
    // pixels away, beyond what an int holds, and the tile still covers the view.
    canvas.SetWorldWindow(nvs::FixEasting - 5e-7, nvs::FixNorthing + 3.75e-7, nvs::FixEasting + 5e-7,
                          nvs::FixNorthing - 3.75e-7);
    ASSERT_GT(canvas.ViewRight - canvas.ViewLeft, 0.9e-6);
    ASSERT_LT(canvas.ViewRight - canvas.ViewLeft, 1.1e-6);
    clock.restart();
    QImage deep;
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        deep = canvas.grab().toImage();
        if (IsGreen(deep.pixelColor(50, 50)) && IsGreen(deep.pixelColor(350, 250))) break;
    }
    EXPECT_TRUE(IsGreen(deep.pixelColor(50, 50)));
    EXPECT_TRUE(IsGreen(deep.pixelColor(350, 250)));
    canvas.SetWorldWindow(nvs::FixEasting - 500, nvs::FixNorthing + 375, nvs::FixEasting + 500, nvs::FixNorthing - 375);

    // Switched off: the background shows again.
    canvas.SetShowSatelliteImage(false);
    QImage off = canvas.grab().toImage();
    EXPECT_FALSE(IsGreen(off.pixelColor(50, 50)));

    nvs::FixGridLatitude = nvs::FixGridLongitude = 0;
    nvs::FixEasting = nvs::FixNorthing = 0;
    qunsetenv("NVS_TILE_HOST");
    qunsetenv("NVS_TILE_CA_FILE");
}

}  // namespace
