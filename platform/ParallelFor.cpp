/*
 * Hands out item indices from one shared atomic counter, so a thread that finishes early simply
 * takes the next item.
 */
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace nvs {

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work, unsigned maxThreads) {
    if (count == 0) return;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (maxThreads > 0) cores = std::min(cores, maxThreads);
    // Three items on eight cores give 3: two started threads and the caller.
    const std::size_t threads = std::min<std::size_t>(count, cores);
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t i; (i = next++) < count;) work(i);
    };
    std::vector<std::thread> pool;
    try {
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(drain);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones started and this one share the rest.
    }
    drain();
    // The threads use this call's locals by reference, so they must end before it returns.
    for (std::thread& t : pool) t.join();
}

}  // namespace nvs
