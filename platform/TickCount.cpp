/*
 * Reads steady_clock and cuts its time since the epoch to whole milliseconds.
 */
#include "platform/TickCount.h"

#include <chrono>

namespace nvs {

uint64_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace nvs
