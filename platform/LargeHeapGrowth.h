#pragma once
// Readies the C heap for a burst of roughly `bytes` of small allocations (a map import of
// millions of shapes). The heap grows by that much in one step and the new room asks the
// kernel for huge pages, so touching it costs a few hundred page faults instead of a few
// hundred thousand; on a loaded virtual machine each fault was the largest part of an import.
// Afterwards the heap keeps the large-block settings glibc would have slid to on its own.
// Only the main thread's heap is readied (other threads return at once); nothing happens
// where the C library is not glibc, nor for small bursts. No memory is committed here: only
// what is touched later is.
#include <cstddef>

namespace nvs {

class LargeHeapGrowth {
public:
    explicit LargeHeapGrowth(std::size_t bytes);
    ~LargeHeapGrowth();
    LargeHeapGrowth(const LargeHeapGrowth&) = delete;
    LargeHeapGrowth& operator=(const LargeHeapGrowth&) = delete;

private:
    bool active_ = false;
};

// Asks for huge pages over the whole 2 MB pages of a large buffer not yet written (a
// string reserved for hundreds of megabytes of text), for the same reason.
void PreferHugePages(void* data, std::size_t bytes);

}  // namespace nvs
