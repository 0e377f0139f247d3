// How long a fix stays current: a table of receivers (their GGA arrival times, the idle
// interval) and the moments asked about, each row saying where its bound comes from.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "navigation/FixAge.h"

namespace {

struct Ask {
    std::int64_t at;
    bool current;
};

struct Row {
    const char* name;
    std::int64_t idleMs;
    std::vector<std::int64_t> ggaAt;  // arrival ticks of GGA sentences with a fix
    std::int64_t expectBound;        // CurrentForMs after them
    std::vector<Ask> asks;
};

TEST(FixAge, CurrentForTwoAndAHalfIntervalsAtLeastOneSecondAtMostIdle) {
    const Row rows[] = {
        // One GGA: no interval known yet, the shortest bound.
        {"first GGA alone", 10000, {5000}, 1000, {{5000, true}, {5999, true}, {6000, false}, {20000, false}}},
        // 10 Hz: 2.5 x 100 ms is below 1 s.
        {"10 Hz", 10000, {0, 100, 200, 300, 400, 500}, 1000, {{1499, true}, {1500, false}}},
        // 1 Hz: 2.5 s after the last GGA.
        {"1 Hz", 10000, {0, 1000, 2000, 3000}, 2500, {{5499, true}, {5500, false}}},
        // 0.2 Hz: 12.5 s would outlast the idle interval; the idle interval bounds it.
        {"0.2 Hz, idle 10 s", 10000, {0, 5000, 10000}, 10000, {{19999, true}, {20000, false}}},
        {"0.2 Hz, idle 6 s", 6000, {0, 5000, 10000}, 6000, {{15999, true}, {16000, false}}},
        // A 1 Hz receiver with one 5 s outage: the median ignores the single long gap.
        {"1 Hz after an outage", 10000, {0, 1000, 2000, 3000, 8000, 9000, 10000}, 2500, {{12499, true}, {12500, false}}},
        // Two sentences read together now and then (gaps of 0): the median stays at 1 s.
        {"1 Hz read in pairs", 10000, {0, 1000, 1000, 2000, 3000, 4000, 4000, 5000}, 2500, {{7499, true}, {7500, false}}},
        // Jitter around 1 s: gaps 980, 1050, 960, 1020; the lower median is 980 ms.
        {"1 Hz with jitter", 10000, {0, 980, 2030, 2990, 4010}, 2450, {{6459, true}, {6460, false}}},
        // 2 Hz: 1.25 s.
        {"2 Hz", 10000, {0, 500, 1000, 1500}, 1250, {{2749, true}, {2750, false}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        nvs::FixAge age;
        age.SetIdleMs(r.idleMs);
        EXPECT_FALSE(age.Current(0));
        for (std::int64_t t : r.ggaAt) age.NoteGga(t, true);
        EXPECT_EQ(age.CurrentForMs(), r.expectBound);
        EXPECT_EQ(age.CurrentUntil(), r.ggaAt.back() + r.expectBound);
        for (const Ask& a : r.asks) EXPECT_EQ(age.Current(a.at), a.current) << "at " << a.at;
    }
}

TEST(FixAge, AGgaWithoutAFixEndsTheFixButCountsForTheInterval) {
    nvs::FixAge age;
    for (int i = 0; i < 5; ++i) age.NoteGga(i * 1000, true);
    EXPECT_TRUE(age.Current(4100));
    age.NoteGga(5000, false);  // the receiver lost its fix
    EXPECT_FALSE(age.Current(5000));
    EXPECT_EQ(age.CurrentUntil(), 0);
    EXPECT_EQ(age.IntervalMs(), 1000);
    age.NoteGga(6000, true);
    EXPECT_TRUE(age.Current(6000));
    EXPECT_EQ(age.CurrentUntil(), 8500);
}

TEST(FixAge, LoseEndsTheFixAndResetForgetsTheInterval) {
    nvs::FixAge age;
    age.SetIdleMs(0);  // below 1: the default
    EXPECT_EQ(age.IdleMs(), nvs::FixAge::kDefaultIdleMs);
    for (int i = 0; i < 4; ++i) age.NoteGga(i * 2000, true);
    EXPECT_EQ(age.CurrentForMs(), 5000);
    age.Lose();
    EXPECT_FALSE(age.Current(6001));
    EXPECT_EQ(age.CurrentForMs(), 5000);  // the receiver's rate is still known
    age.NoteGga(7000, true);
    EXPECT_TRUE(age.Current(11999));
    age.Reset();
    EXPECT_FALSE(age.Current(7000));
    EXPECT_EQ(age.IntervalMs(), 0);
    EXPECT_EQ(age.CurrentForMs(), 1000);
    EXPECT_EQ(age.IdleMs(), nvs::FixAge::kDefaultIdleMs);
}

}  // namespace
