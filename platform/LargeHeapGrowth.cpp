#include "platform/LargeHeapGrowth.h"

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace nvs {

namespace {

#if defined(__GLIBC__) && defined(__linux__)
// glibc's default top pad, put back afterwards.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr std::size_t kHuge = std::size_t{2} << 20;
// Below this the faults cost too little to bother.
constexpr std::size_t kWorthFrom = std::size_t{64} << 20;
// The largest block glibc will still take from the heap rather than map on its own.
constexpr std::size_t kMaxHeapBlock = std::size_t{32} << 20;

// Faulted in per step of a helper: small enough that the helpers stay just ahead of the
// allocating thread and stop soon when told, large enough to cost few system calls.
constexpr std::size_t kPrefaultStep = 4 * kHuge;
// Helpers besides the allocating thread; the machine is shared with the rest of the program.
constexpr unsigned kPrefaultHelpers = 3;

// The top of the heap, the free room glibc keeps at its end, as [from, to); empty when none.
void HeapTop(std::uintptr_t& from, std::uintptr_t& to) {
    const struct mallinfo2 info = mallinfo2();
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    from = to = 0;
    if (info.keepcost == 0 || end < info.keepcost) return;
    from = end - info.keepcost;
    to = end;
}

void AdviseHugeTop() {
    // Ask for huge pages over the whole 2 MB pages inside the top.
    std::uintptr_t top = 0, end = 0;
    HeapTop(top, end);
    const std::uintptr_t from = (top + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = end & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
#endif

}  // namespace

#if defined(__GLIBC__) && defined(__linux__)
struct LargeHeapGrowth::Prefault {
    std::uintptr_t from = 0, to = 0;
    std::size_t steps = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> helpers;
    // Paced: a step is faulted in only once it ends at or below limit, which moves on as
    // the caller gives back what it held.
    bool paced = false;
    std::uintptr_t burstEnd = 0, held = 0, limit = 0;
    std::mutex mutex;
    std::condition_variable moved;

    // Whether the step at `at` may be faulted in now; waits while the caller still holds
    // too much. False when the helping ends meanwhile.
    bool MayFault(std::uintptr_t at) {
        if (!paced) return true;
        const std::uintptr_t end = std::min<std::uintptr_t>(at + kPrefaultStep, to);
        std::unique_lock<std::mutex> lock(mutex);
        moved.wait(lock, [&] { return stop.load(std::memory_order_relaxed) || end <= limit; });
        return !stop.load(std::memory_order_relaxed);
    }

    void Run() {
        // Named, so a profile tells its time from the import's own.
        pthread_setname_np(pthread_self(), "heap-prefault");
        for (std::size_t i; !stop.load(std::memory_order_relaxed) && (i = next++) < steps;) {
            // Populating for write faults the pages in without writing to them; a kernel
            // without it (EINVAL) or short of memory ends the helping, nothing else.
            const std::uintptr_t at = from + i * kPrefaultStep;
            if (!MayFault(at)) return;
            if (madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(kPrefaultStep, to - at),
                        MADV_POPULATE_WRITE) != 0 &&
                errno != EINTR) {
                stop = true;
                return;
            }
        }
    }
};
#else
struct LargeHeapGrowth::Prefault {};
#endif

LargeHeapGrowth::LargeHeapGrowth(std::size_t bytes, std::size_t held) {
#if defined(__GLIBC__) && defined(__linux__)
    if (bytes < kWorthFrom || bytes > (std::size_t{1} << 34)) return;
    // Only the main thread allocates from the heap that sbrk grows; other threads have
    // arenas of their own.
    if (gettid() != getpid()) return;
    active_ = true;
    // The next growth of the heap adds this much beyond what it was asked for.
    mallopt(M_TOP_PAD, static_cast<int>(bytes + kHuge));
    if (mallinfo2().keepcost < bytes) {
        // Blocks taken from the top until the heap grows (the last one no longer fits); freed,
        // they go back to the top, which then holds the whole burst. Blocks stay below the size
        // glibc would map on its own.
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMaxHeapBlock));
        const void* const end = sbrk(0);
        const std::size_t most = mallinfo2().keepcost / (kMaxHeapBlock / 2) + 2;
        std::vector<void*> taken;
        for (std::size_t i = 0; i < most && sbrk(0) == end; ++i) {
            void* p = std::malloc(kMaxHeapBlock / 2);
            if (p == nullptr) break;
            taken.push_back(p);
        }
        for (void* p : taken) std::free(p);
    }
    AdviseHugeTop();
    // Fault in the part of the top the burst will take, whole steps of huge pages from the
    // first one that starts inside it.
    std::uintptr_t top = 0, end = 0;
    HeapTop(top, end);
    const std::uintptr_t from = (top + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = std::min<std::uintptr_t>(end, top + bytes) & ~(kHuge - 1);
    const unsigned helpers = std::min(kPrefaultHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1);
    if (to > from + kPrefaultStep && helpers > 0) {
        prefault_ = std::make_unique<Prefault>();
        prefault_->from = from;
        prefault_->to = to;
        prefault_->steps = (to - from + kPrefaultStep - 1) / kPrefaultStep;
        // The burst is taken from the top's start on; all of it but what the caller holds
        // may be faulted in at once.
        prefault_->paced = held > 0;
        prefault_->burstEnd = top + bytes;
        prefault_->held = std::min(held, bytes);
        prefault_->limit = prefault_->burstEnd - prefault_->held;
        try {
            for (unsigned i = 0; i < helpers; ++i) prefault_->helpers.emplace_back([p = prefault_.get()] { p->Run(); });
        } catch (const std::system_error&) {
            // Fewer helpers, or none: the caller faults in the rest as it touches it.
        }
    }
#else
    (void)bytes;
    (void)held;
#endif
}

void LargeHeapGrowth::GaveBack(std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__)
    if (!prefault_ || !prefault_->paced) return;
    {
        const std::lock_guard<std::mutex> lock(prefault_->mutex);
        const std::uintptr_t given = std::min<std::uintptr_t>(bytes, prefault_->held);
        prefault_->limit = std::max(prefault_->limit, prefault_->burstEnd - prefault_->held + given);
    }
    prefault_->moved.notify_all();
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

void PrefaultForWrite(void* data, std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__)
    constexpr std::size_t kWorthPrefaulting = 256 * 1024;
    if (bytes < kWorthPrefaulting) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Whole huge pages inside the buffer are its own: huge pages there, because on a
    // virtual machine even a page the kernel has faulted in costs the first write to it
    // a trip out of the guest, once per small page.
    const std::uintptr_t hugeFrom = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t hugeTo = (begin + bytes) & ~(kHuge - 1);
    if (hugeTo > hugeFrom) madvise(reinterpret_cast<void*>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);
    const std::uintptr_t from = begin & ~(page - 1);
    const std::uintptr_t to = (begin + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

LargeHeapGrowth::~LargeHeapGrowth() {
#if defined(__GLIBC__) && defined(__linux__)
    if (prefault_) {
        {
            // Under the lock, so a helper waiting for the caller to give back sees it.
            const std::lock_guard<std::mutex> lock(prefault_->mutex);
            prefault_->stop = true;
        }
        prefault_->moved.notify_all();
        for (std::thread& t : prefault_->helpers) t.join();
    }
    if (!active_) return;
    // Any setting ends glibc's sliding mmap threshold, which otherwise rises to 32 MB after
    // the first large block is freed (so big vectors and strings come from the heap and are
    // not mapped and faulted afresh each time). Leave the heap where that sliding would have
    // put it; a fixed small threshold made every later import slower.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMaxHeapBlock));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kMaxHeapBlock));
    mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}

}  // namespace nvs
