/*
 * Settles arrival moments from the last datagram back to the first, so one without a stamp can be
 * bounded by the earliest moment already settled behind it.
 */
#include "platform/DatagramStamps.h"

#include <algorithm>

namespace nvs {

std::vector<std::int64_t> SettleDatagramStamps(const std::vector<DatagramStamp>& read) {
    std::vector<std::int64_t> settled(read.size());
    bool anyBehind = false;
    std::int64_t earliestBehind = 0;  // the earliest settled moment of the datagrams behind
    for (std::size_t i = read.size(); i-- > 0;) {
        std::int64_t at = read[i].stampNs;
        if (!read[i].stamped) {
            at = read[i].readBeganNs;
            // A read begun at 100 with moments 90 and 95 behind gives 90.
            if (anyBehind) at = std::min(at, earliestBehind);
        }
        settled[i] = at;
        earliestBehind = anyBehind ? std::min(earliestBehind, at) : at;
        anyBehind = true;
    }
    return settled;
}

}  // namespace nvs
