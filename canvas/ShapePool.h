#pragma once
// Shapes that come by the million and live for hours (a track is one line per fix, a
// sounding list a point and a label per sounding) are carved from slabs of their own kind,
// instead of a trip through the general heap per shape: no block header, no rounding beyond
// the shape's own alignment, and a slab's pages are faulted in with one call. The slabs are
// taken from the system itself, not from the C heap, so no import changes how the rest of
// the program allocates; and a slab whose shapes are all gone goes back to the system (a
// deleted layer of a million soundings gives its memory back). One emptied slab is kept in
// hand, so shapes made and deleted one by one at a slab's edge do not map and unmap it each
// time. A class derived from a pooled kind (a larger object) goes to the heap.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

namespace nvs {

class ShapePool {
public:
    explicit ShapePool(std::size_t objectBytes, std::size_t alignment);
    ~ShapePool();
    ShapePool(const ShapePool&) = delete;
    ShapePool& operator=(const ShapePool&) = delete;

    void* Take();
    void Give(void* p) noexcept;
    std::size_t BlockBytes() const { return block_; }
    // What the pool holds from the system now, the slab kept in hand included.
    std::size_t HeldBytes();
    // Readies room for `blocks` more shapes in one go, its pages faulted in ahead on a few
    // threads while the burst goes on: a million-shape import would otherwise clear every
    // new page in its own thread. GiveBackUnused ends the readying and gives back what the
    // burst left unused; one burst is readied at a time.
    void Reserve(std::size_t blocks);
    void GiveBackUnused();

    static constexpr std::size_t kSlabBytes = std::size_t{2} << 20;

private:
    struct Slab;
    struct Readying;
    void LinkWithRoom(Slab* s) noexcept;
    void UnlinkWithRoom(Slab* s) noexcept;
    Slab* NewSlab();
    Slab* StartSlab(void* pages) noexcept;
    void Release(Slab* s) noexcept;

    std::size_t block_;
    std::size_t first_;  // where a slab's first block starts, after its header
    std::mutex lock_;
    Slab* withRoom_ = nullptr;  // slabs that can still hand out a block
    Slab* spare_ = nullptr;     // an emptied slab kept in hand
    std::size_t slabs_ = 0;
    std::unique_ptr<Readying> readying_;  // while a burst's slabs are faulted in ahead
};

// The pool of one kind; never destroyed: shapes owned by static objects may be deleted
// after static destructors ran.
template <class Kind>
ShapePool& PoolOf() {
    static ShapePool* const pool = new ShapePool(sizeof(Kind), alignof(Kind));
    return *pool;
}

// Room readied for a burst of shapes of one kind while it lasts; what the burst did not use
// (an import stopped or refused half-way) goes back when it ends.
template <class Kind>
class ShapeRoom {
public:
    explicit ShapeRoom(std::size_t shapes) { PoolOf<Kind>().Reserve(shapes); }
    ~ShapeRoom() { PoolOf<Kind>().GiveBackUnused(); }
    ShapeRoom(const ShapeRoom&) = delete;
    ShapeRoom& operator=(const ShapeRoom&) = delete;
};

template <class Kind>
void* PooledNew(std::size_t size) {
    if (size != sizeof(Kind)) return ::operator new(size);
    return PoolOf<Kind>().Take();
}

template <class Kind>
void PooledDelete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size != sizeof(Kind)) {
        ::operator delete(p);
        return;
    }
    PoolOf<Kind>().Give(p);
}

}  // namespace nvs
