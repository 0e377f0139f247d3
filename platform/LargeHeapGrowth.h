#pragma once
// Readies the C heap for a burst of roughly `bytes` of small allocations (a map import of
// millions of shapes). The heap grows by that much in one step and the new room asks the
// kernel for huge pages, so touching it costs a few hundred page faults instead of a few
// hundred thousand; on a loaded virtual machine each fault was the largest part of an import.
// Even so, the kernel clears every new page in the thread that first touches it, and for
// hundreds of megabytes that clearing was half of an import. So a few helper threads fault
// the new room in, lowest addresses first (where the heap hands out blocks first), while the
// caller goes on allocating: the caller then mostly finds its pages ready. Faulting in does
// not write to the memory (the kernel's populate-for-write), so it is safe beside the
// caller's allocations. The helpers stop and are joined when the object goes.
// Afterwards the heap keeps the large-block settings glibc would have slid to on its own.
// Only the main thread's heap is readied (other threads return at once); nothing happens
// where the C library is not glibc, nor for small bursts. At most the room readied is
// committed, and only while nobody frees it back.
#include <cstddef>
#include <memory>

namespace nvs {

class LargeHeapGrowth {
public:
    // held, when not 0: memory the caller holds as the burst starts and gives back as it
    // goes on (the list a map is made from). The helpers leave that much of the end of the
    // burst alone until the caller says it has given it back (GaveBack): the burst faulted in
    // early beside all of it would make the process larger than it ends up. 0 lets the
    // helpers fault the whole burst in as fast as they can.
    explicit LargeHeapGrowth(std::size_t bytes, std::size_t held = 0);
    ~LargeHeapGrowth();
    // How much of what it held the caller has given back so far.
    void GaveBack(std::size_t bytes);
    LargeHeapGrowth(const LargeHeapGrowth&) = delete;
    LargeHeapGrowth& operator=(const LargeHeapGrowth&) = delete;

private:
    struct Prefault;
    bool active_ = false;
    std::unique_ptr<Prefault> prefault_;
};

// Asks for huge pages over the whole 2 MB pages of a large buffer not yet written (a
// string reserved for hundreds of megabytes of text), for the same reason.
void PreferHugePages(void* data, std::size_t bytes);

// Faults in the pages of a buffer that is about to be written (reserved, not yet written)
// with one call into the kernel instead of one page fault per 4 KB page, and asks for huge
// pages over the whole 2 MB pages inside it; on a virtual machine each fault, and even the
// first write to each small page, costs a trip out of the guest. The contents do not change
// (the pages that the buffer shares with its neighbours are faulted in too, and are left as
// they are), so it is safe while other threads use those neighbours. Does nothing for small
// buffers, where the C library is not glibc, or when the kernel cannot do it.
void PrefaultForWrite(void* data, std::size_t bytes);

}  // namespace nvs
