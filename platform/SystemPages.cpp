#include "platform/SystemPages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Linux 5.14 on; older headers lack the name.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace nvs {

namespace {

constexpr std::size_t kHuge = std::size_t{2} << 20;
// Below this the faults cost too little to bother with huge pages.
constexpr std::size_t kWorthHugePages = std::size_t{64} << 20;

std::uintptr_t PageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }

void AdviseHuge(void* from, std::size_t bytes) { madvise(from, bytes, MADV_HUGEPAGE); }

// A kernel without it (EINVAL) faults page by page as the memory is touched.
void FaultIn(void* from, std::size_t bytes) { madvise(from, bytes, MADV_POPULATE_WRITE); }

}  // namespace

void* TakeAlignedPages(std::size_t bytes, std::size_t alignment, bool faultIn) {
    const std::uintptr_t page = PageSize();
    if (bytes == 0 || bytes % page != 0 || alignment < page || (alignment & (alignment - 1)) != 0) return nullptr;
    if (bytes > SIZE_MAX - alignment) return nullptr;
    // Mapped with room to spare, and the spare cut off on both sides so what is left starts
    // on a multiple of the alignment.
    const std::size_t span = bytes + alignment - page;
    void* const mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + alignment - 1) & ~(alignment - 1);
    if (aligned > begin) munmap(mapped, aligned - begin);
    const std::uintptr_t tail = begin + span - (aligned + bytes);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* const pages = reinterpret_cast<void*>(aligned);
    if (bytes >= kHuge) AdviseHuge(pages, bytes);
    if (faultIn) FaultIn(pages, bytes);
    return pages;
}

void GivePages(void* pages, std::size_t bytes) noexcept {
    if (pages && bytes > 0) munmap(pages, bytes);
}

void PreferHugePages(void* data, std::size_t bytes) {
    if (bytes < kWorthHugePages) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (begin + bytes) & ~(kHuge - 1);
    if (to > from) AdviseHuge(reinterpret_cast<void*>(from), to - from);
}

void PrefaultForWrite(void* data, std::size_t bytes) {
    constexpr std::size_t kWorthPrefaulting = 256 * 1024;
    if (bytes < kWorthPrefaulting) return;
    const std::uintptr_t page = PageSize();
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Whole huge pages inside the buffer are its own: huge pages there, because on a
    // virtual machine even a page the kernel has faulted in costs the first write to it
    // a trip out of the guest, once per small page.
    const std::uintptr_t hugeFrom = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t hugeTo = (begin + bytes) & ~(kHuge - 1);
    if (hugeTo > hugeFrom) AdviseHuge(reinterpret_cast<void*>(hugeFrom), hugeTo - hugeFrom);
    const std::uintptr_t from = begin & ~(page - 1);
    const std::uintptr_t to = (begin + bytes + page - 1) & ~(page - 1);
    FaultIn(reinterpret_cast<void*>(from), to - from);
}

void GiveFreeHeapBack() noexcept {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace nvs
