// A large point list (enough that the import readies its shapes' room ahead) lands on the
// map whole: a point and a label per line, in file order, with the sizes and alignment the
// import gives them, and the map stays usable afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "navigation/MapImport.h"
#include "navigation/XyzReader.h"
#include "support/TestSupport.h"

namespace {

std::string PointList(int points) {
    std::string text = "Easting,Northing,Elevation\r\n";
    char line[96];
    for (int i = 0; i < points; ++i) {
        std::snprintf(line, sizeof line, "%.2f,%.2f,%.2f\r\n", 500000 + (i % 1000) * 2.5, 4500000 + (i / 1000) * 2.5,
                      5 + (i % 97) * 0.25);
        text += line;
    }
    return text;
}

TEST(MapImportLarge, ADeletedLayerOfSoundingsGivesItsMemoryBack) {
    // A long survey: soundings imported, looked at and deleted, the survey going on for
    // hours afterwards. The memory the soundings took goes back to the system, not only
    // to the map.
    nvs::CanvasModel map;
    const int chart = map.AddLayer("chart");
    for (int i = 0; i < 1000; ++i) map.AddLine(i, 0, i + 1, 1, chart);
    {
        // Once, so whatever the first import of a process sets up for good is there before
        // the measuring starts.
        nvs::MapImport::ReplaceWithXyzPoints(map, "warm", nvs::XyzReader::Parse(PointList(20'000)).points, {});
        map.DeleteLayerShapes(map.FindLayer("warm"));
    }
    const std::string text = PointList(400'000);
    const long long before = nvs::test::ResidentBytes();
    ASSERT_EQ(nvs::MapImport::ReplaceWithXyzPoints(map, "soundings", nvs::XyzReader::Parse(text).points, {}), 400'000);
    const long long imported = nvs::test::ResidentBytes();
    const int layer = map.FindLayer("soundings");
    map.DeleteLayerShapes(layer);
    const long long after = nvs::test::ResidentBytes();
    ASSERT_EQ(map.ShapeCount(), 1000);
    const long long took = imported - before, kept = after - before;
    // 800,000 shapes take well over 60 MB. Most of it goes back: what may stay is the map's
    // tables of slots by number (numbers are never handed out again) and of drawing order,
    // and in a sanitized build what the checker keeps of the heap.
    ASSERT_GT(took, 60LL << 20) << "the import was not measured";
    EXPECT_LT(kept, took / 2) << "the import took " << (took >> 20) << " MiB and " << (kept >> 20)
                              << " MiB stayed after its layer was deleted";
}

TEST(MapImportLarge, RoundsOfImportingAndDeletingSoundingsDoNotGrowTheProcess) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer keeps freed memory aside for its checks, so resident memory tells nothing here";
#endif
    // A day of surveying: soundings imported, looked at and deleted, again and again. Shape
    // numbers are never handed out twice, so each round's numbers are new; what the map
    // keeps for the deleted ones must go back, or the process grows by every round.
    constexpr int kPoints = 400'000;  // 800,000 shape numbers a round
    nvs::CanvasModel map;
    const int chart = map.AddLayer("chart");
    for (int i = 0; i < 1000; ++i) map.AddLine(i, 0, i + 1, 1, chart);
    const std::string text = PointList(kPoints);
    std::vector<long long> after;
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(nvs::MapImport::ReplaceWithXyzPoints(map, "soundings", nvs::XyzReader::Parse(text).points, {}), kPoints);
        map.DeleteLayerShapes(map.FindLayer("soundings"));
        ASSERT_EQ(map.ShapeCount(), 1000);
        after.push_back(nvs::test::ResidentBytes());
    }
    // The first round sets up what stays for good (the drawing order's room, the heap's
    // arenas); after it the process stays within a few MiB. Slots kept for every deleted
    // number would be 6 MiB a round, 25 MiB over the four rounds after it.
    const long long grew = after.back() - after.front();
    std::string rounds;
    for (const long long a : after) rounds += " " + std::to_string(a >> 20);
    EXPECT_LT(grew, 8LL << 20) << "resident MiB after each round:" << rounds;
}

TEST(MapImportLarge, TwoHundredThousandSoundingsBecomePointsAndLabels) {
    constexpr int kPoints = 200'000;
    const std::string text = PointList(kPoints);
    char line[96];
    for (int round = 0; round < 2; ++round) {
        nvs::CanvasModel map;
        const nvs::XyzResult read = nvs::XyzReader::Parse(text);
        ASSERT_EQ(read.points.size(), static_cast<std::size_t>(kPoints));
        const int layer = nvs::MapImport::ReplaceLayer(map, "soundings");
        EXPECT_EQ(nvs::MapImport::AddXyzPoints(map, layer, read.points), kPoints);

        const std::vector<int> shapes = map.GetShapeNumbers();
        ASSERT_EQ(shapes.size(), static_cast<std::size_t>(2 * kPoints));
        for (const int i : {0, 1, 999, 1000, 123'457, kPoints - 1}) {
            const int point = shapes[static_cast<std::size_t>(2 * i)];
            const int label = shapes[static_cast<std::size_t>(2 * i + 1)];
            double x = 0, y = 0, tx = 0, ty = 0;
            std::string value;
            ASSERT_TRUE(map.GetPointXY(point, x, y)) << i;
            ASSERT_TRUE(map.GetText(label, tx, ty, value)) << i;
            EXPECT_DOUBLE_EQ(x, 500000 + (i % 1000) * 2.5) << i;
            EXPECT_DOUBLE_EQ(y, 4500000 + (i / 1000) * 2.5) << i;
            EXPECT_DOUBLE_EQ(tx, x);
            EXPECT_DOUBLE_EQ(ty, y);
            std::snprintf(line, sizeof line, "%.2f", 5 + (i % 97) * 0.25);
            EXPECT_EQ(value, line) << i;
            EXPECT_EQ(map.GetPointSize(point), 1);
            EXPECT_EQ(map.GetShapePenWidth(point), 1);
            EXPECT_EQ(map.GetTextHAlign(label), 1);
            EXPECT_EQ(map.GetTextVAlign(label), 1);
            EXPECT_EQ(map.GetShapeLayer(point), layer);
        }
        // Replacing the layer empties it; the next import starts from a clean layer.
        nvs::MapImport::ReplaceLayer(map, "soundings");
        EXPECT_TRUE(map.GetShapeNumbers().empty());
    }
}

}  // namespace
