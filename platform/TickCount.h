#pragma once
// Milliseconds on a monotonic clock, for intervals and time-outs. Never jumps with the
// wall clock; only differences mean anything. Wall-clock time is for what is shown or written.
#include <cstdint>

namespace nvs {

uint64_t TickCount();

}  // namespace nvs
