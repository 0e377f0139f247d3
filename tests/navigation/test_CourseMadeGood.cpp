// The course a GGA-only boat makes good: fixes in, a bearing or none out. Each row is a run
// of fixes (metres east, metres north, UTC seconds of the day) and what is known after it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "navigation/CourseMadeGood.h"

namespace {

// One receiver fix as the rows write it. Only differences between fixes matter to the expected
// bearings, so each row starts at 0, 0.
struct FixIn {
    double e, n, t;
};

struct CourseCase {
    const char* name;
    std::vector<FixIn> fixes;
    std::optional<double> bearing;  // empty: no direction
};

// Bearings are degrees clockwise from north, so a move of {-3, 3} gives 315 and {0, -3} gives 180.
// A known bearing can be lost again: the boat lying still has its last real move at 101 and none
// is left at 111, while the pause that ends at 104 keeps 180. From 86399.5 to 0.5 counts as one
// second forward, not as a time that goes back.
TEST(CourseMadeGood, BearingOnlyWhileTheBoatMakesWay) {
    const CourseCase cases[] = {
        {"one fix says nothing", {{0, 0, 100}}, std::nullopt},
        {"south at 3 m/s", {{0, 0, 100}, {0, -3, 101}, {0, -6, 102}}, 180.0},
        {"east at 2 m/s", {{0, 0, 100}, {2, 0, 101}}, 90.0},
        {"north-west", {{0, 0, 100}, {-3, 3, 101}}, 315.0},
        {"decimetres of wander are no way made", {{0, 0, 100}, {0.1, 0.05, 101}, {-0.1, 0, 102}, {0.05, -0.1, 103}}, std::nullopt},
        {"south, then lying still for ten seconds",
         {{0, 0, 100}, {0, -3, 101}, {0.1, -3, 102}, {0, -3.1, 106}, {0, -3, 111}},
         std::nullopt},
        {"south, then a short pause keeps the course", {{0, 0, 100}, {0, -3, 101}, {0.1, -3, 104}}, 180.0},
        {"2 m in 20 s is drifting, not way made", {{0, 0, 100}, {0, 1, 105}, {0, 1.5, 109.9}, {0, 2.5, 120}}, std::nullopt},
        {"across midnight", {{0, 0, 86399.5}, {3, 0, 0.5}}, 90.0},
        {"a time that goes back starts over", {{0, 0, 100}, {0, -3, 101}, {0, -6, 50}}, std::nullopt},
        {"the same time twice waits", {{0, 0, 100}, {0, 5, 100}, {0, 5, 101}}, 0.0},
    };
    for (const CourseCase& c : cases) {
        nvs::CourseMadeGood course;
        for (const FixIn& f : c.fixes) course.Add(f.e, f.n, f.t);
        const std::optional<double> got = course.Bearing();
        // ASSERT leaves the whole test at the first mismatch, so when got holds a value the
        // expected one does too and can be dereferenced.
        ASSERT_EQ(got.has_value(), c.bearing.has_value()) << c.name;
        if (got) EXPECT_NEAR(*got, *c.bearing, 1e-9) << c.name;
    }
}

TEST(CourseMadeGood, NmeaTimeOfDay) {
    struct Row {
        const char* field;
        std::optional<double> seconds;
    };
    // The field is hhmmss with an optional fraction: 101500.25 is 10 x 3600 + 15 x 60 + 0.25 =
    // 36900.25. In 246000 the hour and the minutes are out of range.
    const Row rows[] = {
        {"101500", 36900.0},    {"101500.25", 36900.25}, {"235959.9", 86399.9}, {"000000.00", 0.0},
        {"", std::nullopt},     {"1015", std::nullopt},  {"10a500", std::nullopt}, {"246000", std::nullopt},
        {"101500,", std::nullopt},
    };
    for (const Row& r : rows) {
        const std::string f = r.field;
        const std::optional<double> got = nvs::NmeaSecondsOfDay(f.data(), f.size());
        ASSERT_EQ(got.has_value(), r.seconds.has_value()) << r.field;
        if (got) EXPECT_NEAR(*got, *r.seconds, 1e-9) << r.field;
    }
}

}  // namespace
