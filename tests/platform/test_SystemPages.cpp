// Pages taken straight from the system start where they were asked to, read as zeros, keep
// what is written and can be given back in parts; faulting a buffer in ahead of its writes
// leaves every byte already there as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/SystemPages.h"

namespace {

unsigned char Pattern(std::size_t j) { return static_cast<unsigned char>((j / 4096) * 131 + j * 7 + 1); }

TEST(SystemPages, TakenPagesAreAlignedZeroedAndGoBackInParts) {
    struct Ask {
        std::size_t bytes, alignment;
        bool faultIn;
    };
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (const Ask ask : {Ask{4096, 4096, false}, Ask{2 * kMiB, 2 * kMiB, true}, Ask{10 * 2 * kMiB, 2 * kMiB, false},
                          Ask{3 * 4096, 64 * 1024, true}}) {
        SCOPED_TRACE(testing::Message() << ask.bytes << " at " << ask.alignment);
        auto* const pages = static_cast<unsigned char*>(nvs::TakeAlignedPages(ask.bytes, ask.alignment, ask.faultIn));
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % ask.alignment, 0u);
        EXPECT_TRUE(std::all_of(pages, pages + ask.bytes, [](unsigned char c) { return c == 0; }));
        for (std::size_t j = 0; j < ask.bytes; ++j) pages[j] = Pattern(j);
        // The first page goes back on its own; the rest keeps its bytes.
        nvs::GivePages(pages, 4096);
        bool intact = true;
        for (std::size_t j = 4096; j < ask.bytes; ++j) intact = intact && pages[j] == Pattern(j);
        EXPECT_TRUE(intact);
        nvs::GivePages(pages + 4096, ask.bytes - 4096);
    }
    // What cannot be taken is refused, not rounded.
    EXPECT_EQ(nvs::TakeAlignedPages(0, 4096, false), nullptr);
    EXPECT_EQ(nvs::TakeAlignedPages(4096 + 1, 4096, false), nullptr);
    EXPECT_EQ(nvs::TakeAlignedPages(4096, 3 * 4096, false), nullptr);
    EXPECT_EQ(nvs::TakeAlignedPages(SIZE_MAX - 4095, 4096, false), nullptr);
}

TEST(SystemPages, PrefaultingKeepsWhatIsThere) {
    // A buffer large enough to be faulted in, with huge pages inside it, already holding
    // data: the faulting must leave every byte as it was, at both unaligned ends too.
    constexpr std::size_t kBytes = (std::size_t{24} << 20) + 12'345;
    std::vector<unsigned char> buffer(kBytes + 64);
    for (std::size_t j = 0; j < buffer.size(); ++j) buffer[j] = Pattern(j);
    nvs::PrefaultForWrite(buffer.data() + 17, kBytes);
    bool intact = true;
    for (std::size_t j = 0; j < buffer.size(); ++j) intact = intact && buffer[j] == Pattern(j);
    EXPECT_TRUE(intact);
}

}  // namespace
