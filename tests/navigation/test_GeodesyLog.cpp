// The geodesy log unit: the lines of one block from the stored settings, the file's heading,
// and appending to the file through the program's append-only writer.
#include <gtest/gtest.h>

#include "navigation/GeodesyLog.h"
#include "platform/IniFile.h"
#include "support/TestSupport.h"

namespace {

TEST(GeodesyLog, BlockLinesFromStoredSettings) {
    struct Case {
        const char* name;
        const char* settings;
        std::vector<std::pair<int, std::string>> lines;  // line index -> text
    };
    const Case cases[] = {
        {"no section: empty values, every switch No",
         "[SETTINGS]\nLanguage=en\n",
         {{3, "Semi-Major Axis: "}, {8, "Use DTP: No"}, {9, "X/Y/Z Rotation: , , "}, {14, "Use TM: No"},
          {15, "CM: , Ref Lat: , SF: "}, {19, "Use LCC: No"}, {22, "FE: , FN: "}}},
        {"values written character for character",
         "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=298.2572\nUse Projection=1\n"
         "cbUseLCCProjection=true\neLCCFE=0500000.000\nScale_PPM=-0.0\n",
         {{3, "Semi-Major Axis: 6378137.0"}, {4, "Inverse Flattening: 298.2572"}, {11, "Scale PPM: -0.0"},
          {14, "Use TM: Yes"}, {19, "Use LCC: Yes"}, {22, "FE: 0500000.000, FN: "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::IniFile ini;
        ini.LoadFromBytes(c.settings);
        const std::vector<std::string> block = nvs::GeodesyLog::SessionBlock(ini, "143025123");
        ASSERT_EQ(block.size(), 26u);
        EXPECT_EQ(block[0], "=== SESSION START: 143025123 ===");
        EXPECT_EQ(block[24], std::string(40, '-'));
        EXPECT_EQ(block[25], "");
        for (const auto& [i, text] : c.lines) EXPECT_EQ(block[static_cast<size_t>(i)], text) << "line " << i;
    }
}

TEST(GeodesyLog, NewFileGetsItsHeadingOnceAndBlocksAreAppended) {
    const QString dir = nvs::test::MakeTempDir("geo");
    // The start day's folder, the current date in the name (a run past midnight).
    const std::string path = nvs::GeodesyLog::FilePath(dir.toStdString() + "/LOG/", "2024-05-18");
    EXPECT_EQ(path, dir.toStdString() + "/LOG/2024-05-18 Geodesy.txt");
    const std::vector<std::string> block = {"a", "", "b"};
    std::string error;
    ASSERT_TRUE(nvs::GeodesyLog::Append(path, "2024-05-18", block, &error)) << error;
    ASSERT_TRUE(nvs::GeodesyLog::Append(path, "2024-05-18", block, &error)) << error;
    EXPECT_EQ(nvs::test::ReadAll(QString::fromStdString(path)),
              "GEODETIC PARAMETERS LOG - 2024-05-18\r\n" + QByteArray(40, '=') + "\r\n\r\na\r\n\r\nb\r\na\r\n\r\nb\r\n");
    // A path that cannot be a file: refused with a reason, nothing thrown.
    EXPECT_FALSE(nvs::GeodesyLog::Append(dir.toStdString(), "2024-05-18", block, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
