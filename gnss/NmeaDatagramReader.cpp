/*
 * Checks a datagram as a whole before the line framer sees it, so a dropped one cannot disturb the
 * pending text. The framer keeps an unfinished tail between calls, so datagrams must be fed in the
 * order they belong together.
 */
#include "gnss/NmeaDatagramReader.h"

#include <cctype>

namespace nvs {
namespace {

bool IsNmeaByte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t'; }

bool StartsSentence(std::string_view line) { return !line.empty() && (line.front() == '$' || line.front() == '!'); }

// "$...*hh": a sentence that is complete up to its (missing) line end.
bool IsWholeSentence(std::string_view text) {
    text = NmeaLineFramer::Trim(text);
    return StartsSentence(text) && text.size() >= 4 && text[text.size() - 3] == '*' &&
           std::isxdigit(static_cast<unsigned char>(text[text.size() - 2])) &&
           std::isxdigit(static_cast<unsigned char>(text[text.size() - 1]));
}

}  // namespace

bool NmeaDatagramReader::Feed(std::string_view datagram, std::vector<std::string>& out) {
    if (datagram.size() > kMaxUdpDatagram) return false;
    for (unsigned char c : datagram)
        if (!IsNmeaByte(c)) return false;
    auto keep = [&out](std::string_view line) {
        if (StartsSentence(line) && line.size() <= kMaxUdpSentence) out.emplace_back(line);
    };
    framer_.Feed(datagram, keep);
    // A tail ending in "*4" waits, one ending in "*47" is flushed by this made-up line end. A real
    // CR LF arriving later only yields empty lines.
    if (IsWholeSentence(framer_.Pending())) framer_.Feed(std::string_view("\n"), keep);
    return true;
}

}  // namespace nvs
