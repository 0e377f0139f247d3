// The shape pool hands out blocks that never overlap and keep what is written in them, takes
// its slabs from the system and gives a slab back once its shapes are all gone, keeping one
// emptied slab in hand; room readied for a burst and left unused goes back when the burst
// ends.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "canvas/ShapePool.h"
#include "support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own call (not every compiler ships the header that declares it).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

// AddressSanitizer keeps freed heap blocks in a quarantine, whose memory grows from burst to
// burst (the helper threads' own blocks) and is not the pool's: it is drained before memory
// is measured.
void DrainSanitizerQuarantine() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#endif
}

constexpr std::size_t kSlab = nvs::ShapePool::kSlabBytes;

struct Block {
    void* p;
    unsigned char mark;
};

// Fills every block with its own mark, then checks none was overwritten by another.
void WriteMarks(std::vector<Block>& blocks, std::size_t bytes) {
    for (Block& b : blocks) std::memset(b.p, b.mark, bytes);
}
void CheckMarks(const std::vector<Block>& blocks, std::size_t bytes) {
    for (const Block& b : blocks) {
        const auto* c = static_cast<const unsigned char*>(b.p);
        ASSERT_TRUE(std::all_of(c, c + bytes, [&](unsigned char x) { return x == b.mark; }));
    }
}

TEST(ShapePool, BlocksAreAlignedApartAndKeepTheirBytes) {
    struct Kind {
        std::size_t bytes, alignment;
    };
    for (const Kind kind : {Kind{8, 8}, Kind{72, 8}, Kind{96, 16}, Kind{136, 8}, Kind{200, 32}}) {
        SCOPED_TRACE(kind.bytes);
        nvs::ShapePool pool(kind.bytes, kind.alignment);
        std::vector<Block> blocks;
        std::mt19937 rng(7);
        // Enough for several slabs, taken and given back in a mixed order.
        const std::size_t n = 3 * kSlab / pool.BlockBytes();
        for (std::size_t i = 0; i < n; ++i) {
            blocks.push_back({pool.Take(), static_cast<unsigned char>(rng())});
            if (i % 3 == 2) {
                const std::size_t victim = rng() % blocks.size();
                pool.Give(blocks[victim].p);
                blocks[victim] = blocks.back();
                blocks.pop_back();
            }
        }
        for (const Block& b : blocks) ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % kind.alignment, 0u);
        std::vector<std::uintptr_t> at;
        for (const Block& b : blocks) at.push_back(reinterpret_cast<std::uintptr_t>(b.p));
        std::sort(at.begin(), at.end());
        for (std::size_t i = 1; i < at.size(); ++i) ASSERT_GE(at[i] - at[i - 1], pool.BlockBytes());
        WriteMarks(blocks, kind.bytes);
        CheckMarks(blocks, kind.bytes);
        for (const Block& b : blocks) pool.Give(b.p);
    }
}

TEST(ShapePool, SlabsGoBackWhenTheirShapesAreGone) {
    // How the shapes go: all at once, last first, every other one and then the rest, or
    // all but one per slab (which holds the slabs).
    enum class Order { All, Reversed, Interleaved, OnePerSlabStays };
    for (const Order order : {Order::All, Order::Reversed, Order::Interleaved, Order::OnePerSlabStays}) {
        SCOPED_TRACE(static_cast<int>(order));
        nvs::ShapePool pool(96, 8);
        const std::size_t perSlab = kSlab / pool.BlockBytes();
        const std::size_t n = 10 * perSlab;
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < n; ++i) blocks.push_back(pool.Take());
        const std::size_t held = pool.HeldBytes();
        EXPECT_GE(held, 10 * kSlab);
        EXPECT_LE(held, 11 * kSlab);
        switch (order) {
            case Order::All:
                for (void* p : blocks) pool.Give(p);
                break;
            case Order::Reversed:
                for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) pool.Give(*it);
                break;
            case Order::Interleaved:
                for (std::size_t i = 0; i < n; i += 2) pool.Give(blocks[i]);
                // Half the shapes of every slab are still there: nothing can go yet.
                EXPECT_EQ(pool.HeldBytes(), held);
                for (std::size_t i = 1; i < n; i += 2) pool.Give(blocks[i]);
                break;
            case Order::OnePerSlabStays: {
                std::vector<void*> stay;
                for (void* p : blocks) {
                    const auto slab = reinterpret_cast<std::uintptr_t>(p) / kSlab;
                    if (stay.empty() || reinterpret_cast<std::uintptr_t>(stay.back()) / kSlab != slab)
                        stay.push_back(p);
                    else
                        pool.Give(p);
                }
                EXPECT_EQ(pool.HeldBytes(), held);
                // The room left in the held slabs serves new shapes before any new slab.
                std::vector<void*> again;
                for (std::size_t i = 0; i < n - stay.size(); ++i) again.push_back(pool.Take());
                EXPECT_EQ(pool.HeldBytes(), held);
                for (void* p : again) pool.Give(p);
                for (void* p : stay) pool.Give(p);
                break;
            }
        }
        // Only the slab kept in hand is left.
        EXPECT_EQ(pool.HeldBytes(), kSlab);
        // And it serves the next shape without asking the system again.
        void* p = pool.Take();
        EXPECT_EQ(pool.HeldBytes(), kSlab);
        pool.Give(p);
    }
}

