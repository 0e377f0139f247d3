#pragma once
// Memory taken from the system in whole pages, without the C heap in between, and the
// advice that makes large buffers cheap to fill. On a virtual machine every page fault, and
// even the first write to each small page, costs a trip out of the guest; a buffer of
// hundreds of megabytes written page by page spends more time there than in its own work.
#include <cstddef>

namespace nvs {

// `bytes` (whole pages) of zeroed memory at an address that is a multiple of `alignment` (a
// power of two, at least a page), on huge pages where the kernel has them, and faulted in
// when `faultIn` (otherwise each page is faulted in when first touched, or by
// PrefaultForWrite); nullptr when the system refuses. Given back with GivePages, in one
// piece or in parts, never with free or delete.
void* TakeAlignedPages(std::size_t bytes, std::size_t alignment, bool faultIn);
void GivePages(void* pages, std::size_t bytes) noexcept;

// Asks for huge pages over the whole 2 MB pages of a large buffer not yet written (a
// string reserved for hundreds of megabytes of text).
void PreferHugePages(void* data, std::size_t bytes);

// Faults in the pages of a buffer that is about to be written (reserved, not yet written)
// with one call into the kernel instead of one page fault per 4 KB page, and asks for huge
// pages over the whole 2 MB pages inside it. The contents do not change (the pages that the
// buffer shares with its neighbours are faulted in too, and are left as they are), so it is
// safe while other threads use those neighbours. Does nothing for small buffers, or when
// the kernel cannot do it.
void PrefaultForWrite(void* data, std::size_t bytes);

// Gives the pages the C heap holds free back to the system. After a large piece of work freed
// its buffers, the heap would otherwise keep them resident for the rest of the run.
void GiveFreeHeapBack() noexcept;

}  // namespace nvs
