/*
 * Checks the three stages that turn a raw sound velocity cast into a profile. Extract takes depth
 * and velocity from the source lines, Average gathers the samples of each metre, and MakeColumn
 * forms the running mean from the surface down. Each stage hands its result on as text, so the
 * rounding of one stage is part of the input of the next. A stage that fails says so through ok
 * and a message in two languages; single velocities out of range are put to a callback during
 * extraction, which may cancel it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/DecimalText.h"
#include "tools/SoundVelocityProfile.h"

namespace {

using nvs::SoundVelocityProfile;
using nvs::SvMessage;
using Lines = std::vector<std::string>;

// One character more and the line is skipped without a warning, as the row
// LongTokenSkippedSilently shows, so the length of this stamp matters.
const std::string kStamp = "2024-05-17T10:00:00.000";  // 23 characters

struct ExtractCase {
    const char* name;
    Lines source;
    bool svFirst;
    bool answerOk;      // the answer to every range warning
    bool ok;
    Lines extracted;
    int warnings;
};

// A result line is the depth in whole metres, then the velocity with three decimals, whatever the
// order in the source. Stage 1 accepts 1350 and 1600 themselves and asks about 1349.99. In
// DepthFirstRejectsTheVelocity 1502.31 is read as the depth and 12.6 as the velocity, hence one
// warning; 1.2 and 1500 pass. A line that does not match, such as a header or the cut "150", is
// dropped without a question, and a source that yields no sample fails.
const ExtractCase kExtract[] = {
    {"DefaultExample", {kStamp + " 1502.31,12.6"}, true, true, true, {"13,1502.310"}, 0},
    {"HeaderAndBlankFallOut", {"Time SV,Depth", "", kStamp + " 1500,0.4"}, true, true, true, {"0,1500.000"}, 0},
    {"DepthFirstRejectsTheVelocity", {kStamp + " 1502.31,12.6", kStamp + " 1.2,1500"}, false, true, true,
     {"1,1500.000"}, 1},
    {"LongTokenSkippedSilently", {kStamp + "0 1502.31,12.6", kStamp + " 1502,3"}, true, true, true,
     {"3,1502.000"}, 0},
    {"RoundsHalfAwayFromZero", {kStamp + " 1500,12.5", kStamp + " 1500,12.49"}, true, true, true,
     {"13,1500.000", "12,1500.000"}, 0},
    {"LimitsPass", {kStamp + " 1350,1", kStamp + " 1600,2", kStamp + " 1349.99,3"}, true, true, true,
     {"1,1350.000", "2,1600.000"}, 1},
    {"VelocityZeroAsked", {kStamp + " 0,1", kStamp + " 1500,2"}, true, true, true, {"2,1500.000"}, 1},
    {"CancelStops", {kStamp + " 1500,1", kStamp + " 0,2", kStamp + " 1500,3"}, true, false, false, {}, 1},
    {"EmptyFile", {}, true, true, false, {}, 0},
    {"TruncatedFile", {"Time SV,Depth", kStamp + " 150"}, true, true, false, {}, 0},
};

class ExtractTable : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTable, Stage1) {
    const ExtractCase& c = GetParam();
    SoundVelocityProfile::Parameters p;
    p.svFirst = c.svFirst;
    int warnings = 0;
    const auto r = SoundVelocityProfile::Extract(c.source, p, [&](const SvMessage&) {
        ++warnings;
        // true skips the line and goes on, false ends the extraction with ok false.
        return c.answerOk;
    });
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(warnings, c.warnings);
    if (c.ok) EXPECT_EQ(r.lines, c.extracted);
}

// Test names in Google Test allow no blanks or punctuation, so the row names are written as one
// word and must differ.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractTable, ::testing::ValuesIn(kExtract),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundVelocityProfile, Stage1Messages) {
    SoundVelocityProfile::Parameters p;
    std::vector<SvMessage> asked;
    SoundVelocityProfile::Extract({"x", kStamp + " 1620.5,3"}, p, [&](const SvMessage& m) {
        asked.push_back(m);
        return true;
    });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].english,
              "Value exceeds SV range! Please correct 1620.5 value at line 2 in source file. This "
              "line will be skipped.");
    EXPECT_EQ(asked[0].turkish,
              "Bu değer belkenen ses hızı aralığında değl! Ses hızı 1620.5'nin bulunduğu satır 2 "
              "kullanılmayacaktır.");
    const auto empty = SoundVelocityProfile::Extract({}, p, nullptr);
    EXPECT_EQ(empty.failure.english,
              "SV value at 0 depth cannot be blank. Consider manually adding a value for 0 depth.\n"
              "Example 0,1500.");
    // A pattern has to store exactly two numbers. %s and %n are refused because they would store
    // something other than a velocity or a depth.
    for (const char* bad : {"%s %lf", "%lf", "%lf,%lf,%lf", "%n%lf,%lf"}) {
        p.pattern = bad;
        const auto r = SoundVelocityProfile::Extract({"1500,2"}, p, nullptr);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_FALSE(r.failure.empty()) << bad;
    }
}

TEST(SoundVelocityProfile, Stage2ExampleAndPadding) {
    const auto r = SoundVelocityProfile::Average({"0,1500.000", "0,1502.000", "1,1503.000"}, 200);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.lines.size(), 201u);
    // Three forms of line: several samples give a mean with two decimals, a single sample keeps
    // its three, and a metre below the last sample repeats the value above with a count of 0.
    // There are 201 lines since depth 0 is one of them.
    EXPECT_EQ(r.lines[0], "0,1501.00,2");
    EXPECT_EQ(r.lines[1], "1,1503.000,1");
    EXPECT_EQ(r.lines[2], "2,1503.00,0");
    EXPECT_EQ(r.lines[200], "200,1503.00,0");
    // The order of the samples does not matter.
    const auto shuffled = SoundVelocityProfile::Average({"1,1503.000", "0,1502.000", "0,1500.000"}, 200);
    EXPECT_EQ(shuffled.lines[0], "0,1501.00,2");
    EXPECT_EQ(shuffled.lines[1], "1,1503.000,1");
    // Three samples: the exact mean.
    const auto three = SoundVelocityProfile::Average({"4,1500.000", "4,1500.010", "4,1500.010"}, 4);
    EXPECT_EQ(three.lines[4], "4,1500.01,3");
    EXPECT_EQ(three.lines[0], "");  // above the deepest, no sample: empty
}

TEST(SoundVelocityProfile, Stage2DeepAndShallowCasts) {
    Lines to150, to250;
    for (int d = 0; d <= 150; ++d) to150.push_back(std::to_string(d) + ",1500.000");
    to150.back() = "150,1510.500";
    for (int d = 0; d <= 250; ++d) to250.push_back(std::to_string(d) + ",1500.000");
    // A cast that ends at 150 is continued to 200 with its last value; one that reaches 250 is cut
    // at 200 and keeps its own sample there.
    const auto a = SoundVelocityProfile::Average(to150, 200);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.lines[151], "151,1510.50,0");
    EXPECT_EQ(a.lines[200], "200,1510.50,0");
    const auto b = SoundVelocityProfile::Average(to250, 200);
    ASSERT_EQ(b.lines.size(), 201u);
    EXPECT_EQ(b.lines[200], "200,1500.000,1");
    // Depth -1 and a line without numbers are both left out, so no sample remains and the answer
    // is the one for a blank surface.
    const auto none = SoundVelocityProfile::Average({"-1,1500.000", "x"}, 200);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.failure.english, SoundVelocityProfile::BlankSurfaceMessage().english);
}

TEST(SoundVelocityProfile, Stage3RunningMean) {
    const auto averaged = SoundVelocityProfile::Average({"0,1500.000", "0,1502.000", "1,1503.000"}, 200);
    const auto r = SoundVelocityProfile::MakeColumn(averaged.lines, 200);
    ASSERT_TRUE(r.ok) << r.failure.english;
    ASSERT_EQ(r.lines.size(), 201u);
    EXPECT_EQ(r.lines[0], "1501.00");
    EXPECT_EQ(r.lines[1], "1502.00");
    // (1501 + 1503 + 1503) / 3 = 1502.33: the padded metres weigh as much as the measured ones.
    EXPECT_EQ(r.lines[2], "1502.33");
    EXPECT_EQ(r.lines[3], "1502.50");
    // Line d is the mean of the per-metre velocities 0..d.
    double sum = 1501 + 1503;
    for (int d = 2; d <= 200; ++d) {
        sum += 1503;
        EXPECT_NEAR(r.velocities[size_t(d)], sum / (d + 1), 1e-9) << d;
        EXPECT_EQ(r.lines[size_t(d)], nvs::FixedText(sum / (d + 1), 2));
    }
}

// A list written back by the graph editor has no empty lines: each value still belongs to
// the depth written on it, and the metres between take the value above them.
TEST(SoundVelocityProfile, Stage3PlacesValuesAtTheirOwnDepth) {
    const auto r = SoundVelocityProfile::MakeColumn({"0,1500.00,1", "5,1510.00,1"}, 10);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.lines.size(), 11u);
    EXPECT_EQ(r.lines[4], "1500.00");
    // Metres 0 to 4 hold 1500 and metre 5 holds 1510, so the mean is 9010 / 6. Placed by list
    // position, 1510 would have landed on metre 1.
    EXPECT_NEAR(r.velocities[5], (5 * 1500.0 + 1510) / 6, 1e-9);
    EXPECT_NEAR(r.velocities[10], (5 * 1500.0 + 6 * 1510) / 11, 1e-9);
    // An empty line between filled ones is a gap, filled from above.
    const auto gap = SoundVelocityProfile::MakeColumn({"0,1500.00,1", "", "2,1503.00,1"}, 2);
    ASSERT_TRUE(gap.ok);
    EXPECT_EQ(gap.lines, (Lines{"1500.00", "1500.00", "1501.00"}));
}

TEST(SoundVelocityProfile, Stage3Failures) {
    struct Bad {
        const char* name;
        Lines averaged;
        const char* english;
    };
    // Stage 3 has wider limits than stage 1 and excludes them: 1300 and 1700 themselves fail. A
    // depth that is not greater than the one before fails as well, under the same first sentence
    // but with its own reason.
    const Bad bad[] = {
        {"BlankSurface", {"", "1,1500.00,1"},
         "SV value at 0 depth cannot be blank. Consider manually adding a value for 0 depth.\nExample 0,1500."},
        {"Empty", {}, "SV value at 0 depth cannot be blank. Consider manually adding a value for 0 depth.\nExample 0,1500."},
        // A velocity out of range names the value and the range it must lie in.
        {"Exactly1300", {"0,1500.00,1", "1,1300.00,1"},
         "SV value at 1 is out of range. Please check, correct retry. The sound velocity there is 1300 m/s; it must "
         "lie between 1300 and 1700 m/s, both excluded."},
        {"Exactly1700", {"0,1700.00,1"},
         "SV value at 0 is out of range. Please check, correct retry. The sound velocity there is 1700 m/s; it must "
         "lie between 1300 and 1700 m/s, both excluded."},
        {"VelocityZero", {"0,1500.00,1", "1,1500.00,1", "2,0,1"},
         "SV value at 2 is out of range. Please check, correct retry. The sound velocity there is 0 m/s; it must lie "
         "between 1300 and 1700 m/s, both excluded."},
        // A depth out of order names the depths, not a velocity range.
        {"DepthsBackwards", {"0,1500.00,1", "3,1500.00,1", "2,1500.00,1"},
         "SV value at 2 is out of range. Please check, correct retry. Depth 2 m follows depth 3 m: the depths must go "
         "down the list, each once."},
        {"DepthRepeated", {"0,1500.00,1", "0,1501.00,1"},
         "SV value at 0 is out of range. Please check, correct retry. Depth 0 m follows depth 0 m: the depths must go "
         "down the list, each once."},
    };
    for (const Bad& b : bad) {
        const auto r = SoundVelocityProfile::MakeColumn(b.averaged, 10);
        EXPECT_FALSE(r.ok) << b.name;
        // A failed run hands out no partial column, so what was computed before the bad line
        // cannot be used by mistake.
        EXPECT_TRUE(r.lines.empty() && r.velocities.empty()) << b.name;
        EXPECT_EQ(r.failure.english, b.english) << b.name;
    }
    EXPECT_EQ(SoundVelocityProfile::ColumnRangeMessage(7, 1712.5).turkish,
              "Sıra 7 ses hızı değeri hatalı. Lütfen kontrol edin, düzeltin ve tekrar deneyin. Oradaki ses hızı "
              "1712.5 m/s; 1300 ile 1700 m/s arasında olmalıdır (sınırlar hariç).");
    EXPECT_EQ(SoundVelocityProfile::ColumnRangeMessage(7, 1299.5, true).english,
              "SV value at 7 is out of range. Please check, correct retry. The mean sound velocity down to 7 m is "
              "1299.5 m/s; it must lie between 1300 and 1700 m/s, both excluded.");
}

TEST(SoundVelocityProfile, ReadColumnChecksEveryLine) {
    // Empty lines at the end are dropped; the position of a line is its depth.
    auto r = SoundVelocityProfile::ReadColumn({"1500.00", "1500.50", "1501.00", "", ""});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.velocities, (std::vector<double>{1500.0, 1500.5, 1501.0}));
    // 15 is a readable number left from a cut line, so only the range check catches it.
    r = SoundVelocityProfile::ReadColumn({"1500.00", "15"});  // cut short
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure.english,
              "SV value at 1 is out of range. Please check, correct retry. The sound velocity there is 15 m/s; it must "
              "lie between 1300 and 1700 m/s, both excluded.");
    // A hole cannot be closed up: the values below it would move one metre towards the surface.
    r = SoundVelocityProfile::ReadColumn({"1500.00", "", "1501.00"});  // a hole
    EXPECT_FALSE(r.ok);
    // Comparisons with nan are false, so a check for below or above the limits would let it
    // through.
    r = SoundVelocityProfile::ReadColumn({"1500.00", "nan"});
    EXPECT_FALSE(r.ok);
    r = SoundVelocityProfile::ReadColumn({" ", "\t"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure.english, "SVP Column is empty. Please load or create an SVP profile first.");
    EXPECT_TRUE(SoundVelocityProfile::ColumnIsEmpty({}));
    EXPECT_TRUE(SoundVelocityProfile::ColumnIsEmpty({"", " \r"}));
    EXPECT_FALSE(SoundVelocityProfile::ColumnIsEmpty({"", "1500"}));
}

TEST(SoundVelocityProfile, MaxDepthText) {
    EXPECT_EQ(SoundVelocityProfile::ParseMaxDepth("200"), 200);
    EXPECT_EQ(SoundVelocityProfile::ParseMaxDepth(" 50 "), 50);
    // 0 is a valid depth and differs from no value, which stands for text that is not a whole
    // number from 0 up; 20.5 is refused, not cut to 20.
    EXPECT_EQ(SoundVelocityProfile::ParseMaxDepth("0"), 0);
    EXPECT_FALSE(SoundVelocityProfile::ParseMaxDepth("").has_value());
    EXPECT_FALSE(SoundVelocityProfile::ParseMaxDepth("20.5").has_value());
    EXPECT_FALSE(SoundVelocityProfile::ParseMaxDepth("-1").has_value());
    EXPECT_FALSE(SoundVelocityProfile::ParseMaxDepth("abc").has_value());
}

// The three stages on a cast, against means computed here from the samples.
TEST(SoundVelocityProfile, WholePipelineOnACast) {
    Lines source = {"Cast 17 May", "Time SV,Depth"};
    // 19.9 rounds to 20, so there are 21 metres. The first and the last get five samples each, the
    // others ten.
    std::vector<double> perMetre(21, 0.0), hits(21, 0.0);
    for (int i = 0; i < 200; ++i) {
        const double depth = i * 0.1;           // 0 .. 19.9 m, ten samples per metre
        const double sv = 1480.0 + depth * 1.5;  // faster with depth
        char line[80];
        std::snprintf(line, sizeof line, "%s %.3f,%.1f", kStamp.c_str(), sv, depth);
        source.push_back(line);
        const int metre = int(std::floor(depth + 0.5));
        // Extract writes velocities with three decimals, so the expected sum is built from values
        // rounded in the same way.
        perMetre[size_t(metre)] += std::stod(nvs::FixedText(sv, 3));
        hits[size_t(metre)] += 1;
    }
    SoundVelocityProfile::Parameters p;
    p.maxDepth = 30;
    // No callback is needed: the velocities run from 1480 to 1509.85, inside the limits of stage
    // 1.
    const auto e = SoundVelocityProfile::Extract(source, p, nullptr);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.lines.size(), 200u);
    const auto a = SoundVelocityProfile::Average(e.lines, p.maxDepth);
    ASSERT_TRUE(a.ok);
    const auto c = SoundVelocityProfile::MakeColumn(a.lines, p.maxDepth);
    ASSERT_TRUE(c.ok) << c.failure.english;
    double sum = 0;
    double last = 0;
    for (int d = 0; d <= 30; ++d) {
        // Average passes each mean on with two decimals, so it is rounded here before it enters
        // the running mean. Below 20 m the last value repeats, as the padding does.
        const double metre = d <= 20 ? std::stod(nvs::FixedText(perMetre[size_t(d)] / hits[size_t(d)], 2)) : last;
        // Single samples keep 3 decimals; here every metre has several samples.
        last = metre;
        sum += metre;
        EXPECT_NEAR(c.velocities[size_t(d)], sum / (d + 1), 1e-9) << d;
    }
}

}  // namespace
