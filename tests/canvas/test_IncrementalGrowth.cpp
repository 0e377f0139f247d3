// The order vector's growth spread over appends must keep exactly what a plain vector keeps,
// whatever removals and changes happen while the copy is under way.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas/IncrementalGrowth.h"

namespace {

struct Mix {
    const char* name;
    int appendWeight, tailEraseWeight, anyEraseWeight, changeWeight;
};

TEST(IncrementalGrowth, KeepsWhatAPlainVectorKeeps) {
    const Mix mixes[] = {
        {"appends only", 1, 0, 0, 0},
        {"boat redrawn near the end", 20, 3, 0, 0},
        {"removals anywhere", 20, 1, 2, 0},
        {"reordering", 20, 1, 1, 1},
    };
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.name);
        std::mt19937 random(7);
        std::discrete_distribution<int> pick({double(mix.appendWeight), double(mix.tailEraseWeight),
                                              double(mix.anyEraseWeight), double(mix.changeWeight)});
        std::vector<long> v, reference;
        nvs::IncrementalGrowth<long> growth;
        long next = 0;
        size_t swaps = 0;
        for (int step = 0; step < 300000; ++step) {
            const int op = v.empty() ? 0 : pick(random);
            if (op == 0) {
                const size_t before = v.capacity();
                growth.BeforeAppend(v);
                if (v.capacity() != before) ++swaps;
                v.push_back(next);
                reference.push_back(next);
                ++next;
            } else if (op == 1 || op == 2) {
                const size_t pos = op == 1 ? v.size() - 1 - std::min<size_t>(v.size() - 1, random() % 8)
                                           : random() % v.size();
                v.erase(v.begin() + static_cast<long>(pos));
                growth.Erased(pos);
                reference.erase(reference.begin() + static_cast<long>(pos));
            } else {
                // Send one element to the front, as SendToBack does.
                const size_t pos = random() % v.size();
                const long value = v[pos];
                v.erase(v.begin() + static_cast<long>(pos));
                v.insert(v.begin(), value);
                growth.Changed(0);
                reference.erase(reference.begin() + static_cast<long>(pos));
                reference.insert(reference.begin(), value);
            }
            if (step % 997 == 0) ASSERT_EQ(v, reference) << "at step " << step;
        }
        ASSERT_EQ(v, reference);
        if (mix.appendWeight > 0 && mix.tailEraseWeight == 0 && mix.anyEraseWeight == 0)
            EXPECT_GT(swaps, 0u) << "the copy took over at least once";
        v.clear();
        growth.Release();
    }
}

// An import reserves the order for all its shapes at once: the reserved room is not copied
// ahead on the way (a second buffer as big again, for a million soundings 32 MB), and
// appends past it grow on as usual.
TEST(IncrementalGrowth, ARoomReservedForABurstIsNotCopiedAhead) {
    constexpr std::size_t burst = 200000;
    std::vector<long> v;
    nvs::IncrementalGrowth<long> growth;
    v.reserve(burst);
    growth.Reserved(burst);
    const std::size_t reserved = v.capacity();
    for (std::size_t i = 0; i < burst; ++i) {
        growth.BeforeAppend(v);
        v.push_back(static_cast<long>(i));
    }
    EXPECT_EQ(v.capacity(), reserved);
    EXPECT_EQ(growth.CopyCapacity(), 0u) << "the reserved room was copied ahead";
    std::size_t copying = 0;
    for (std::size_t i = burst; i < 4 * burst; ++i) {
        growth.BeforeAppend(v);
        v.push_back(static_cast<long>(i));
        copying = std::max(copying, growth.CopyCapacity());
    }
    EXPECT_GT(copying, 0u) << "growth beyond the reserved room is spread over appends again";
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], static_cast<long>(i));
}

}  // namespace
