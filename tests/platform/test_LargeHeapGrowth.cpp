// Readying the heap for a burst faults memory in on helper threads while the caller goes on
// allocating and writing into it, and a buffer can be faulted in before it is written: none
// of it may change a byte anyone wrote.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/LargeHeapGrowth.h"

namespace {

// What block i holds at byte j: differs between neighbouring blocks and, for small blocks,
// along each block; a large block is filled with one value, as fast as the machine writes.
unsigned char Pattern(std::size_t i, std::size_t j) { return static_cast<unsigned char>(i * 131 + j * 7 + 1); }
unsigned char Fill(std::size_t i) { return static_cast<unsigned char>(i % 251 + 1); }

TEST(LargeHeapGrowth, BlocksWrittenDuringTheBurstKeepTheirBytes) {
    // A burst of a few hundred megabytes in blocks of the size of a label, and in large
    // blocks, which the caller fills faster than the helpers fault pages in, so it writes
    // both behind and ahead of them.
    struct Burst {
        std::size_t blocks, blockBytes;
    };
    for (const Burst burst : {Burst{600'000, 232}, Burst{600, 256 * 1024}}) {
        SCOPED_TRACE(burst.blockBytes);
        std::vector<std::unique_ptr<unsigned char[]>> blocks;
        blocks.reserve(burst.blocks);
        bool intact = true;
        const bool large = burst.blockBytes > 4096;
        auto check = [&] {
            for (std::size_t i = 0; i < burst.blocks && intact; ++i)
                for (std::size_t j = 0; j < burst.blockBytes; ++j)
                    intact = intact && blocks[i][j] == (large ? Fill(i) : Pattern(i, j));
        };
        {
            const nvs::LargeHeapGrowth heap(burst.blocks * (burst.blockBytes + 24));
            for (std::size_t i = 0; i < burst.blocks; ++i) {
                blocks.emplace_back(new unsigned char[burst.blockBytes]);
                if (large)
                    std::memset(blocks.back().get(), Fill(i), burst.blockBytes);
                else
                    for (std::size_t j = 0; j < burst.blockBytes; ++j) blocks.back()[j] = Pattern(i, j);
            }
            // Checked while the helpers may still run, and again once they are gone.
            check();
        }
        EXPECT_TRUE(intact);
        check();
        EXPECT_TRUE(intact);
    }
}

TEST(LargeHeapGrowth, PrefaultingKeepsWhatIsThere) {
    // A buffer large enough to be faulted in, with huge pages inside it, already holding
    // data: the faulting must leave every byte as it was, at both unaligned ends too.
    constexpr std::size_t kBytes = (std::size_t{24} << 20) + 12'345;
    std::vector<unsigned char> buffer(kBytes + 64);
    for (std::size_t j = 0; j < buffer.size(); ++j) buffer[j] = Pattern(j / 4096, j);
    nvs::PrefaultForWrite(buffer.data() + 17, kBytes);
    bool intact = true;
    for (std::size_t j = 0; j < buffer.size(); ++j) intact = intact && buffer[j] == Pattern(j / 4096, j);
    EXPECT_TRUE(intact);
}

TEST(LargeHeapGrowth, APacedBurstKeepsItsBytesAndEndsWhereverTheCallerStopsGivingBack) {
    // Helpers held back from the end of the burst by what the caller holds, until it says
    // it gave that back: all of it, half of it, or nothing. Every byte written stays, and the
    // burst ends in each case, its waiting helpers let go.
    constexpr std::size_t kBlocks = 300'000, kBlockBytes = 232, kSay = 16'384;
    constexpr std::size_t kHeld = std::size_t{24} << 20;
    for (const std::size_t givenUpTo : {kBlocks, kBlocks / 2, std::size_t{0}}) {
        SCOPED_TRACE(givenUpTo);
        std::vector<std::unique_ptr<unsigned char[]>> blocks;
        blocks.reserve(kBlocks);
        bool intact = true;
        auto check = [&] {
            for (std::size_t i = 0; i < kBlocks && intact; ++i)
                for (std::size_t j = 0; j < kBlockBytes; ++j) intact = intact && blocks[i][j] == Pattern(i, j);
        };
        {
            nvs::LargeHeapGrowth heap(kBlocks * (kBlockBytes + 24), kHeld);
            for (std::size_t i = 0; i < kBlocks; ++i) {
                blocks.emplace_back(new unsigned char[kBlockBytes]);
                for (std::size_t j = 0; j < kBlockBytes; ++j) blocks.back()[j] = Pattern(i, j);
                if ((i + 1) % kSay == 0 && i < givenUpTo) heap.GaveBack(kHeld / kBlocks * (i + 1));
            }
            check();
        }
        EXPECT_TRUE(intact);
        check();
        EXPECT_TRUE(intact);
    }
}

}  // namespace
