// Giving pages back from inside a heap block that stays allocated: only the whole pages
// inside the range go (they read as zeros and are no longer resident), every byte around
// them keeps its value, and the block can still be freed, so the heap's own records before
// and after its data were left alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ReleasePages.h"

namespace {

// What byte j of a buffer holds: never zero, so a page given back is told by its zeros.
unsigned char Pattern(std::size_t j) { return static_cast<unsigned char>(j % 251 + 1); }

struct Block {
    explicit Block(std::size_t size) : bytes(size), data(new unsigned char[size]) {
        for (std::size_t j = 0; j < bytes; ++j) data[j] = Pattern(j);
    }
    // The first page boundary inside the block.
    unsigned char* Aligned() const {
        const auto page = static_cast<std::uintptr_t>(nvs::PageBytes());
        return data.get() + ((page - reinterpret_cast<std::uintptr_t>(data.get()) % page) % page);
    }
    // Bytes [from, to) of the block are zero, and every other byte is as it was written.
    bool ZeroOnlyIn(std::size_t from, std::size_t to) const {
        for (std::size_t j = 0; j < bytes; ++j)
            if (data[j] != (j >= from && j < to ? 0 : Pattern(j))) return false;
        return true;
    }
    std::size_t bytes;
    std::unique_ptr<unsigned char[]> data;
};

// Reads `block` front to back in steps of `step` bytes, each step's pages given back by
// `giveBack` (ReleasePages or ReleaseConsumedPages) from where the last call ended. After each
// step: less than `grain` bytes read are kept, the pages this step gave back are no longer
// resident (reading the zeros of earlier ones mapped the kernel's page of zeros there, which
// counts as resident), nothing not given back has changed, and `check` holds of what is kept.
// Returns how far the last step gave back.
template <class GiveBack, class Check>
std::size_t ReadGivingBack(Block& block, std::size_t step, std::size_t grain, GiveBack giveBack, Check check) {
    unsigned char* const data = block.data.get();
    const std::size_t first = static_cast<std::size_t>(block.Aligned() - data);
    const void* kept = data;
    std::size_t end = 0;
    for (std::size_t read = step; read < block.bytes; read += step) {
        const void* const from = kept;
        kept = giveBack(kept, data + read);
        end = static_cast<std::size_t>(static_cast<const unsigned char*>(kept) - data);
        EXPECT_LE(end, read);
        EXPECT_LT(read - end, grain);
        check(kept, read);
        EXPECT_EQ(nvs::ResidentPages(from, kept), 0u) << read;
        EXPECT_TRUE(block.ZeroOnlyIn(end > first ? first : 0, end > first ? end : 0)) << read;
        if (::testing::Test::HasFailure()) break;
    }
    return end;
}

TEST(ReleasePages, OnlyWholePagesInsideTheRangeGo) {
    const std::size_t page = nvs::PageBytes();
    ASSERT_GT(page, 16u);
    // Offsets from the second page boundary inside the block: whole pages, and bytes on
    // from there (-1 is the byte before that boundary).
    struct At {
        std::ptrdiff_t pages, bytes;
    };
    struct Case {
        const char* name;
        At begin, end;
        std::size_t firstPage, endPage;  // the pages given back, [firstPage, endPage)
    };
    const Case cases[] = {
        {"empty range", {1, 5}, {1, 5}, 0, 0},
        {"reversed range", {3, 0}, {1, 0}, 0, 0},
        {"within one page", {1, 1}, {2, -1}, 0, 0},
        {"a page less a byte, from a boundary", {1, 0}, {2, -1}, 0, 0},
        {"a page less a byte, up to a boundary", {1, 1}, {2, 0}, 0, 0},
        {"one whole page", {1, 0}, {2, 0}, 1, 2},
        {"across two boundaries, unaligned ends", {1, 1}, {3, 1}, 2, 3},
        {"unaligned begin", {1, 100}, {5, 0}, 2, 5},
        {"unaligned end", {1, 0}, {4, 7}, 1, 4},
        {"a byte either side of a page", {1, -1}, {2, 1}, 1, 2},
        {"many pages", {0, 3}, {9, 9}, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for ten whole pages after that boundary, and bytes either side.
        auto block = std::make_unique<Block>(12 * page);
        unsigned char* const base = block->Aligned() + page;
        const auto at = [&](At a) { return base + a.pages * static_cast<std::ptrdiff_t>(page) + a.bytes; };
        const unsigned char* const begin = at(c.begin);
        const unsigned char* const end = at(c.end);
        const void* const next = nvs::ReleasePages(begin, end);
        const std::size_t offset = static_cast<std::size_t>(base - block->data.get());
        if (c.endPage > c.firstPage) {
            EXPECT_EQ(next, base + c.endPage * page);
            // Not resident, as seen before anything reads them.
            EXPECT_EQ(nvs::ResidentPages(base + c.firstPage * page, base + c.endPage * page), 0u);
            EXPECT_TRUE(block->ZeroOnlyIn(offset + c.firstPage * page, offset + c.endPage * page));
        } else {
            EXPECT_EQ(next, begin);
            EXPECT_TRUE(block->ZeroOnlyIn(0, 0));
        }
        // Freed with the records around its data intact.
        block.reset();
    }
}

TEST(ReleasePages, AWholeBlockKeepsItsEndsAndCanBeFreed) {
    // Blocks from the heap itself and blocks large enough to be mapped on their own: the
    // range is the whole of each block's data, whose ends share pages with the heap's
    // records, and freeing the block afterwards reads them.
    for (const std::size_t size : {std::size_t{5} * nvs::PageBytes() + 40, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        auto block = std::make_unique<Block>(size);
        unsigned char* const data = block->data.get();
        const void* const next = nvs::ReleasePages(data, data + size);
        const std::size_t first = static_cast<std::size_t>(block->Aligned() - data);
        const std::size_t end = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - data);
        EXPECT_GT(end, first);
        EXPECT_LE(end, size);
        EXPECT_LT(size - end, nvs::PageBytes());
        EXPECT_EQ(nvs::ResidentPages(data, data + size), 0u);
        EXPECT_TRUE(block->ZeroOnlyIn(first, end));
        block.reset();
        // The heap still hands out and takes back blocks of that size.
        auto again = std::make_unique<Block>(size);
        EXPECT_TRUE(again->ZeroOnlyIn(0, 0));
    }
}

TEST(ReleasePages, ReadingOnAndGivingBackAsItGoesLeavesNothingReadResident) {
    // A list read front to back in steps that end anywhere in a page, each step's pages
    // given back from where the last call ended: the page a step ends in goes with a later
    // step, and nothing not yet read is touched.
    const std::size_t page = nvs::PageBytes();
    for (const std::size_t size : {std::size_t{16} * page + 24, (std::size_t{1} << 20) + 24}) {
        SCOPED_TRACE(size);
        Block block(size);
        ReadGivingBack(block, 24 * 1000, page, nvs::ReleasePages, [](const void*, std::size_t) {});
    }
}

TEST(ReleasePages, AConsumedBufferGoesUpToTheLastHugePageBoundary) {
    // Offsets from a huge page boundary inside a block of some huge pages: up to it, and
    // to the last one inside the range, the whole small pages go; beyond it nothing does
    // until the range reaches the next boundary.
    const std::size_t page = nvs::PageBytes();
    constexpr std::ptrdiff_t kHuge = std::ptrdiff_t{2} << 20;
    struct Case {
        const char* name;
        std::ptrdiff_t begin, end;        // from the boundary
        std::ptrdiff_t dropFrom, dropTo;  // the bytes given back, empty when none
    };
    const std::ptrdiff_t p = static_cast<std::ptrdiff_t>(page);
    const Case cases[] = {
        {"within one huge page", 100, kHuge - 100, 0, 0},
        {"up to just short of a boundary", -5 * p - 3, -1, 0, 0},
        {"across a boundary, unaligned begin", -5 * p - 3, 7, -5 * p, 0},
        {"from a boundary to just short of the next", 0, kHuge - 1, 0, 0},
        {"from a boundary across the next", 0, kHuge + 5 * p + 9, 0, kHuge},
        {"across two boundaries", 3, 2 * kHuge + 11, p, 2 * kHuge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four huge pages and a page either side of the first boundary inside.
        auto block = std::make_unique<Block>(static_cast<std::size_t>(5 * kHuge));
        unsigned char* const data = block->data.get();
        const std::ptrdiff_t boundary =
            (kHuge - static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(data) % kHuge)) % kHuge + kHuge;
        unsigned char* const base = data + boundary;
        const void* const next = nvs::ReleaseConsumedPages(base + c.begin, base + c.end);
        if (c.dropTo > c.dropFrom) {
            EXPECT_EQ(next, base + c.dropTo);
            EXPECT_EQ(nvs::ResidentPages(base + c.dropFrom, base + c.dropTo), 0u);
            EXPECT_TRUE(block->ZeroOnlyIn(static_cast<std::size_t>(boundary + c.dropFrom),
                                          static_cast<std::size_t>(boundary + c.dropTo)));
        } else {
            EXPECT_EQ(next, base + c.begin);
            EXPECT_TRUE(block->ZeroOnlyIn(0, 0));
        }
        block.reset();
    }
}

TEST(ReleasePages, AConsumedBufferGivenBackAsItIsReadLeavesAtMostAHugePage) {
    // Read front to back in steps that end anywhere, given back from where the last call
    // ended: what was read goes a huge page at a time, and nothing not yet read is touched.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const std::size_t size = 3 * kHuge + 24 * 777;
    Block block(size);
    const unsigned char* const data = block.data.get();
    const std::size_t gone =
        ReadGivingBack(block, 24 * 16384, kHuge, nvs::ReleaseConsumedPages, [data](const void* kept, std::size_t read) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(kept) % kHuge == 0, kept != data) << read;
        });
    EXPECT_GT(gone, 2 * kHuge);
}

TEST(ReleasePages, ResidentPagesCountsWholePagesOnly) {
    const std::size_t page = nvs::PageBytes();
    const Block block(8 * page);
    unsigned char* const base = block.Aligned();
    // Written just now, so every page of the block is resident.
    EXPECT_EQ(nvs::ResidentPages(base, base + 4 * page), 4u);
    EXPECT_EQ(nvs::ResidentPages(base + 1, base + 4 * page), 3u);
    EXPECT_EQ(nvs::ResidentPages(base + 1, base + 2 * page - 1), 0u);
    EXPECT_EQ(nvs::ResidentPages(base + page, base + page), 0u);
    EXPECT_EQ(nvs::ResidentPages(base + 2 * page, base + page), 0u);
}

}  // namespace
