#pragma once
// The arrival times of the datagrams one read took from a socket, settled before they are
// ordered by them.
//
// The system stamps a datagram when it receives it, but only once time stamps are on for the
// whole system, and the first socket to ask turns them on a moment later, from a worker of the
// system's own: a datagram received before then has no stamp. Its arrival is known only by
// its place: it was in the socket before the read began and before the datagrams the socket
// gave after it.
#include <cstdint>
#include <vector>

namespace nvs {

struct DatagramStamp {
    bool stamped = false;          // the system stamped it when it received it
    std::int64_t stampNs = 0;      // that stamp, on the monotonic clock
    std::int64_t readBeganNs = 0;  // when the read that took it began, on the same clock
};

// `read` in the order the socket gave the datagrams. A datagram without a stamp takes the
// earliest of its read's start and the moments of the datagrams behind it. Stamps are kept,
// even when later than a stamp behind them (datagrams sent from different processors may
// reach the socket in another order than they were received).
std::vector<std::int64_t> SettleDatagramStamps(const std::vector<DatagramStamp>& read);

}  // namespace nvs
