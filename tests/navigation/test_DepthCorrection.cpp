/*
 * Checks how a raw sounder depth is turned into a true depth and how a depth picks the map
 * background. The correction takes its sound velocity from a profile column when one with lines is
 * passed, and otherwise from the single velocity argument; draft is added last. One overload
 * corrects a single depth, the other a high and low pair that also yields one velocity for the
 * row. The background decision is tested apart from the correction, with plain numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "navigation/DepthAlert.h"
#include "navigation/DepthCorrection.h"

namespace {

using nvs::DepthCorrection;

// A column whose line d holds 1400 + d, so the line used can be read off the velocity.
std::vector<double> Column(int lines) {
    std::vector<double> c;
    for (int d = 0; d < lines; ++d) c.push_back(1400.0 + d);
    return c;
}

TEST(DepthCorrection, SingleVelocityTable) {
    struct Row {
        const char* name;
        double raw, velocity, draft;
        bool corrected;
        double trueDepth;
    };
    // true depth = raw x velocity / 1500 + draft, worked by hand.
    const Row rows[] = {
        {"Example", 10, 1450, 0.5, true, 10 * 1450.0 / 1500.0 + 0.5},
        {"ReferenceVelocity", 7.25, 1500, 0, true, 7.25},
        {"FastWater", 30, 1530, 1.2, true, 30 * 1530.0 / 1500.0 + 1.2},
        {"ExactlyLimitIsNoDepth", 0.0001, 1500, 0.5, false, 0},
        {"JustAboveLimit", 0.00011, 1500, 0.5, true, 0.00011 + 0.5},
        {"Zero", 0, 1500, 0.5, false, 0},
        {"Negative", -3, 1500, 0.5, false, 0},
    };
    for (const Row& r : rows) {
        // The null column selects the single velocity. A refused depth comes back as exactly 0,
        // without the draft: raw 0 with draft 0.5 gives 0, not 0.5.
        const auto d = DepthCorrection::Correct(r.raw, r.velocity, r.draft, nullptr);
        EXPECT_EQ(d.corrected, r.corrected) << r.name;
        EXPECT_DOUBLE_EQ(d.trueDepth, r.trueDepth) << r.name;
        EXPECT_FALSE(d.fromProfile) << r.name;
    }
}

TEST(DepthCorrection, ProfileLineIsRawDepthRoundedHalfUp) {
    // 201 lines are indexed 0 to 200, so 200 m is the deepest depth with a line of its own.
    const auto column = Column(201);
    struct Row {
        double raw;
        double velocity;
        bool beyond;
    };
    const Row rows[] = {{12.49, 1412, false}, {12.5, 1413, false}, {0.3, 1400, false},
                        {200.49, 1600, false}, {200.5, 1600, true}, {5000, 1600, true}};
    for (const Row& r : rows) {
        const auto d = DepthCorrection::Correct(r.raw, 1500, 0.4, &column);
        EXPECT_TRUE(d.fromProfile);
        EXPECT_DOUBLE_EQ(d.velocity, r.velocity) << r.raw;
        EXPECT_EQ(d.beyondProfile, r.beyond) << r.raw;
        EXPECT_DOUBLE_EQ(d.trueDepth, r.raw * r.velocity / 1500 + 0.4) << r.raw;
    }
}

TEST(DepthCorrection, HighAndLowTakeTheirOwnLinesAndRowVelocity) {
    const auto column = Column(50);
    auto r = DepthCorrection::Correct(12.49, 20.6, 1480, 0, &column);
    EXPECT_DOUBLE_EQ(r.high.velocity, 1412);
    EXPECT_DOUBLE_EQ(r.low.velocity, 1421);
    EXPECT_DOUBLE_EQ(r.rowVelocity, 1421);  // the low depth's, corrected with the profile
    r = DepthCorrection::Correct(12.49, 0, 1480, 0, &column);
    EXPECT_DOUBLE_EQ(r.rowVelocity, 1412);
    r = DepthCorrection::Correct(12.49, 20.6, 1480, 0, nullptr);
    EXPECT_DOUBLE_EQ(r.rowVelocity, 1480);
    r = DepthCorrection::Correct(-1, 0, 1480, 0, &column);  // nothing corrected
    EXPECT_DOUBLE_EQ(r.rowVelocity, 1480);
    EXPECT_EQ(r.high.trueDepth, 0);
}

TEST(DepthCorrection, EmptyColumnFallsBackToSingleVelocity) {
    const std::vector<double> empty;
    // The pointer is not null here, so an empty column has to be recognised by its size before a
    // line is read from it.
    const auto d = DepthCorrection::Correct(10, 1450, 0.5, &empty);
    EXPECT_FALSE(d.fromProfile);
    EXPECT_DOUBLE_EQ(d.velocity, 1450);
}

TEST(DepthAlert, Decisions) {
    using nvs::MapBackground;
    // With false as the first argument the background stays as it is, even though 1.0 is below the
    // threshold of 5.0.
    EXPECT_EQ(nvs::DepthAlert::Decide(false, 1.0, 5.0), MapBackground::Unchanged);
    EXPECT_EQ(nvs::DepthAlert::Decide(true, 5.0, 5.0), MapBackground::Alert);
    EXPECT_EQ(nvs::DepthAlert::Decide(true, 4.99, 5.0), MapBackground::Alert);
    EXPECT_EQ(nvs::DepthAlert::Decide(true, 5.01, 5.0), MapBackground::Normal);
    // A missing high depth is 0 m: red for any threshold of 0 or more.
    EXPECT_EQ(nvs::DepthAlert::Decide(true, 0.0, 0.0), MapBackground::Alert);
    EXPECT_EQ(nvs::DepthAlert::Decide(true, 0.0, -1.0), MapBackground::Normal);
}

}  // namespace
