#include "platform/DatagramStamps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using nvs::DatagramStamp;

struct Case {
    const char* name;
    std::vector<DatagramStamp> read;  // in the socket's order
    std::vector<std::int64_t> settled;
};

TEST(DatagramStamps, AStampTheReadGaveTakesItsPlaceInTheSocketsOrder) {
    const Case cases[] = {
        {"stamped on receipt, in order", {{10, 100}, {20, 100}, {30, 100}}, {10, 20, 30}},
        // Sent from two processors: the socket's order is not the order of receipt.
        {"stamped on receipt, another order in the socket", {{10, 100}, {30, 100}, {20, 100}}, {10, 30, 20}},
        // Received before the system's stamps were on, then stamped by the reads (at 200-204),
        // ahead of datagrams received later and stamped then.
        {"stamped by the read, ahead of ones stamped on receipt",
         {{200, 199}, {201, 200}, {202, 201}, {50, 202}, {60, 203}},
         {50, 50, 50, 50, 60}},
        {"stamped by the read, nothing behind", {{10, 100}, {150, 120}}, {10, 120}},
        {"no stamp of the system at all", {{101, 100}, {111, 110}, {121, 120}}, {100, 110, 120}},
        {"stamped by the read between stamps on receipt", {{10, 100}, {140, 130}, {40, 131}}, {10, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int64_t> settled = nvs::SettleDatagramStamps(c.read);
        EXPECT_EQ(settled, c.settled);
        // Ordered by the settled stamps (ties keep the socket's order, as the reader's queue
        // does), no datagram the socket gave later goes ahead of one stamped by a read.
        std::vector<std::size_t> order(settled.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return settled[a] < settled[b]; });
        for (std::size_t at = 0; at < order.size(); ++at) {
            const std::size_t i = order[at];
            if (c.read[i].stampNs < c.read[i].readBeganNs) continue;
            for (std::size_t ahead = 0; ahead < at; ++ahead)
                EXPECT_LT(order[ahead], i) << "datagram " << order[ahead] << " put ahead of " << i;
        }
    }
}

}  // namespace
