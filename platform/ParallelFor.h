#pragma once
// Runs a numbered batch of independent items on several threads, the calling thread among
// them. Used where a day's worth of data (a million shapes, hundreds of megabytes of text) is
// formatted, converted or compressed in pieces whose results are then joined in order.
#include <cstddef>
#include <functional>

namespace nvs {

// Calls work(i) once for every i in [0, count), on at most maxThreads threads (0: as many as
// the machine has cores), in no particular order; returns when every item is done. When a
// thread cannot be started, the threads there are do the rest. work must not throw.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work, unsigned maxThreads = 0);

}  // namespace nvs
