// The picture's helper threads: every piece of work runs once, on any number of helpers, and
// a piece that throws lets the others end before the exception comes out of Run.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "canvas/BandWorkers.h"

using namespace nvs;

namespace {

TEST(BandWorkers, EveryPieceRunsOnceWhateverTheHelpers) {
    for (int helpers : {0, 1, 3, 7}) {
        BandWorkers workers(helpers);
        for (int pieces : {0, 1, 2, 17, 1000}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(pieces));
            workers.Run(pieces, [&](int i) { runs[static_cast<size_t>(i)]++; });
            for (int i = 0; i < pieces; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << helpers << " " << pieces;
        }
    }
}

TEST(BandWorkers, AThrowingPieceComesOutAfterTheOthersEnded) {
    for (int helpers : {0, 3}) {
        BandWorkers workers(helpers);
        std::atomic<int> ended{0};
        EXPECT_THROW(workers.Run(64,
                                 [&](int i) {
                                     if (i == 5) throw std::runtime_error("piece 5");
                                     ended++;
                                 }),
                     std::runtime_error);
        EXPECT_EQ(ended.load(), 63);
        // The workers are fit for the next run.
        std::atomic<int> again{0};
        workers.Run(10, [&](int) { again++; });
        EXPECT_EQ(again.load(), 10);
    }
}

}  // namespace
