// The tile acceptance rule and the JPEG decoder behind it, on JPEGs made here by Qt's own
// writer and on damaged copies of them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include "canvas/JpegDecoder.h"
#include "canvas/TileAcceptance.h"
#include "canvas/TileCache.h"

namespace {

using nvs::TileAcceptance;
using nvs::TileVerdict;

// Encodes one flat colour in memory at quality 90. With no detail in the picture, JPEG loss stays
// small, and the tolerance of 4 in the colour test relies on that.
QByteArray MakeJpeg(int width, int height, QColor color = QColor(200, 30, 40),
                    QImage::Format format = QImage::Format_RGB32, bool progressive = false) {
    QImage image(width, height, format);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// Hands the bytes to the acceptance rule in the raw form it takes; leave `out` null when only the
// verdict matters.
TileVerdict Check(long status, const QByteArray& body, nvs::JpegImage* out = nullptr) {
    return TileAcceptance::Check(status, reinterpret_cast<const std::uint8_t*>(body.constData()),
                                 std::size_t(body.size()), out);
}

TEST(TileJpeg, AcceptanceTable) {
    const QByteArray good = MakeJpeg(256, 256);
    QByteArray truncated = good.left(good.size() / 2);
    QByteArray scrambled = good;
    // Overwrite entropy-coded data well past the headers with bytes that are no valid codes.
    for (int i = scrambled.size() / 2; i < scrambled.size() / 2 + 64; ++i) scrambled[i] = char(0xFF);
    // The JPEG magic survives in these 200 bytes, so the expected verdict is Undecodable and not
    // NotJpeg.
    QByteArray headerOnly = good.left(200);
    QByteArray huge = good;
    // The whole tile still stands at the front, so only the length can earn TooLarge. A body of
    // exactly kMaxTileBytes is already refused: the limit is exclusive.
    huge.append(QByteArray(int(nvs::kMaxTileBytes) - huge.size(), '\0'));  // exactly 1 MiB
    const QByteArray html = "<html><body>Tile not found</body></html>";

    struct Row { const char* name; long status; QByteArray body; TileVerdict verdict; };
    // Each BadStatus row carries the good tile, which shows that the status alone is enough to
    // refuse it.
    const Row rows[] = {
        {"a 256 x 256 tile", 200, good, TileVerdict::Accepted},
        {"a progressive tile", 200, MakeJpeg(256, 256, Qt::green, QImage::Format_RGB32, true), TileVerdict::Accepted},
        {"a grey tile", 200, MakeJpeg(256, 256, Qt::gray, QImage::Format_Grayscale8), TileVerdict::Accepted},
        {"status 404 with a tile", 404, good, TileVerdict::BadStatus},
        {"status 302", 302, good, TileVerdict::BadStatus},
        {"an HTML page", 200, html, TileVerdict::NotJpeg},
        {"an empty body", 200, QByteArray(), TileVerdict::EmptyBody},
        {"half a tile", 200, truncated, TileVerdict::Undecodable},
        {"headers only", 200, headerOnly, TileVerdict::Undecodable},
        {"scrambled image data", 200, scrambled, TileVerdict::Undecodable},
        {"a 255 x 256 image", 200, MakeJpeg(255, 256), TileVerdict::WrongSize},
        {"a 512 x 512 image", 200, MakeJpeg(512, 512), TileVerdict::WrongSize},
        {"a body of 1 MiB", 200, huge, TileVerdict::TooLarge},
        {"JPEG magic then noise", 200, QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(5000, 'x'), TileVerdict::Undecodable},
    };
    for (const Row& r : rows) {
        // A fresh image per row, so pixels of an accepted tile cannot be mistaken for output of a
        // refused one.
        nvs::JpegImage image;
        EXPECT_EQ(Check(r.status, r.body, &image), r.verdict)
            << r.name << ": " << TileAcceptance::Describe(Check(r.status, r.body));
        // Refusal must leave no pixels behind, even for the WrongSize rows, whose bodies are
        // intact JPEGs.
        if (r.verdict != TileVerdict::Accepted) EXPECT_TRUE(image.pixels.empty()) << r.name;
    }
}

TEST(TileJpeg, DecodedPixelsKeepTheirColour) {
    nvs::JpegImage jpeg;
    ASSERT_EQ(Check(200, MakeJpeg(256, 256, QColor(200, 30, 40)), &jpeg), TileVerdict::Accepted);
    ASSERT_EQ(jpeg.width, 256);
    ASSERT_EQ(jpeg.pixels.size(), 256u * 256u);
    const QImage image = nvs::TileCache::ImageFrom(jpeg);
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    // The first, middle and last pixels would expose a wrong row length. Red and blue lie 160
    // apart, so swapping them would fail far beyond the tolerance.
    for (QPoint p : {QPoint(0, 0), QPoint(128, 128), QPoint(255, 255)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_NEAR(c.red(), 200, 4);
        EXPECT_NEAR(c.green(), 30, 4);
        EXPECT_NEAR(c.blue(), 40, 4);
        EXPECT_EQ(c.alpha(), 255);
    }
}

TEST(TileJpeg, DecoderRefusesOversizedHeadersBeforeDecoding) {
    // A header claiming 60000 x 60000 pixels: refused from the header, no 14 GB allocation.
    QByteArray bytes = MakeJpeg(16, 16);
    // FF C0 opens the baseline frame header: two marker bytes, two of length, one of precision,
    // then height and width, high byte first. Height therefore starts at offset 5 and width at 7.
    // A progressive file would carry FF C2 instead.
    const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    bytes[sof + 5] = char(0xEA);  // height 0xEA60 = 60000
    bytes[sof + 6] = char(0x60);
    bytes[sof + 7] = char(0xEA);  // width
    bytes[sof + 8] = char(0x60);
    nvs::JpegImage image;
    // Calls the decoder directly, since this TooLarge is about the claimed pixel dimensions; the
    // body itself is only a small 16 x 16 file.
    EXPECT_EQ(nvs::JpegDecoder::Decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       std::size_t(bytes.size()), image),
              nvs::JpegDecoder::Result::TooLarge);
    EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
