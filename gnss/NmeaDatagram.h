#pragma once
// Cutting one UDP datagram of NMEA text into sentences. A datagram carries one or more
// sentences separated by line ends (CR, LF or CR LF; the last may have none). A datagram
// longer than kMaxUdpDatagram, or holding bytes that are not printable ASCII, tabs or line
// ends, is dropped whole (a receiver never sends such a thing; a stray sender or a broken
// packet does); a line that does not begin with '$' or '!', or is longer than
// kMaxUdpSentence, is dropped alone. Blanks around a line are trimmed. Plain C++.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nvs {

inline constexpr size_t kMaxUdpDatagram = 8192;
inline constexpr size_t kMaxUdpSentence = 1024;

// Appends the datagram's sentences to out. False when the whole datagram is dropped.
bool SplitNmeaDatagram(std::string_view datagram, std::vector<std::string>& out);

}  // namespace nvs
