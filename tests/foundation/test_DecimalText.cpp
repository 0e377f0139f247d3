/*
 * Checks two number-to-text routines against tables of values and the exact text expected, one
 * with a set count of decimals and one that picks its own form.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/DecimalText.h"

namespace {

struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* expected;
};

// Halves are rounded away from zero on the decimal text of the number.
const FixedCase kFixed[] = {
    {"TrueDepthExample", 10.0 * 1450.0 / 1500.0 + 0.5, 2, "10.17"},
    {"HalfUpExactBinary", 10.125, 2, "10.13"},
    {"HalfAwayNegative", -10.125, 2, "-10.13"},
    {"HalfOnDecimalText", 1.005, 2, "1.01"},
    {"BelowHalf", 2.344999, 2, "2.34"},
    {"CarryIntoNewDigit", 99.995, 2, "100.00"},
    {"Padding", 87.4, 2, "87.40"},
    {"Zero", 0.0, 2, "0.00"},
    {"NegativeRoundsToZero", -0.001, 2, "0.00"},
    {"NoDecimalsHalf", 12.5, 0, "13"},
    {"NoDecimalsBelow", 12.49, 0, "12"},
    {"ThreeDecimals", 1502.31, 3, "1502.310"},
    {"LatitudeTenDecimals", 41.01234567891, 10, "41.0123456789"},
    {"LongitudeNegative", -28.97654321005, 10, "-28.9765432101"},
    {"Large", 4551234.567, 2, "4551234.57"},
    {"Tiny", 1e-20, 2, "0.00"},
};

// 1.005 is stored slightly below 1.005, so rounding the binary value would give 1.00; the table
// wants 1.01. A result that rounds to zero also loses its minus sign, as -0.001 does.
TEST(DecimalText, FixedTable) {
    for (const auto& c : kFixed) EXPECT_EQ(nvs::FixedText(c.value, c.decimals), c.expected) << c.name;
}

TEST(DecimalText, GeneralTable) {
    struct G {
        double value;
        const char* expected;
    };
    // 0.1 + 0.2 is stored as 0.30000000000000004 and must still print as 0.3. Exponents carry
    // neither a plus sign nor leading zeros.
    const G cases[] = {{10, "10"},        {12.34, "12.34"},     {0.5, "0.5"},   {-3.25, "-3.25"},
                       {0.1 + 0.2, "0.3"}, {1e-5, "1E-5"},       {1e20, "1E20"}, {0, "0"},
                       {123456.789, "123456.789"}};
    for (const auto& c : cases) EXPECT_EQ(nvs::GeneralText(c.value), c.expected) << c.value;
}

}  // namespace
