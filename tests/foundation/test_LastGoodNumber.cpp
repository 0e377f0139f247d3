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

// A finished text is worth its number only within the bounds; otherwise it says why not, and
// the value in force stays.
TEST(LastGoodNumber, AFinishedTextIsJudgedAndOnlyAnAcceptedOneIsInForce) {
    using V = nvs::LastGoodNumber::Verdict;
    nvs::LastGoodNumber draft(1.2, 0.0, 25.0);
    const struct {
        const char* text;
        V verdict;
        double value;
    } steps[] = {{"1,5", V::NotANumber, 1.2}, {"", V::Empty, 1.2},          {"  \t", V::Empty, 1.2},
                 {"1200", V::OutOfRange, 1.2}, {"-5", V::OutOfRange, 1.2},   {"1e300", V::OutOfRange, 1.2},
                 {"1e999", V::NotANumber, 1.2}, {"0.6m", V::NotANumber, 1.2}, {" 1.5 ", V::Accepted, 1.5},
                 {"25", V::Accepted, 25.0},    {"0", V::Accepted, 0.0},      {"nan", V::NotANumber, 0.0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(draft.Finish(s.text), s.verdict);
        EXPECT_EQ(draft.TextIsGood(), s.verdict == V::Accepted);
        EXPECT_DOUBLE_EQ(draft.Value(), s.value);
        EXPECT_EQ(nvs::LastGoodNumber::Judge(s.text, 0.0, 25.0), s.verdict);
    }
}

}  // namespace