TEST(ShapePool, RoomReadiedForABurstIsUsedAndWhatIsLeftGoesBack) {
    struct Burst {
        std::size_t readied, made;  // in slabs' worth of blocks
    };
    // What the process holds is measured, not the pool's own count: room readied and left
    // mapped would not show in the count. The first burst, unmeasured, brings what stays
    // after it whatever the pool does (the list of blocks, the stacks the C library keeps for
    // the next helper threads).
    const Burst bursts[] = {{40, 40}, {40, 40}, {40, 13}, {40, 0}, {4, 4}, {120, 1}};
    // A thread's first allocation may make the C library reserve a heap of its own (64 MiB of
    // address space), which is not the pool's and stays: on a busy machine a helper thread
    // that got no work in the first burst makes its first allocation in a measured one. One
    // heap for every thread keeps the measure to what the pool maps. (The sanitizers' own
    // allocators keep no such heaps and refuse the setting.)
    (void)mallopt(M_ARENA_MAX, 1);
    const std::size_t perSlab = (kSlab - 128) / 120;
    std::vector<Block> blocks;
    blocks.reserve(40 * perSlab);
    // Slack for what else the process maps or touches meanwhile (the test's own small
    // allocations), well under the slabs a fault would leave.
    constexpr long long kSlack = 4 << 20;
    for (std::size_t n = 0; n < std::size(bursts); ++n) {
        const Burst burst = bursts[n];
        SCOPED_TRACE(testing::Message() << burst.readied << " " << burst.made);
        blocks.clear();
        // Resident memory as the pool's own: a sanitizer's shadow of the pages the pool
        // touched stays resident after they go back, and is not the pool's.
        DrainSanitizerQuarantine();
        const long long mapped = nvs::test::MappedBytes(), resident = nvs::test::ChargedResidentBytes();
        ASSERT_GT(mapped, 0);
        {
            nvs::ShapePool pool(120, 8);
            ASSERT_EQ(pool.BlockBytes(), 120u);
            pool.Reserve(burst.readied * perSlab);
            for (std::size_t i = 0; i < burst.made * perSlab; ++i)
                blocks.push_back({pool.Take(), static_cast<unsigned char>(i * 31 + 1)});
            WriteMarks(blocks, 120);
            pool.GiveBackUnused();
            CheckMarks(blocks, 120);
            // What the burst made is held, and at most a slab more.
            const long long made = static_cast<long long>((burst.made + 1) * kSlab);
            // The measure sees the pool's pages: what the burst wrote is counted.
            if (n > 0)
                EXPECT_GE(nvs::test::ChargedResidentBytes() - resident,
                          static_cast<long long>(burst.made * perSlab * 120) - kSlack);
            EXPECT_LE(pool.HeldBytes(), static_cast<std::size_t>(made));
            DrainSanitizerQuarantine();
            if (n > 0) {
                EXPECT_LE(nvs::test::MappedBytes() - mapped, made + kSlack);
                EXPECT_LE(nvs::test::ChargedResidentBytes() - resident, made + kSlack);
            }
            for (const Block& b : blocks) pool.Give(b.p);
            EXPECT_LE(pool.HeldBytes(), kSlab);
            DrainSanitizerQuarantine();
            if (n > 0) {
                EXPECT_LE(nvs::test::MappedBytes() - mapped, static_cast<long long>(kSlab) + kSlack);
                EXPECT_LE(nvs::test::ChargedResidentBytes() - resident, static_cast<long long>(kSlab) + kSlack);
            }
        }
    }
}

}  // namespace
