// The screenshot writer stores a screen as plain 24-bit colour whatever format the screen was
// copied in (the copy leaves the format as the platform gave it, so the GUI thread does no
// conversion), with every pixel as it was.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

#include "navigation/ScreenshotWriter.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

TEST(ScreenshotWriter, StoresAnyCopiedFormatAsPlainColour) {
    const QString folder = nvs::test::MakeTempDir("shots");
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                                      QImage::Format_RGB888};
    nvs::ScreenshotWriter writer;
    QSignalSpy written(&writer, &nvs::ScreenshotWriter::Written);
    int n = 0;
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        QImage screen(64, 32, format);
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) screen.setPixelColor(x, y, QColor(x * 4, y * 8, 200));
        const QString path = folder + QStringLiteral("/shot%1.png").arg(n);
        writer.Submit(path, screen);
        ++n;
        ASSERT_TRUE(nvs::test::WaitFor([&] { return written.count() == n; }));
        const QImage stored(path);
        ASSERT_FALSE(stored.isNull());
        EXPECT_FALSE(stored.hasAlphaChannel());
        EXPECT_EQ(stored.size(), screen.size());
        for (const QPoint p : {QPoint(0, 0), QPoint(63, 0), QPoint(17, 21), QPoint(63, 31)})
            EXPECT_EQ(stored.pixelColor(p), screen.pixelColor(p)) << p.x() << "," << p.y();
    }
}

}  // namespace
