// A large point list (enough that the import readies the heap for the burst) lands on the
// map whole: a point and a label per line, in file order, with the sizes and alignment the
// import gives them, and the map stays usable afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "canvas/CanvasModel.h"
#include "navigation/MapImport.h"
#include "navigation/XyzReader.h"

namespace {

TEST(MapImportLarge, TwoHundredThousandSoundingsBecomePointsAndLabels) {
    constexpr int kPoints = 200'000;
    std::string text = "Easting,Northing,Elevation\r\n";
    char line[96];
    for (int i = 0; i < kPoints; ++i) {
        std::snprintf(line, sizeof line, "%.2f,%.2f,%.2f\r\n", 500000 + (i % 1000) * 2.5, 4500000 + (i / 1000) * 2.5,
                      5 + (i % 97) * 0.25);
        text += line;
    }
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
