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

TEST(DatagramStamps, AnUnstampedDatagramTakesItsPlaceInTheSocketsOrder) {
    // {stamped, stamp, read began}; a stamp of 0 where there is none.
    const Case cases[] = {
        {"stamped on receipt, in order", {{true, 10, 100}, {true, 20, 100}, {true, 30, 100}}, {10, 20, 30}},
        // Sent from two processors: the socket's order is not the order of receipt.
        {"stamped on receipt, another order in the socket",
         {{true, 10, 100}, {true, 30, 100}, {true, 20, 100}},
         {10, 30, 20}},
        // Received before the system's stamps were on, ahead of datagrams received later and
        // stamped then (the reads began at 199-203).
        {"unstamped, ahead of stamped ones",
         {{false, 0, 199}, {false, 0, 200}, {false, 0, 201}, {true, 50, 202}, {true, 60, 203}},
         {50, 50, 50, 50, 60}},
        {"unstamped, nothing behind", {{true, 10, 100}, {false, 0, 120}}, {10, 120}},
        {"no stamp at all", {{false, 0, 100}, {false, 0, 110}, {false, 0, 120}}, {100, 110, 120}},
        {"unstamped between stamped ones", {{true, 10, 100}, {false, 0, 130}, {true, 40, 131}}, {10, 40, 40}},
        // Stamped while the read was under way: the stamp is the arrival.
        {"stamped after its read began", {{true, 10, 100}, {true, 150, 120}}, {10, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int64_t> settled = nvs::SettleDatagramStamps(c.read);
        EXPECT_EQ(settled, c.settled);
        // Ordered by the settled stamps (ties keep the socket's order, as the reader's queue
        // does), no datagram the socket gave later goes ahead of an unstamped one.
        std::vector<std::size_t> order(settled.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return settled[a] < settled[b]; });
        for (std::size_t at = 0; at < order.size(); ++at) {
            const std::size_t i = order[at];
            if (c.read[i].stamped) continue;
            for (std::size_t ahead = 0; ahead < at; ++ahead)
                EXPECT_LT(order[ahead], i) << "datagram " << order[ahead] << " put ahead of " << i;
        }
    }
}

}  // namespace
