// The picture's helper threads: every piece of work runs once, on any number of helpers, and
// a piece that throws lets the others end before the exception comes out of Run. The caller
// never waits for helpers that have not come to the run (a busy machine gives them no
// processor), and with a time it starts no piece past that time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "canvas/BandWorkers.h"
#include "support/HeldHelpers.h"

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

using Gate = nvs::test::HeldHelpers;

TEST(BandWorkers, TheCallerDoesNotWaitForHelpersThatNeverCame) {
    Gate gate;
    BandWorkers workers(3, [&] { gate.Pass(); });
    std::vector<std::atomic<int>> runs(40);
    std::atomic<bool> returned{false}, opened{false};
    // Let go after a while in any case, so a caller that waits for them shows as late
    // rather than never ending.
    std::thread letGo([&] {
        gate.WaitForHeld(3);
        for (int i = 0; i < 200 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opened = true;
        gate.LetGo();
    });
    workers.Run(40, [&](int i) { runs[static_cast<size_t>(i)]++; });
    returned = true;
    const bool helpersWereHeld = !opened;
    letGo.join();
    EXPECT_TRUE(helpersWereHeld) << "Run waited for helpers that never came to it";
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);
    // The helpers come late, find the run over, and serve the next one; no piece of the
    // old run is done twice.
    std::atomic<int> again{0};
    workers.Run(100, [&](int) { again++; });
    EXPECT_EQ(again.load(), 100);
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(BandWorkers, TheCallerStartsNoPiecePastItsTime) {
    // With helpers that never come, and with none: the caller starts one piece in any case
    // and none after its time; pieces are done lowest first, a prefix of them, each once.
    for (const int helpers : {0, 3}) {
        Gate gate;
        BandWorkers workers(helpers, [&] { gate.Pass(); });
        std::vector<int> runs(50, 0);
        const auto past = BandWorkers::Clock::now() - std::chrono::seconds(1);
        const int done = workers.RunUntil(50, [&](int i) { runs[static_cast<size_t>(i)]++; }, past);
        EXPECT_EQ(done, 1) << helpers;
        for (int i = 0; i < 50; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)], i < done ? 1 : 0) << helpers << " " << i;
        // Then the rest, in slices, the time always past: one piece each.
        int from = done, slices = 1;
        while (from < 50) {
            from += workers.RunUntil(50 - from, [&](int i) { runs[static_cast<size_t>(from + i)]++; }, past);
            ++slices;
        }
        EXPECT_EQ(slices, 50) << helpers;
        for (int i = 0; i < 50; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)], 1) << helpers << " " << i;
        gate.LetGo();
        // With time enough, all of them.
        std::atomic<int> all{0};
        EXPECT_EQ(workers.RunUntil(64, [&](int) { all++; }, BandWorkers::Clock::now() + std::chrono::hours(1)), 64);
        EXPECT_EQ(all.load(), 64);
    }
}

}  // namespace
