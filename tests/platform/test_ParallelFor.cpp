// Every item of a batch is done exactly once, whatever the batch size and the thread limit,
// and the call returns only when all are done.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/ParallelFor.h"

namespace {

struct Case {
    std::size_t count;
    unsigned maxThreads;
};

TEST(ParallelFor, EveryItemOnceAndAllDoneOnReturn) {
    const Case cases[] = {{0, 0}, {1, 0}, {7, 1}, {7, 3}, {100'000, 0}, {100'000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, at most " << c.maxThreads << " threads");
        std::vector<std::atomic<int>> done(c.count);
        std::mutex lock;
        std::set<std::thread::id> threads;
        nvs::ParallelFor(
            c.count,
            [&](std::size_t i) {
                ++done[i];
                std::lock_guard<std::mutex> g(lock);
                threads.insert(std::this_thread::get_id());
            },
            c.maxThreads);
        for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(done[i].load(), 1) << "item " << i;
        if (c.maxThreads > 0) EXPECT_LE(threads.size(), c.maxThreads);
    }
}

}  // namespace
