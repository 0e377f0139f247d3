/*
 * Refuses a datagram on its size or any foreign byte before cutting, so a dropped one leaves out
 * untouched. Accepted lines are then copied into owned strings and outlive the datagram.
 */
#include "gnss/NmeaDatagram.h"

namespace nvs {
namespace {
bool IsNmeaByte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t'; }
}  // namespace

bool SplitNmeaDatagram(std::string_view datagram, std::vector<std::string>& out) {
    if (datagram.size() > kMaxUdpDatagram) return false;
    for (unsigned char c : datagram)
        if (!IsNmeaByte(c)) return false;
    size_t start = 0;
    while (start <= datagram.size()) {
        size_t end = datagram.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = datagram.size();
        std::string_view line = datagram.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (!line.empty() && line.size() <= kMaxUdpSentence && (line.front() == '$' || line.front() == '!'))
            out.emplace_back(line);
        // Between CR and LF this finds an empty line, which is skipped. After the last line start
        // becomes size + 1, ending the loop.
        start = end + 1;
    }
    return true;
}

}  // namespace nvs
