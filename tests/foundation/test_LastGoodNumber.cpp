// A number typed into an edit: a half-typed or wrong text keeps the last good value.
#include <gtest/gtest.h>

#include "foundation/LastGoodNumber.h"

namespace {

TEST(LastGoodNumber, HalfTypedTextKeepsTheLastGoodValue) {
    nvs::LastGoodNumber draft(0.5);
    struct Step {
        const char* text;
        bool good;
        double value;
    };
    const Step steps[] = {{"1.25", true, 1.25}, {"1.", true, 1.0},   {"-", false, 1.0},
                          {"", false, 1.0},     {"1,5", false, 1.0}, {" -0.75 ", true, -0.75},
                          {"nan", false, -0.75}, {"inf", false, -0.75}, {"0x10", false, -0.75},
                          {"1e3", true, 1000},  {"abc", false, 1000}, {"1e999", false, 1000}};
    for (const Step& s : steps) {
        EXPECT_EQ(draft.Update(s.text), s.good) << s.text;
        EXPECT_EQ(draft.TextIsGood(), s.good) << s.text;
        EXPECT_DOUBLE_EQ(draft.Value(), s.value) << s.text;
    }
}

// A sound velocity typed digit by digit is not applied until it is one of real water; the
// bounds themselves are.
TEST(LastGoodNumber, ANumberOutsideTheBoundsKeepsTheLastGoodValue) {
    nvs::LastGoodNumber velocity(1500, 1300, 1800);
    const struct {
        const char* text;
        bool good;
        double value;
    } steps[] = {{"1", false, 1500},       {"14", false, 1500},   {"1450", true, 1450}, {"1200", false, 1450},
                 {"1300", true, 1300},     {"1800", true, 1800},  {"1800.01", false, 1800},
                 {"-1500", false, 1800},   {"x", false, 1800}};
    for (const auto& s : steps) {
        EXPECT_EQ(velocity.Update(s.text), s.good) << s.text;
        EXPECT_DOUBLE_EQ(velocity.Value(), s.value) << s.text;
    }
}

}  // namespace
