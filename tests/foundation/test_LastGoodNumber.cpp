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

}  // namespace
