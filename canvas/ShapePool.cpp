#include "canvas/ShapePool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/SystemPages.h"

namespace nvs {

// At the start of every slab; a block's slab is found from the block's address, since
// slabs start on multiples of their size.
struct ShapePool::Slab {
    void* free = nullptr;  // blocks given back, each holding the next
    char* next = nullptr;  // blocks never handed out yet start here
    char* end = nullptr;
    std::size_t live = 0;
    Slab* prev = nullptr;  // in the list of slabs with room
    Slab* after = nullptr;
    bool listed = false;

    bool HasRoom(std::size_t block) const { return free != nullptr || static_cast<std::size_t>(end - next) >= block; }
};

// Slabs readied for a burst are faulted in by a few helper threads, lowest first (the order
// the burst takes them in), a little ahead of the burst: the kernel clears each new page, and
// for a million shapes that clearing, done in the burst's own thread, was a fifth of an
// import. Faulted in much further ahead, the burst's memory would all be there while the
// list it is made from still is, and the process would be larger than it ends up. Faulting
// in does not write to the memory, so it is safe beside the burst's own writes; the helpers
// touch nothing but the kernel's page tables.
struct ShapePool::Readying {
    // How far the helpers may run ahead of the slab the burst is on.
    static constexpr std::size_t kAhead = 12;
    char* from = nullptr;
    std::size_t slabs = 0;
    std::size_t taken = 0;  // handed to the pool, lowest first; the rest is not started yet
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable moved;
    bool stop = false;
    std::size_t reached = 0;  // `taken`, as the helpers see it
    std::vector<std::thread> helpers;

    void Run() {
        // Named, so a profile tells its time from the burst's own.
        pthread_setname_np(pthread_self(), "shape-prefault");
        for (std::size_t i; (i = next++) < slabs;) {
            {
                std::unique_lock<std::mutex> hold(mutex);
                moved.wait(hold, [&] { return stop || i < reached + kAhead; });
                if (stop) return;
            }
            PrefaultForWrite(from + i * kSlabBytes, kSlabBytes);
        }
    }
    // The burst has come to another slab.
    void Took() {
        ++taken;
        {
            std::lock_guard<std::mutex> hold(mutex);
            reached = taken;
        }
        moved.notify_all();
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            stop = true;
        }
        moved.notify_all();
        for (std::thread& t : helpers)
            if (t.joinable()) t.join();
    }
    ~Readying() { Stop(); }
};

ShapePool::ShapePool(std::size_t objectBytes, std::size_t alignment) {
    const std::size_t a = std::max(alignment, alignof(void*));
    block_ = (std::max(objectBytes, sizeof(void*)) + a - 1) / a * a;
    const std::size_t header = std::max(a, alignof(Slab));
    first_ = (sizeof(Slab) + header - 1) / header * header;
}

ShapePool::~ShapePool() {
    // Only what no shape lives in can go: the readied room and the slab in hand.
    GiveBackUnused();
    if (spare_) GivePages(spare_, kSlabBytes);
}

void ShapePool::LinkWithRoom(Slab* s) noexcept {
    s->listed = true;
    s->prev = nullptr;
    s->after = withRoom_;
    if (withRoom_) withRoom_->prev = s;
    withRoom_ = s;
}

void ShapePool::UnlinkWithRoom(Slab* s) noexcept {
    if (s->prev)
        s->prev->after = s->after;
    else
        withRoom_ = s->after;
    if (s->after) s->after->prev = s->prev;
    s->prev = s->after = nullptr;
    s->listed = false;
}

ShapePool::Slab* ShapePool::StartSlab(void* pages) noexcept {
    Slab* const s = new (pages) Slab;
    s->next = static_cast<char*>(pages) + first_;
    s->end = static_cast<char*>(pages) + kSlabBytes;
    return s;
}

ShapePool::Slab* ShapePool::NewSlab() {
    void* pages = nullptr;
    if (spare_) {
        pages = spare_;
        spare_ = nullptr;
    } else if (readying_ && readying_->taken < readying_->slabs) {
        pages = readying_->from + readying_->taken * kSlabBytes;
        readying_->Took();
    } else {
        // One call faults the slab's pages in, instead of one fault per few dozen shapes.
        pages = TakeAlignedPages(kSlabBytes, kSlabBytes, true);
        if (!pages) throw std::bad_alloc();
        ++slabs_;
    }
    return StartSlab(pages);
}

void ShapePool::Release(Slab* s) noexcept {
    // An empty slab goes back to the system, or is kept in hand when none is.
    if (s->listed) UnlinkWithRoom(s);
    s->~Slab();
    if (!spare_) {
        spare_ = s;
        return;
    }
    GivePages(s, kSlabBytes);
    --slabs_;
}

void* ShapePool::Take() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!withRoom_) LinkWithRoom(NewSlab());
    Slab* const s = withRoom_;
    void* p;
    if (s->free) {
        p = s->free;
        s->free = *static_cast<void**>(p);
    } else {
        p = s->next;
        s->next += block_;
    }
    ++s->live;
    if (!s->HasRoom(block_)) UnlinkWithRoom(s);
    return p;
}

void ShapePool::Give(void* p) noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    Slab* const s = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(kSlabBytes - 1));
    *static_cast<void**>(p) = s->free;
    s->free = p;
    if (--s->live > 0) {
        if (!s->listed) LinkWithRoom(s);
        return;
    }
    Release(s);
}

void ShapePool::Reserve(std::size_t blocks) {
    const std::size_t perSlab = (kSlabBytes - first_) / block_;
    const std::size_t wanted = (blocks + perSlab - 1) / perSlab;
    // Small bursts fault their pages in as they go, at no cost worth a thread.
    constexpr std::size_t kWorthReadying = 16;
    if (wanted < kWorthReadying) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (readying_) return;
    // One mapping for the whole burst, cut into slabs that each go back on their own.
    auto* const from = static_cast<char*>(TakeAlignedPages(wanted * kSlabBytes, kSlabBytes, false));
    // Refused: the burst takes its slabs one by one as it goes.
    if (!from) return;
    // A slab is started (its header written) only when the burst comes to it, lowest first,
    // so the helpers stay ahead of the burst.
    slabs_ += wanted;
    readying_ = std::make_unique<Readying>();
    readying_->from = from;
    readying_->slabs = wanted;
    // Helpers besides the burst's own thread; the machine is shared with the rest of the
    // program.
    constexpr unsigned kHelpers = 3;
    const unsigned helpers = std::min(kHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1);
    try {
        for (unsigned i = 0; i < helpers; ++i) readying_->helpers.emplace_back([r = readying_.get()] { r->Run(); });
    } catch (const std::system_error&) {
        // Fewer helpers, or none: the burst faults in the rest as it touches it.
    }
}

void ShapePool::GiveBackUnused() {
    std::lock_guard<std::mutex> hold(lock_);
    if (readying_) {
        // The helpers are stopped before the slabs they may still be faulting in go back.
        std::unique_ptr<Readying> done = std::move(readying_);
        done->Stop();
        const std::size_t unused = done->slabs - done->taken;
        GivePages(done->from + done->taken * kSlabBytes, unused * kSlabBytes);
        slabs_ -= unused;
    }
    for (Slab* s = withRoom_; s;) {
        Slab* const after = s->after;
        if (s->live == 0) Release(s);
        s = after;
    }
}

std::size_t ShapePool::HeldBytes() {
    std::lock_guard<std::mutex> hold(lock_);
    return slabs_ * kSlabBytes;
}

}  // namespace nvs
