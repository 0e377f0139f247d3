#pragma once
// Shapes that come by the million and live for hours (a track is one line per fix, a
// sounding list a point and a label per sounding) are carved from large slabs, each kind
// from slabs of its own, instead of a trip through the general heap per shape: no block
// header and no rounding beyond the shape's own alignment, and a slab's pages are mapped
// with one call. A deleted shape's block serves the next shape of its kind; slabs are never
// handed back. A class derived from a pooled kind (a larger object) goes to the heap.
#include <cstddef>
#include <mutex>
#include <new>

namespace nvs {

class ShapePool {
public:
    explicit ShapePool(std::size_t objectBytes, std::size_t alignment);
    ShapePool(const ShapePool&) = delete;
    ShapePool& operator=(const ShapePool&) = delete;

    void* Take();
    void Give(void* p) noexcept;
    std::size_t BlockBytes() const { return block_; }

private:
    std::size_t block_;
    std::size_t slabBytes_;
    std::mutex lock_;
    void* free_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// The pool of one kind; never destroyed: shapes owned by static objects may be deleted
// after static destructors ran.
template <class Kind>
ShapePool& PoolOf() {
    static ShapePool* const pool = new ShapePool(sizeof(Kind), alignof(Kind));
    return *pool;
}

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
