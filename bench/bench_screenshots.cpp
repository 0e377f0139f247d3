// Screenshots: what the GUI thread pays per monitor at a tick (handing the copied picture to
// the writer) against what the writer's thread pays (PNG encoding of a full-HD screen). The
// first must stay far below a map tick (200 ms); the second may take as long as it takes.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "navigation/ScreenshotWriter.h"

namespace {

// A screen-like picture: flat panels, a map of lines and text, some gradients.
QImage ScreenLike() {
    QImage image(1920, 1080, QImage::Format_RGB888);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(30, 80, 140));
    g.setColorAt(1, QColor(120, 170, 90));
    p.fillRect(200, 80, 1500, 900, g);
    p.setPen(QPen(Qt::red, 2));
    for (int i = 0; i < 400; ++i) p.drawLine(200 + (i * 37) % 1500, 80 + (i * 53) % 900, 200 + (i * 71) % 1500, 80 + (i * 29) % 900);
    p.setPen(Qt::black);
    for (int i = 0; i < 60; ++i) p.drawText(10, 20 + 17 * i, QStringLiteral("Depth 12.%1 m  E 512345.67  N 4567890.12").arg(i));
    return image;
}

void BM_EncodePngOnWriterThread(benchmark::State& state) {
    const QImage image = ScreenLike();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        benchmark::DoNotOptimize(writer.write(image));
    }
}
BENCHMARK(BM_EncodePngOnWriterThread)->Unit(benchmark::kMillisecond);

void BM_HandOverOnGuiThread(benchmark::State& state) {
    const QImage image = ScreenLike();
    nvs::ScreenshotWriter writer;
    for (auto _ : state) writer.Submit(QStringLiteral("/dev/null"), image);
    state.counters["dropped"] = static_cast<double>(writer.Dropped());
}
BENCHMARK(BM_HandOverOnGuiThread)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
