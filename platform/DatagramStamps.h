#pragma once
// The arrival times of the datagrams one read took from a socket, settled before they are
// ordered by them.
//
// The system stamps a datagram when it receives it, but only once time stamps are on for the
// whole system, and the first socket to ask turns them on a moment later, from a worker of the
// system's own. A datagram received before then gets its stamp when it is read: a time after it
// arrived, later than those of datagrams that came after it and were stamped on receipt.
// Ordered by such stamps the datagrams would be handed on out of order.
#include <cstdint>
#include <vector>

namespace nvs {

struct DatagramStamp {
    std::int64_t stampNs = 0;      // the system's stamp, on the monotonic clock
    std::int64_t readBeganNs = 0;  // when the read that took it began, on the same clock
};

// `read` in the order the socket gave the datagrams. A stamp not earlier than its read began
// tells nothing of its arrival, except that it was in the socket before the read and before the
// datagrams the socket gave after it: it becomes the earliest of those moments. Other stamps
// are kept, even when later than a stamp behind them (datagrams sent from different processors
// may reach the socket in another order than they were received).
std::vector<std::int64_t> SettleDatagramStamps(const std::vector<DatagramStamp>& read);

}  // namespace nvs
