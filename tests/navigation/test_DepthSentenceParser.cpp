/*
 * Checks how one line of sounder text becomes depths and a battery value, given a format name and
 * a scan pattern. A table of lines drives the parser through its three outcomes: Parsed, Corrupt
 * when the line belongs to the format but cannot be trusted, and Ignored when the format is
 * unknown or its marker is absent. Further tests cover the default patterns, a pattern changed
 * between two lines on the same parser, and the format table itself, whose entries are
 * cross-checked against each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "navigation/DepthSentenceParser.h"

namespace {

using nvs::DepthSentenceParser;
using Outcome = DepthSentenceParser::Outcome;

// The three numbers are compared for every outcome, so a value the line does not supply must be
// written as 0.
struct LineCase {
    const char* name;
    const char* format;
    const char* pattern;  // nullptr: the format's default pattern
    const char* line;
    Outcome outcome;
    double rawHigh;
    double rawLow;
    double battery;
};

// A Corrupt result can still carry the numbers read before the failure: "3.5 4.5" with two
// conversions leaves rawHigh at 3.5, so callers have to look at the outcome first. Lines without a
// checksum are accepted; one that is present must match.
const LineCase kLines[] = {
    {"SmtBoth", "Norvik SMT", nullptr, "$SMT0001,12.34,87.5", Outcome::Parsed, 12.34, 0, 87.5},
    {"SmtOneNumberIsCorrupt", "Norvik SMT", nullptr, "$SMT0001,12.34", Outcome::Corrupt, 12.34, 0, 0},
    {"SmtMarkerMissing", "Norvik SMT", nullptr, "$SDDPT,7.25,0.5", Outcome::Ignored, 0, 0, 0},
    {"DptNmea", "NMEA DPT", nullptr, "$SDDPT,7.25,0.5*62", Outcome::Parsed, 7.25, 0, 0},
    {"DptGgaOnSounderPort", "NMEA DPT", nullptr,
     "$GPGGA,101010.00,4100.0,N,02900.0,E,4,12,0.8,10.0,M,35.0,M,,*5A", Outcome::Ignored, 0, 0, 0},
    {"DptEmptyDepth", "NMEA DPT", nullptr, "$SDDPT,,0.5*7C", Outcome::Corrupt, 0, 0, 0},
    // 018.98 m sent, one digit damaged on the way: the checksum tells, no number is taken.
    {"DptChecksumDoesNotMatch", "NMEA DPT", nullptr, "$SDDPT,018.93,0.5*6A", Outcome::Corrupt, 0, 0, 0},
    {"DbtMetres", "NMEA DBT", nullptr, "$SDDBT,27.4,f,8.35,M,4.5,F*08", Outcome::Parsed, 8.35, 0, 0},
    {"XdrHi", "Norvik XDR HI", nullptr, "$PNXDHI_,5.5,$PNXDLO_,6.25", Outcome::Parsed, 5.5, 0, 0},
    {"XdrLoFillsOnlyLow", "Norvik XDR LO", nullptr, "$PNXDHI_,5.5,$PNXDLO_,6.25", Outcome::Parsed, 0, 6.25, 0},
    {"XdrLoNeedsBothMarkers", "Norvik XDR LO", nullptr, "$PNXDHI_,5.5", Outcome::Ignored, 0, 0, 0},
    {"XdrBoth", "Norvik XDR H/L", nullptr, "$PNXDHI_,5.5,$PNXDLO_,6.25", Outcome::Parsed, 5.5, 6.25, 0},
    {"XdrBothLowMissing", "Norvik XDR H/L", nullptr, "$PNXDHI_,5.5,$PNXDLO_,x", Outcome::Corrupt, 5.5, 0, 0},
    {"OdcHi", "ODC HI", nullptr, "$ODC,0001,2024-05-17,10:00:00.00,A,00000,B,12.75",
     Outcome::Parsed, 12.75, 0, 0},
    {"OtherUserPattern", "OTHER", "DEPTH=%lf", "DEPTH=3.5", Outcome::Parsed, 3.5, 0, 0},
    {"OtherEmptyPatternAlwaysCorrupt", "OTHER", "", "DEPTH=3.5", Outcome::Corrupt, 0, 0, 0},
    {"OtherStringConversionRefused", "OTHER", "%s %lf", "abc 3.5", Outcome::Corrupt, 0, 0, 0},
    {"OtherCountMismatch", "OTHER", "%lf %lf", "3.5 4.5", Outcome::Corrupt, 3.5, 0, 0},
    {"NanIsCorrupt", "NMEA DPT", nullptr, "$SDDPT,nan,0.5", Outcome::Corrupt, 0, 0, 0},
    {"InfIsCorrupt", "Norvik SMT", nullptr, "$SMT0001,inf,87.5", Outcome::Corrupt, 0, 0, 0},
    {"HugeIsCorrupt", "NMEA DPT", nullptr, "$SDDPT,1e999,0.5", Outcome::Corrupt, 0, 0, 0},
    {"UnknownFormat", "Other", nullptr, "$SDDPT,7.25", Outcome::Ignored, 0, 0, 0},
    {"FormatNameIsCaseSensitive", "nmea dpt", nullptr, "$SDDPT,7.25", Outcome::Ignored, 0, 0, 0},
    {"MarkerIsCaseSensitive", "NMEA DPT", nullptr, "$sddpt,7.25", Outcome::Ignored, 0, 0, 0},
    {"NegativeDepthParsed", "NMEA DPT", nullptr, "$SDDPT,-1.5,0.5", Outcome::Parsed, -1.5, 0, 0},
};

class DepthLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(DepthLines, ReadWithTheFormat) {
    const LineCase& c = GetParam();
    DepthSentenceParser parser;
    // Null and empty differ here: null takes the format's default, while "" is passed on as an
    // empty pattern, which the OTHER row expects to be Corrupt. DefaultPattern is also called with
    // names that are not in the table, such as "Other".
    const std::string pattern =
        c.pattern ? c.pattern : std::string(DepthSentenceParser::DefaultPattern(c.format));
    const auto r = parser.Parse(c.format, pattern, c.line);
    EXPECT_EQ(r.outcome, c.outcome) << r.reason;
    EXPECT_DOUBLE_EQ(r.rawHigh, c.rawHigh);
    EXPECT_DOUBLE_EQ(r.rawLow, c.rawLow);
    EXPECT_DOUBLE_EQ(r.battery, c.battery);
    // The battery flag is set only by a fully parsed line of the one format that sends it, so a
    // battery of 0 elsewhere is not mistaken for a reading.
    EXPECT_EQ(r.hasBattery, c.outcome == Outcome::Parsed && std::string(c.format) == "Norvik SMT");
    if (c.outcome == Outcome::Corrupt) EXPECT_FALSE(r.reason.empty());
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, DepthLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DepthSentenceParser, EightFormatsWithTheirDefaults) {
    const auto& formats = DepthSentenceParser::Formats();
    ASSERT_EQ(formats.size(), 8u);
    EXPECT_EQ(DepthSentenceParser::DefaultPattern("Norvik SMT"), "%*8s,%lf,%lf");
    // The skipped width has to match the fixed text before the depth: in the OdcHi row, "$ODC" up
    // to the "B" is 42 characters, and the next comma leads to 12.75.
    EXPECT_EQ(DepthSentenceParser::DefaultPattern("ODC HI"), "%*42s,%lf");
    EXPECT_EQ(DepthSentenceParser::DefaultPattern("OTHER"), "");
    for (const auto& f : formats) {
        if (f.defaultPattern.empty()) continue;
        nvs::ScanPattern p(f.defaultPattern);
        EXPECT_TRUE(p.Valid()) << f.name;
        // Skipped conversions such as %*8s store nothing and do not count, so the first format's
        // pattern has two assignments, not three.
        EXPECT_EQ(p.Assignments(), f.required) << f.name;
    }
    EXPECT_TRUE(DepthSentenceParser::HasLowDepth("Norvik XDR LO"));
    EXPECT_FALSE(DepthSentenceParser::HasLowDepth("NMEA DPT"));
}

TEST(DepthSentenceParser, PatternChangeTakesEffectWithTheNextLine) {
    // One parser serves all three calls, so a pattern or error kept from an earlier call would
    // show up in a later one.
    DepthSentenceParser parser;
    EXPECT_EQ(parser.Parse("OTHER", "D%lf", "D4.5").outcome, Outcome::Parsed);
    // The refused pattern must replace the working one: had "D%lf" stayed in force, D4.5 would be
    // parsed again.
    EXPECT_EQ(parser.Parse("OTHER", "%s", "D4.5").outcome, Outcome::Corrupt);
    EXPECT_FALSE(parser.PatternError().empty());
    const auto r = parser.Parse("OTHER", "X%lf", "X6");
    EXPECT_EQ(r.outcome, Outcome::Parsed);
    EXPECT_DOUBLE_EQ(r.rawHigh, 6);
    EXPECT_TRUE(parser.PatternError().empty());
}

}  // namespace

namespace {

// Walked from the one format table: every format's own pattern reads its sample line through
// the depth reader and fits it; no other format's pattern fits it, though several have as many
// numbers.
TEST(SounderFormatTable, EachFormatsPatternReadsItsOwnLinesAndNoOthers) {
    for (const nvs::SounderFormat& f : nvs::SounderFormat::All()) {
        SCOPED_TRACE(std::string(f.name));
        // Only a format whose pattern is left to the user may lack a sample line.
        if (f.sampleLine.empty()) {
            EXPECT_TRUE(f.defaultPattern.empty()) << "a format with a pattern of its own has lines to read";
            continue;
        }
        // The loop below indexes both lists with the same i, so unequal sizes have to stop the
        // test here.
        ASSERT_EQ(f.sampleValues.size(), f.values.size());
        EXPECT_TRUE(f.Fits(f.defaultPattern));
        DepthSentenceParser parser;
        const auto r = parser.Parse(f.name, f.defaultPattern, f.sampleLine);
        EXPECT_EQ(r.outcome, Outcome::Parsed) << r.reason;
        // The order of values says which result field each sample number belongs to; whatever is
        // neither high nor low depth is compared with the battery.
        for (size_t i = 0; i < f.values.size(); ++i) {
            const double read = f.values[i] == nvs::SounderValue::HighDepth  ? r.rawHigh
                                : f.values[i] == nvs::SounderValue::LowDepth ? r.rawLow
                                                                             : r.battery;
            EXPECT_EQ(read, f.sampleValues[i]);
        }
        // Every ordered pair is tried, so a pattern that fits in one direction only is caught as
        // well. The table entry and the parser's own check are both asked and must agree.
        for (const nvs::SounderFormat& other : nvs::SounderFormat::All()) {
            if (other.name == f.name || other.defaultPattern.empty()) continue;
            EXPECT_FALSE(f.Fits(other.defaultPattern)) << other.name;
            EXPECT_FALSE(DepthSentenceParser::PatternFits(f.name, other.defaultPattern)) << other.name;
        }
    }
}

}  // namespace
