#pragma once
// Gives memory back to the kernel from inside a buffer that is still in use: a list of a
// million soundings is read once, front to back, while the map is built from it, and the
// part already on the map need not stay resident beside the map. Only whole pages strictly
// inside the range go, so the bytes around it (the heap's own records of the block, just
// before and after the block's data, and whatever shares the end pages) are never touched.
#include <cstddef>

namespace nvs {

// The size of a page of memory.
std::size_t PageBytes();

// Tells the kernel it may take back the whole pages inside [begin, end) of a buffer that
// stays allocated, whose bytes there will never be read again: they read as zeros
// afterwards, and a page written again is handed out afresh. begin is rounded up and end
// down to a page. Returns where the pages given back end, or begin when none were (range
// shorter than a page, empty or reversed, or the kernel refused): the next call for the
// same buffer starts there, so a page left half-read now is given back once it is read.
// Does nothing where the kernel cannot be told.
const void* ReleasePages(const void* begin, const void* end);

// The same for a buffer given back front to back in small steps as it is read (the point
// list of an import): gives back only up to the last huge page (2 MB) boundary inside the
// range, and nothing when the range reaches none, so each huge page the kernel backs the
// buffer with goes whole. Given back in parts, every huge page would first be split into
// small ones, which took a tenth of the time of a million-point import. Returns where the
// next call starts, as ReleasePages does.
const void* ReleaseConsumedPages(const void* begin, const void* end);

// How many of the whole pages inside [begin, end) are resident now; where the kernel cannot
// tell, every one of them counts as resident. A page given back and read since counts too:
// the kernel maps its one page of zeros there.
std::size_t ResidentPages(const void* begin, const void* end);

}  // namespace nvs
