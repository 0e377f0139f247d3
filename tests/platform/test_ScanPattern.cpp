/*
 * Exercises a scanf-like reader that compiles a pattern string, reports whether it accepts it, and
 * reads the numbers of a text as doubles. A table of patterns, texts and wanted results drives one
 * parameterised test, and a second list compares the reader with the C library's sscanf directly.
 * The remaining tests cover where the reader is stricter than sscanf, namely non-finite numbers
 * and refused conversions, and how it counts, stores and separates values.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ScanPattern.h"

namespace {

using nvs::ScanPattern;

struct ScanCase {
    const char* name;
    const char* pattern;
    const char* text;
    // Number of values assigned, skipped fields not counted. With none assigned, -1 means the text
    // ended first and 0 that it did not match: "%*s %lf" on "abc" gives -1, while "%lf" on "abc"
    // gives 0.
    int expected;  // sscanf-style result
    // Every value stored, in order, with %d results held as doubles too. In TokenLongerThanWidth
    // the skip takes 23 of the token's 24 characters, so %lf reads the leftover "0" and the blank
    // after it fails the comma: one value, 0.
    std::vector<double> values;
};

// Expected results are what the C library's sscanf gives for the same pattern and text
// (checked again below for the patterns that are safe to hand to it).
const ScanCase kScanCases[] = {
    {"SounderSmt", "%*8s,%lf,%lf", "$SMT0001,12.34,87.5", 2, {12.34, 87.5}},
    {"NmeaDpt", "%*6s,%lf", "$SDDPT,7.25,0.5*4C", 1, {7.25}},
    {"NmeaDbt", "%*6s,%*lf,%*1s,%lf", "$SDDBT,27.4,f,8.35,M,4.5,F*0B", 1, {8.35}},
    {"XdrHighLow", "%*8s,%lf,%*8s,%lf", "$PNXDHI_,5.5,$PNXDLO_,6.25", 2, {5.5, 6.25}},
    {"SkipRunUntilComma", "%*[^,],%*[^,],%lf,%lf", "2024-05-17,10:00,1500.5,3.2", 2, {1500.5, 3.2}},
    {"CastDefault", "%*23s %lf,%lf", "2024-05-17T10:00:00.000 1502.31,12.6", 2, {1502.31, 12.6}},
    {"TokenLongerThanWidth", "%*23s %lf,%lf", "2024-05-17T10:00:00.0000 1502.31,12.6", 1, {0}},
    {"IntegerAndNumber", "%d,%lf", "13,1502.310", 2, {13, 1502.31}},
    {"ThreeFields", "%d,%lf,%d", "12,1500.45,3", 3, {12, 1500.45, 3}},
    {"NegativeAndExponent", "%lf %lf", "-1.5e2 +2E-1", 2, {-150, 0.2}},
    {"TrailingDot", "%lf", "5.", 1, {5}},
    {"LeadingDot", "%lf", ".5", 1, {0.5}},
    {"ExponentWithoutDigits", "%lf%*s", "1e", 1, {1}},
    {"WidthOnNumber", "%3lf%lf", "12345", 2, {123, 45}},
    {"LiteralMismatch", "A%lf", "B1", 0, {}},
    {"MatchFailureAfterOne", "%lf,%lf", "1;2", 1, {1}},
    {"EmptyText", "%lf", "", -1, {}},
    {"OnlyBlanks", "%lf", "   ", -1, {}},
    {"EndBeforeFirstLiteral", "x%lf", "", -1, {}},
    {"EndAfterFirstValue", "%lf,%lf", "4.5", 1, {4.5}},
    {"EndAfterSkip", "%*s %lf", "abc", -1, {}},
    {"NotANumber", "%lf", "abc", 0, {}},
    {"SpaceMatchesNone", "%d ,%d", "1,2", 2, {1, 2}},
    {"PercentLiteral", "%d%%", "50%", 1, {50}},
    {"SetWithRange", "%*[a-z]%d", "abc42", 1, {42}},
    {"EmptySetRunFails", "%*[^,],%lf", ",3", 0, {}},
    {"EmptyPatternReadsNothing", "", "12.5", 0, {}},
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// The size is asserted before the loop because the loop indexes the wanted values by the count
// read.
TEST_P(ScanTable, ReadsLikeScanf) {
    const ScanCase& c = GetParam();
    ScanPattern pattern(c.pattern);
    ASSERT_TRUE(pattern.Valid()) << pattern.Error();
    std::vector<double> values;
    EXPECT_EQ(pattern.Scan(c.text, values), c.expected);
    ASSERT_EQ(values.size(), c.values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_DOUBLE_EQ(values[i], c.values[i]) << i;
}

// Row names become test names, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Patterns, ScanTable, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The C library as an independent reader, for fixed patterns whose conversions all have
// a matching argument (never user text).
TEST(ScanPattern, AgreesWithCLibraryOnSafePatterns) {
    struct Peer {
        const char* pattern;
        const char* text;
    };
    // Each pattern may assign at most two values, all with %lf, because sscanf below is handed
    // exactly two double pointers.
    const Peer peers[] = {
        {"%*8s,%lf,%lf", "$SMT0001,12.34,87.5"}, {"%*8s,%lf,%lf", "$SMT0001,12.34"},
        {"%*6s,%lf", "$SDDPT,,0.5"},             {"%*42s,%lf", "short"},
        {"%lf,%lf", " 1 , 2"},                   {"%lf,%lf", "1 ,2"},
        {"%*[^,],%lf,%lf", "a,,2"},              {"%*[^;];%lf;%lf", "x;1502.2;3"},
        {"%lf %lf", "1\t\r\n2"},                 {"%lf,%lf", ""},
        {"%*s %lf", "abc"},                      {"%*23s %lf,%lf", "2024-05-17T10:00:00.0000 1502.31,12.6"},
        {"%lf%*s", "1e"},                        {"%lf,%lf", "-.5e+1,+3."},
    };
    for (const Peer& p : peers) {
        double a = -7, b = -7;
        const int expected = std::sscanf(p.text, p.pattern, &a, &b);
        std::vector<double> values;
        EXPECT_EQ(ScanPattern(p.pattern).Scan(p.text, values), expected)
            << p.pattern << " on " << p.text;
        // Values are compared only as far as sscanf assigned them; after 0 or -1 there is nothing
        // to index.
        if (expected >= 1) EXPECT_DOUBLE_EQ(values[0], a);
        if (expected >= 2) EXPECT_DOUBLE_EQ(values[1], b);
    }
}

// sscanf would take these spellings, and 1e999 overflows a double to infinity. Here they are a
// mismatch, so the result is 0 and not -1, also after a skipped field.
TEST(ScanPattern, NonFiniteNumbersAreRefused) {
    const char* texts[] = {"nan", "NaN", "inf", "-inf", "+Infinity", "1e999", "-1e400"};
    for (const char* t : texts) {
        std::vector<double> values;
        EXPECT_EQ(ScanPattern("%lf").Scan(t, values), 0) << t;
        EXPECT_EQ(ScanPattern("%*6s,%lf").Scan(std::string("$SDDPT,") + t, values), 0) << t;
    }
}

// Even some conversions that store nothing, such as %*c, are refused, as are an unclosed set, a
// lone trailing % and an oversized width.
TEST(ScanPattern, RefusesConversionsThatWouldWriteAnywhere) {
    const char* bad[] = {"%s",   "%8s,%lf", "%n",     "%lf%n", "%c",    "%*c", "%x",  "%p",
                         "%ld",  "%[^,]",   "%*[^,",  "%lf%",  "%0lf",  "%Lf", "%i",  "%u",
                         "%ls",  "%*ls",    "%e",     "%g",    "%99999999999lf"};
    for (const char* p : bad) {
        ScanPattern pattern(p);
        EXPECT_FALSE(pattern.Valid()) << p;
        EXPECT_NE(pattern.Error().find("is not read here"), std::string::npos) << p;
        std::vector<double> values;
        // Scanning with a refused pattern is allowed and reads nothing.
        EXPECT_EQ(pattern.Scan("1 2 3", values), 0) << p;
    }
    EXPECT_EQ(ScanPattern("%s").Error(),
              "The pattern \"%s\" holds \"%s\", which is not read here. Use %lf, %f or %d to read a "
              "number and %*lf, %*d, %*Ns or %*[^c] to skip a field.");
}

TEST(ScanPattern, CountsAssignmentsAndStoresOnlyCapacity) {
    ScanPattern pattern("%lf,%lf,%lf");
    EXPECT_EQ(pattern.Assignments(), 3);
    double one[1] = {0};
    // The result counts all three matches though only one fits, so a caller must not index its
    // array by the result alone.
    EXPECT_EQ(pattern.Scan("1,2,3", one, 1), 3);
    EXPECT_EQ(one[0], 1);
    EXPECT_EQ(ScanPattern("%*lf %*d %*s %*[^x]").Assignments(), 0);
}

TEST(ScanPattern, DecimalPointIsAlwaysDot) {
    std::vector<double> values;
    // The comma ends the number, leaving 12 and an unread ",5".
    EXPECT_EQ(ScanPattern("%lf").Scan("12,5", values), 1);
    EXPECT_DOUBLE_EQ(values[0], 12.0);
}

TEST(ScanPattern, TabDelimitedGeneratedPattern) {
    std::vector<double> values;
    // The set stops at the first tab, so "10:00" is skipped whole; the tabs outside the set then
    // match as white space.
    EXPECT_EQ(ScanPattern("%*[^\t]\t%lf\t%lf").Scan("10:00\t1500.25\t3.5", values), 2);
    EXPECT_DOUBLE_EQ(values[0], 1500.25);
    EXPECT_DOUBLE_EQ(values[1], 3.5);
}

}  // namespace
