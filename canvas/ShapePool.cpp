#include "canvas/ShapePool.h"

#include <algorithm>

#include "platform/LargeHeapGrowth.h"

namespace nvs {

namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kPerSlab = 4096;

}  // namespace

ShapePool::ShapePool(std::size_t objectBytes, std::size_t alignment) {
    const std::size_t a = std::max(alignment, alignof(void*));
    block_ = (std::max(objectBytes, sizeof(void*)) + a - 1) / a * a;
    // A whole number of pages of about kPerSlab blocks.
    slabBytes_ = (block_ * kPerSlab + kPageBytes - 1) / kPageBytes * kPageBytes;
}

void* ShapePool::Take() {
    std::lock_guard<std::mutex> hold(lock_);
    if (free_) {
        void* p = free_;
        free_ = *static_cast<void**>(p);
        return p;
    }
    if (static_cast<std::size_t>(end_ - next_) < block_) {
        // What is left of the last slab (less than a block) stays unused.
        next_ = static_cast<char*>(::operator new(slabBytes_, std::align_val_t{kPageBytes}));
        end_ = next_ + slabBytes_;
        // One call maps the slab's pages, instead of one page fault per few dozen shapes.
        PrefaultForWrite(next_, slabBytes_);
    }
    void* p = next_;
    next_ += block_;
    return p;
}

void ShapePool::Give(void* p) noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    *static_cast<void**>(p) = free_;
    free_ = p;
}

}  // namespace nvs
