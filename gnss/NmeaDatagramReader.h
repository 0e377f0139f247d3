#pragma once
// Cutting UDP datagrams of NMEA text into sentences. A datagram carries sentences separated
// by line ends (CR, LF or CR LF), and a sentence may be cut across two datagrams: what
// follows the last line end waits for the next datagram, bounded as the serial line framer
// bounds an unended line. A tail that is already a whole sentence (it ends in its "*hh"
// checksum) is taken at once, so senders that leave out line ends are not delayed.
// A datagram longer than kMaxUdpDatagram, or holding bytes that are not printable ASCII,
// tabs or line ends, is dropped whole (a receiver never sends such a thing; a stray sender
// or a broken packet does); a line that does not begin with '$' or '!', or is longer than
// kMaxUdpSentence, is dropped alone. Plain C++.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gnss/NmeaLineFramer.h"

namespace nvs {

inline constexpr size_t kMaxUdpDatagram = 8192;
inline constexpr size_t kMaxUdpSentence = 1024;

class NmeaDatagramReader {
public:
    // Appends the sentences the datagram completes to out. False when the whole datagram is
    // dropped (what was pending stays pending).
    bool Feed(std::string_view datagram, std::vector<std::string>& out);
    // The start of a sentence waiting for its end.
    const std::string& Pending() const { return framer_.Pending(); }
    void Clear() { framer_.Clear(); }

private:
    NmeaLineFramer framer_;
};

}  // namespace nvs
