// The geodesy log unit: the lines of one block from the stored settings, the file's heading,
// and appending to the file through the program's append-only writer.
#include <gtest/gtest.h>

#include "navigation/GeodesyLog.h"
#include "platform/IniFile.h"
#include "support/TestSupport.h"

namespace {

// Each case goes from settings text through an IniFile and GeodeticParametersFromSettings to
// SessionBlock, so a failure can come from reading the keys as well as from laying out the lines.
TEST(GeodesyLog, BlockLinesFromWhatStartTook) {
    // The values as a settings window would show them from these settings, which is what a
    // Start with nothing typed takes.
    struct Case {
        const char* name;
        const char* settings;
        // Sparse: just the indexes listed are compared, so a line left out of a case can change
        // without failing it.
        std::vector<std::pair<int, std::string>> lines;  // line index -> text
    };
    // The second case gives `Use Projection=0` as its one projection switch, and the block must
    // then say both "Use TM: No" and "Use LCC: Yes"; with the key absent the two are the other way
    // round. Texts such as 0500000.000 and -0.0 would lose their leading zero or their form if
    // they passed through a number.
    const Case cases[] = {
        {"no section: empty values, the page's own switches",
         "[SETTINGS]\nLanguage=en\n",
         {{3, "Semi-Major Axis: "}, {8, "Use DTP: Yes"}, {9, "X/Y/Z Rotation: , , "}, {14, "Use TM: Yes"},
          {15, "CM: , Ref Lat: , SF: "}, {19, "Use LCC: No"}, {22, "FE: , FN: "}, {23, "Lambert 1: No, SF: "}}},
        {"values written character for character",
         "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=298.2572\nUse Projection=0\n"
         "eLCCFE=0500000.000\nScale_PPM=-0.0\ncLambert1=1\neLCCSF=0.99987\nUse DTP=0\n",
         {{3, "Semi-Major Axis: 6378137.0"}, {4, "Inverse Flattening: 298.2572"}, {8, "Use DTP: No"},
          {11, "Scale PPM: -0.0"}, {14, "Use TM: No"}, {19, "Use LCC: Yes"}, {22, "FE: 0500000.000, FN: "},
          {23, "Lambert 1: Yes, SF: 0.99987"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::IniFile ini;
        ini.LoadFromBytes(c.settings);
        const nvs::GeodeticParameters taken = nvs::GeodeticParametersFromSettings(ini);
        // A set compared with itself has no differences, which is why the block below is built
        // with an empty list.
        EXPECT_TRUE(nvs::GeodeticDifferences(taken, taken).empty());
        const std::vector<std::string> block = nvs::GeodesyLog::SessionBlock(taken, {}, "143025123");
        // Must stop the test on a mismatch, because the checks below index up to block[26].
        ASSERT_EQ(block.size(), 27u);
        EXPECT_EQ(block[0], "=== SESSION START: 143025123 ===");
        EXPECT_EQ(block[25], std::string(40, '-'));
        EXPECT_EQ(block[26], "");
        for (const auto& [i, text] : c.lines) EXPECT_EQ(block[static_cast<size_t>(i)], text) << "line " << i;
    }
}

// Differences add a title, one line each and a blank line ahead of the closing rule. With four of
// them the block has 27 + 2 + 4 = 33 lines: title at 25, differences at 26 to 29, blank at 30,
// rule at 31.
TEST(GeodesyLog, ValuesNotStoredAreNamedWithWhatIsStored) {
    nvs::IniFile ini;
    ini.LoadFromBytes("[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474\n"
                      "Central_Meridian=27\nUse Projection=1\n");
    const nvs::GeodeticParameters stored = nvs::GeodeticParametersFromSettings(ini);
    // Starts as a copy, so the fields not retyped below compare equal and must stay out of the
    // list.
    nvs::GeodeticParameters taken = stored;
    taken.centralMeridian = "29";
    taken.semiMajorAxis = "6378388.0";
    taken.flattening = "0.003367003367";
    taken.shiftX = "-87";
    const std::vector<std::string> differences = nvs::GeodeticDifferences(taken, stored);
    // The order counts: it is that of the block's lines, not of the assignments above, so CM comes
    // last although it was changed first. X Shift has no key in the settings, hence the empty
    // stored value.
    const std::vector<std::string> expected = {"Semi-Major Axis 6378388.0 (stored 6378137.0)",
                                               "Flattening 0.003367003367 (stored 0.0033528106647474)",
                                               "X Shift -87 (stored )", "CM 29 (stored 27)"};
    EXPECT_EQ(differences, expected);
    const std::vector<std::string> block = nvs::GeodesyLog::SessionBlock(taken, differences, "080000000");
    ASSERT_EQ(block.size(), 27u + 2 + expected.size());
    EXPECT_EQ(block[3], "Semi-Major Axis: 6378388.0") << "the block records what the run uses";
    EXPECT_EQ(block[15], "CM: 29, Ref Lat: , SF: ");
    EXPECT_EQ(block[25], "--- NOT SAVED: THE SETTINGS FILE HOLDS OTHER VALUES ---");
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(block[26 + i], expected[i]);
    EXPECT_EQ(block[26 + expected.size()], "");
    EXPECT_EQ(block[27 + expected.size()], std::string(40, '-'));
}

TEST(GeodesyLog, NewFileGetsItsHeadingOnceAndBlocksAreAppended) {
    const QString dir = nvs::test::MakeTempDir("geo");
    // The start day's folder, the current date in the name (a run past midnight).
    const std::string path = nvs::GeodesyLog::FilePath(dir.toStdString() + "/LOG/", "2024-05-18");
    EXPECT_EQ(path, dir.toStdString() + "/LOG/2024-05-18 Geodesy.txt");
    // The empty element must come out as a bare line break, not be dropped.
    const std::vector<std::string> block = {"a", "", "b"};
    std::string error;
    ASSERT_TRUE(nvs::GeodesyLog::Append(path, "2024-05-18", block, &error)) << error;
    // The second call finds the file already there and must add the block alone, without another
    // heading.
    ASSERT_TRUE(nvs::GeodesyLog::Append(path, "2024-05-18", block, &error)) << error;
    // Nothing is put between blocks: the second "a" directly follows the first block's "b". A real
    // session block brings its own blank last line.
    EXPECT_EQ(nvs::test::ReadAll(QString::fromStdString(path)),
              "GEODETIC PARAMETERS LOG - 2024-05-18\r\n" + QByteArray(40, '=') + "\r\n\r\na\r\n\r\nb\r\na\r\n\r\nb\r\n");
    // A path that cannot be a file: refused with a reason, nothing thrown.
    EXPECT_FALSE(nvs::GeodesyLog::Append(dir.toStdString(), "2024-05-18", block, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
