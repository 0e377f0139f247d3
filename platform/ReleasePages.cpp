#include "platform/ReleasePages.h"

#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace nvs {

namespace {

// The whole pages inside [begin, end) as [from, to); from == to when there are none.
void WholePages(const void* begin, const void* end, std::uintptr_t& from, std::uintptr_t& to) {
    const auto page = static_cast<std::uintptr_t>(PageBytes());
    const auto b = reinterpret_cast<std::uintptr_t>(begin);
    const auto e = reinterpret_cast<std::uintptr_t>(end);
    from = to = 0;
    if (e <= b || b > UINTPTR_MAX - page) return;
    from = (b + page - 1) & ~(page - 1);
    to = e & ~(page - 1);
    if (to <= from) from = to = 0;
}

}  // namespace

std::size_t PageBytes() {
#if defined(__linux__)
    static const std::size_t page = [] {
        const long bytes = sysconf(_SC_PAGESIZE);
        return bytes > 0 ? static_cast<std::size_t>(bytes) : std::size_t{4096};
    }();
    return page;
#else
    return 4096;
#endif
}

const void* ReleasePages(const void* begin, const void* end) {
    std::uintptr_t from = 0, to = 0;
    WholePages(begin, end, from, to);
    if (from == to) return begin;
#if defined(__linux__)
    // Dropped, not just marked free to reclaim later (MADV_FREE): the pages leave the
    // process's resident size at once, which is what a peak of it is measured by.
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0) return begin;
    return reinterpret_cast<const void*>(to);
#else
    return begin;
#endif
}

const void* ReleaseConsumedPages(const void* begin, const void* end) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto to = reinterpret_cast<std::uintptr_t>(end) & ~(kHuge - 1);
    if (to <= reinterpret_cast<std::uintptr_t>(begin)) return begin;
    return ReleasePages(begin, reinterpret_cast<const void*>(to));
}

std::size_t ResidentPages(const void* begin, const void* end) {
    std::uintptr_t from = 0, to = 0;
    WholePages(begin, end, from, to);
    const std::size_t pages = (to - from) / PageBytes();
    if (pages == 0) return 0;
#if defined(__linux__)
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0) return pages;
    std::size_t count = 0;
    for (const unsigned char r : resident) count += r & 1;
    return count;
#else
    return pages;
#endif
}

}  // namespace nvs
