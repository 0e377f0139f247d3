#include "platform/LargeHeapGrowth.h"

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace nvs {

namespace {

#if defined(__GLIBC__) && defined(__linux__)
// glibc's defaults, put back afterwards.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kDefaultMmapThreshold = 128 * 1024;
constexpr std::size_t kHuge = std::size_t{2} << 20;
// Below this the faults cost too little to bother.
constexpr std::size_t kWorthFrom = std::size_t{64} << 20;
// The largest block glibc will still take from the heap rather than map on its own.
constexpr std::size_t kMaxHeapBlock = std::size_t{32} << 20;

void AdviseHugeTop() {
    // The top of the heap, free room glibc keeps at its end: ask for huge pages over the
    // whole 2 MB pages inside it.
    const struct mallinfo2 info = mallinfo2();
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (info.keepcost == 0 || end < info.keepcost) return;
    const std::uintptr_t from = (end - info.keepcost + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = end & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
#endif

}  // namespace

LargeHeapGrowth::LargeHeapGrowth(std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__)
    if (bytes < kWorthFrom || bytes > (std::size_t{1} << 34)) return;
    active_ = true;
    // The next growth of the heap adds this much beyond what it was asked for.
    mallopt(M_TOP_PAD, static_cast<int>(bytes + kHuge));
    const struct mallinfo2 info = mallinfo2();
    if (info.keepcost < bytes) {
        // A block larger than the free top makes the heap grow now; freed, it goes back to
        // the top, which then holds the whole burst.
        const std::size_t ask = info.keepcost + 4096;
        if (ask < kMaxHeapBlock) {
            mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMaxHeapBlock));
            void* p = std::malloc(ask);
            // Kept from being optimised away with its free.
            asm volatile("" : : "r"(p) : "memory");
            std::free(p);
        }
    }
    AdviseHugeTop();
#else
    (void)bytes;
#endif
}

void PreferHugePages(void* data, std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__)
    if (bytes < kWorthFrom) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (begin + bytes) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

LargeHeapGrowth::~LargeHeapGrowth() {
#if defined(__GLIBC__) && defined(__linux__)
    if (!active_) return;
    mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
    mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}

}  // namespace nvs
