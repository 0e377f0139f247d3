// Runline geometry against hand-computed lines: perpendicular cross lines at whole multiples
// of the spacing, parallel offsets on both sides, short segments, turn-backs and the bound
// on the number of lines.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/RunlineGeometry.h"

using nvs::PlanRunlines;
using nvs::TNPoint2;

namespace {

void ExpectLine(const std::vector<TNPoint2>& got, std::initializer_list<TNPoint2> want, const char* name, size_t index) {
    ASSERT_EQ(got.size(), want.size()) << name << " line " << index;
    size_t k = 0;
    for (const TNPoint2& p : want) {
        EXPECT_NEAR(got[k].x, p.x, 1e-9) << name << " line " << index << " vertex " << k;
        EXPECT_NEAR(got[k].y, p.y, 1e-9) << name << " line " << index << " vertex " << k;
        ++k;
    }
}

}  // namespace

TEST(RunlineGeometry, PerpendicularCrossLinesAlongEachSegment) {
    struct Case {
        const char* name;
        std::vector<TNPoint2> route;
        double spacing, length;
        size_t lines;
    };
    const Case cases[] = {
        // 95 m due east: lines at 0 .. 90, none at 95.
        {"95 m east", {{0, 0}, {95, 0}}, 10, 100, 10},
        // A whole multiple ends on a line; the next segment starts with one on the same vertex.
        {"two segments of 20 m", {{0, 0}, {20, 0}, {20, 20}}, 10, 5, 6},
        // The last line of a tenth-metre spacing is not lost to rounding of the position.
        {"1 m at 0.1", {{0, 0}, {1, 0}}, 0.1, 1, 11},
        {"2.9 m at 0.3", {{0, 0}, {0, 2.9}}, 0.3, 1, 10},
        // A zero-length segment gets none.
        {"repeated vertex", {{0, 0}, {0, 0}, {10, 0}}, 10, 1, 2},
        {"single vertex", {{0, 0}}, 10, 1, 0},
    };
    for (const Case& c : cases) {
        const nvs::RunlinePlan plan = PlanRunlines(c.route, c.spacing, c.length, true);
        EXPECT_EQ(plan.lines.size(), c.lines) << c.name;
        EXPECT_EQ(plan.wanted, c.lines) << c.name;
        EXPECT_FALSE(plan.capped) << c.name;
    }
    // The east route in detail: first vertex of each line to the north (left of travel).
    const nvs::RunlinePlan east = PlanRunlines({{1000, 2000}, {1095, 2000}}, 10, 100, true);
    for (size_t i = 0; i < east.lines.size(); ++i) {
        const double x = 1000 + 10.0 * static_cast<double>(i);
        ExpectLine(east.lines[i], {{x, 2100}, {x, 1900}}, "east", i);
    }
    // Due north: left is west.
    const nvs::RunlinePlan north = PlanRunlines({{0, 0}, {0, 30}}, 15, 7, true);
    ASSERT_EQ(north.lines.size(), 3u);
    ExpectLine(north.lines[2], {{-7, 30}, {7, 30}}, "north", 2);
}

TEST(RunlineGeometry, ParallelOffsetsOnBothSides) {
    // Due east, spacing 10, length 100: 10 north and 10 south, left one first.
    const nvs::RunlinePlan east = PlanRunlines({{0, 0}, {95, 0}}, 10, 100, false);
    ASSERT_EQ(east.lines.size(), 20u);
    for (size_t j = 0; j < 10; ++j) {
        const double e = 10.0 * static_cast<double>(j + 1);
        ExpectLine(east.lines[2 * j], {{0, e}, {95, e}}, "left", j);
        ExpectLine(east.lines[2 * j + 1], {{0, -e}, {95, -e}}, "right", j);
    }
    // Length below the spacing: none.
    EXPECT_TRUE(PlanRunlines({{0, 0}, {95, 0}}, 10, 5, false).lines.empty());
    // A right-angle bend: the corner moves along the unit bisector by e (not the mitre).
    const nvs::RunlinePlan bend = PlanRunlines({{0, 0}, {100, 0}, {100, 100}}, 10, 10, false);
    ASSERT_EQ(bend.lines.size(), 2u);
    const double d = 10 / std::sqrt(2.0);
    ExpectLine(bend.lines[0], {{0, 10}, {100 - d, d}, {90, 100}}, "bend left", 0);
    ExpectLine(bend.lines[1], {{0, -10}, {100 + d, -d}, {110, 100}}, "bend right", 0);
    // A turn straight back: the normals cancel and that vertex stays on the route.
    const nvs::RunlinePlan back = PlanRunlines({{0, 0}, {50, 0}, {0, 0}}, 10, 20, false);
    ASSERT_EQ(back.lines.size(), 4u);
    for (const auto& line : back.lines) {
        EXPECT_NEAR(line[1].x, 50, 1e-12);
        EXPECT_NEAR(line[1].y, 0, 1e-12);
    }
    // A repeated vertex keeps one offset vertex per route vertex.
    const nvs::RunlinePlan repeated = PlanRunlines({{0, 0}, {0, 0}, {10, 0}}, 10, 10, false);
    ASSERT_EQ(repeated.lines.size(), 2u);
    EXPECT_EQ(repeated.lines[0].size(), 3u);
}

TEST(RunlineGeometry, TinySpacingIsBoundedNotEndless) {
    struct Case {
        const char* name;
        double spacing, length;
        bool perpendicular;
        size_t wanted;
    };
    const Case cases[] = {
        {"1 mm over 10 km", 0.001, 10, true, 10000001},
        {"parallel 1e-9", 1e-9, 100, false, 200000000000},
    };
    for (const Case& c : cases) {
        const nvs::RunlinePlan plan = PlanRunlines({{0, 0}, {10000, 0}}, c.spacing, c.length, c.perpendicular, 5000);
        EXPECT_TRUE(plan.capped) << c.name;
        EXPECT_EQ(plan.lines.size(), 5000u) << c.name;
        EXPECT_NEAR(static_cast<double>(plan.wanted), static_cast<double>(c.wanted), static_cast<double>(c.wanted) * 1e-9)
            << c.name;
    }
    // Values the window never passes make nothing rather than loop.
    EXPECT_TRUE(PlanRunlines({{0, 0}, {10, 0}}, 0, 100, true).lines.empty());
    EXPECT_TRUE(PlanRunlines({{0, 0}, {10, 0}}, NAN, 100, true).lines.empty());
    EXPECT_TRUE(PlanRunlines({{0, 0}, {10, 0}}, 10, INFINITY, false).lines.empty());
}
