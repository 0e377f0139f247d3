// The memory cache (bounded, least recently used out) and the disk cache (checked on the way
// in and out, written through a temporary file).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>

#include "canvas/TileCache.h"
#include "canvas/TileDiskCache.h"
#include "support/TestSupport.h"

namespace {

using nvs::TileId;

QImage Solid(QColor c) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// The JPEG is encoded in memory through a QBuffer, with no file involved. The size is a parameter
// so that a sound JPEG of the wrong dimensions can be made too. JPEG is lossy, so a colour read
// back may be off by a few levels.
std::vector<unsigned char> JpegBytes(int size, QColor c) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(c);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "JPEG").write(image);
    return {bytes.begin(), bytes.end()};
}

TEST(TileCache, LeastRecentlyUsedTileLeavesFirst) {
    nvs::TileCache cache(3);
    const TileId a{15, 1, 1}, b{15, 2, 1}, c{15, 3, 1}, d{15, 4, 1};
    cache.Insert(a, Solid(Qt::red));
    cache.Insert(b, Solid(Qt::green));
    cache.Insert(c, Solid(Qt::blue));
    // Find counts as a use. The order from oldest to newest goes from a, b, c to b, c, a, so
    // inserting d into the full cache pushes out b rather than a.
    EXPECT_FALSE(cache.Find(a).isNull());  // a is now the most recently used
    cache.Insert(d, Solid(Qt::black));
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_TRUE(cache.Contains(a));
    EXPECT_FALSE(cache.Contains(b));
    EXPECT_TRUE(cache.Contains(c));
    EXPECT_TRUE(cache.Contains(d));
    // Lowering the capacity evicts at once, without waiting for the next Insert; only d, the
    // newest, stays.
    cache.SetCapacity(1);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_TRUE(cache.Contains(d));
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_TRUE(cache.Find(d).isNull());
}

TEST(TileCache, KeysDoNotCollideAcrossZoomLevels) {
    nvs::TileCache cache(10);
    // The first two ids differ only in zoom, and the last two only in the order of the other
    // numbers. A key that dropped the zoom or mixed the pair symmetrically would leave fewer than
    // three entries.
    cache.Insert({3, 1, 2}, Solid(Qt::red));
    cache.Insert({4, 1, 2}, Solid(Qt::green));
    cache.Insert({4, 2, 1}, Solid(Qt::blue));
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(cache.Find({4, 1, 2}).pixelColor(0, 0), QColor(Qt::green));
}

TEST(TileDiskCache, StoresThroughATemporaryFileAndReadsBack) {
    const QString folder = nvs::test::MakeTempDir("disk");
    const nvs::TileDiskCache disk(folder);
    const TileId tile{15, 18942, 12154};
    EXPECT_EQ(disk.FilePath(tile), folder + "/15/18942_12154.jpg");
    // The test does not create the zoom folder 15 itself, so Store has to.
    ASSERT_TRUE(disk.Store(tile, JpegBytes(256, QColor(10, 200, 10))));
    // Only the tile itself is left in its zoom folder.
    EXPECT_EQ(QDir(folder + "/15").entryList(QDir::Files), QStringList{"18942_12154.jpg"});
    QImage image;
    ASSERT_TRUE(disk.Load(tile, image));
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_NEAR(image.pixelColor(100, 100).green(), 200, 4);
    // image still holds the tile loaded above; a failed Load must reset it to null, or a caller
    // reusing the variable would show the old tile.
    EXPECT_FALSE(disk.Load({15, 1, 1}, image));
    EXPECT_TRUE(image.isNull());
}

TEST(TileDiskCache, DamagedFilesAreNotShown) {
    const QString folder = nvs::test::MakeTempDir("disk");
    const nvs::TileDiskCache disk(folder);
    const auto good = JpegBytes(256, Qt::red);
    struct Row { const char* name; QByteArray bytes; };
    // The short file still starts with a valid JPEG header, and the 128-pixel image is a complete
    // JPEG that only its size rules out.
    const Row rows[] = {
        {"short file", QByteArray(reinterpret_cast<const char*>(good.data()), int(good.size() / 3))},
        {"HTML saved as a tile", "<html>404</html>"},
        {"empty file", QByteArray()},
        {"wrong size image", [] { auto b = JpegBytes(128, Qt::red); return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())); }()},
    };
    int x = 0;
    for (const Row& r : rows) {
        // Each row gets its own file, 1_7.jpg to 4_7.jpg in folder 12, written directly and not
        // through Store, so that it is Load that must refuse it.
        const TileId tile{12, ++x, 7};
        nvs::test::WriteAll(disk.FilePath(tile), r.bytes);
        QImage image;
        EXPECT_FALSE(disk.Load(tile, image)) << r.name;
    }
}

TEST(TileDiskCache, DefaultFolderIsInTheCacheFolder) {
    const QString folder = nvs::TileDiskCache().Folder();
    EXPECT_TRUE(folder.endsWith("/Norvik/NVS/MapCache/")) << folder.toStdString();
    // The default folder must lie under the test run's temporary home, so that tests leave the
    // user's real cache alone.
    EXPECT_TRUE(folder.startsWith(nvs::test::TempHome())) << folder.toStdString();
}

}  // namespace
