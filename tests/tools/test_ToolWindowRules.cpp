// Update rate limits, the low-frequency row per sounder format, the day folder and the
// latency colour.
#include <gtest/gtest.h>

#include "tools/ToolWindowRules.h"

namespace {

// Pins down the pure decision functions behind the tool windows with tables of input and expected
// result, so no window is needed. For the interval, empty text means the default of 500, numbers
// below 50 are raised to 50, and surrounding blanks are ignored. Text that is not a whole number,
// or is too large for an int, gives no value at all, which a caller must tell apart from a raised
// one.
TEST(ToolWindowRules, MapTimerIntervalNeverBelow50) {
    struct Case {
        const char* text;
        std::optional<int> interval;
    };
    const Case cases[] = {{"", 500},      {"0", 50},      {"20", 50},     {"50", 50},      {"51", 51},
                          {"75", 75},     {"500", 500},   {"5000", 5000}, {"-100", 50},    {" 300 ", 300},
                          {"abc", std::nullopt}, {"12a", std::nullopt}, {"1.5", std::nullopt},
                          {"99999999999999999999", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nvs::MapTimerIntervalForText(c.text), c.interval);
    }
}

// Names are matched exactly, including case: "norvik smt" is as unknown as "OTHER". An unknown
// format gives Unchanged and not Hidden, so the row keeps the state it had.
TEST(ToolWindowRules, LowFrequencyRowPerSounderFormat) {
    using nvs::LowFrequencyRow;
    struct Case {
        const char* format;
        LowFrequencyRow row;
    };
    const Case cases[] = {{"Norvik SMT", LowFrequencyRow::Hidden},     {"NMEA DPT", LowFrequencyRow::Hidden},
                          {"NMEA DBT", LowFrequencyRow::Hidden},       {"Norvik XDR HI", LowFrequencyRow::Hidden},
                          {"Norvik XDR LO", LowFrequencyRow::Shown},   {"Norvik XDR H/L", LowFrequencyRow::Shown},
                          {"ODC HI", LowFrequencyRow::Hidden},         {"OTHER", LowFrequencyRow::Unchanged},
                          {"norvik smt", LowFrequencyRow::Unchanged},  {"", LowFrequencyRow::Unchanged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(nvs::LowFrequencyRowForFormat(c.format), c.row);
    }
}

// The receiver log's path takes precedence: dropping the file name and then LOG/ from the first
// case leaves "/d/2024-05-17/". A log name without a folder says nothing about the place, so the
// log folder is used instead. A folder with no parent is returned as it is.
TEST(ToolWindowRules, DayFolderAboveTheLogFolder) {
    struct Case {
        const char* name;
        const char* logFile;
        const char* logFolder;
        const char* folder;
    };
    const Case cases[] = {
        {"receiver log in LOG", "/d/2024-05-17/LOG/2024-05-17 NVS_GNSS_V3.log", "/x/LOG/", "/d/2024-05-17/"},
        {"no receiver log", "", "/d/2024-05-17/LOG/", "/d/2024-05-17/"},
        {"log file without a folder", "gnss.log", "/d/2024-05-17/LOG/", "/d/2024-05-17/"},
        {"folder at the root", "", "/LOG/", "/"},
        {"no parent at all", "", "LOG/", "LOG/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nvs::DayFolderToOpen(c.logFile, c.logFolder), c.folder);
    }
}

// The limit itself already counts as bad: 499 of 500 is good, 500 is not. In the 0x00BBGGRR order
// that ColorBox uses, 0x0000FF is red.
TEST(ToolWindowRules, LatencyColour) {
    EXPECT_EQ(nvs::LatencyColor(499, 500), nvs::kLatencyGood);
    EXPECT_EQ(nvs::LatencyColor(500, 500), nvs::kLatencyBad);
    EXPECT_EQ(nvs::LatencyColor(501, 500), nvs::kLatencyBad);
    EXPECT_EQ(nvs::kLatencyGood, 0x00FF00u);
    EXPECT_EQ(nvs::kLatencyBad, 0x0000FFu);
}

}  // namespace
