// The word-sized text of map shapes: every length reads back as it was given, across the
// point where it leaves the word for a heap block, through copies, moves and assignments.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "canvas/ShortText.h"

namespace {

using nvs::ShortText;

std::vector<std::string> Samples() {
    std::vector<std::string> v = {"", "1", "12.34", "-12.34", "123.456", "Arial", "Liberation Sans",
                                  "Şamandıra", std::string("a\0b", 3), std::string(5000, 'x')};
    for (std::size_t n = 0; n <= 2 * sizeof(void*); ++n) v.push_back(std::string(n, static_cast<char>('a' + n)));
    return v;
}

TEST(ShortText, HoldsEveryLengthAsGiven) {
    for (const std::string& s : Samples()) {
        const ShortText t(s);
        EXPECT_EQ(t.size(), s.size()) << s;
        EXPECT_EQ(t.empty(), s.empty()) << s;
        EXPECT_EQ(std::string(t), s);
        EXPECT_EQ(t.c_str()[s.size()], '\0') << s;
        EXPECT_TRUE(t == s);
        EXPECT_TRUE(t != s + "z");
        EXPECT_EQ(std::string(t.begin(), t.end()), s);
    }
}

TEST(ShortText, CopiesMovesAndAssignmentsKeepTheText) {
    const std::vector<std::string> samples = Samples();
    for (const std::string& a : samples)
        for (const std::string& b : {std::string(), std::string("ab"), std::string(40, 'q')}) {
            ShortText x(a);
            ShortText y(b);
            y = x;
            EXPECT_EQ(y, a);
            EXPECT_EQ(x, a);
            ShortText z(std::move(y));
            EXPECT_EQ(z, a);
            EXPECT_TRUE(y.empty());
            y = b;
            EXPECT_EQ(y, b);
            y = std::move(z);
            EXPECT_EQ(y, a);
            y = y;
            EXPECT_EQ(y, a);
            // Assigned a part of its own text.
            y = y.view().substr(y.size() / 2);
            EXPECT_EQ(y, a.substr(a.size() / 2));
            y.clear();
            EXPECT_EQ(y, "");
        }
}

TEST(ShortText, TakesNoMoreThanAWord) { EXPECT_EQ(sizeof(ShortText), sizeof(void*)); }

}  // namespace
