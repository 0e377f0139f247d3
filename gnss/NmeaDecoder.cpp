/*
 * Sorts a line into a kind and decodes it only when its tag is one of three. The kind is set
 * before each step that may end the work, so an early return already carries the right answer.
 */
#include "gnss/NmeaDecoder.h"

namespace nvs {

NmeaDecoded NmeaDecoder::Decode(std::string_view line) {
    NmeaDecoded out;
    if (line.empty() || line.front() != '$') return out;
    const std::string_view body = NmeaSentence::Body(line);
    const std::string_view tag = NmeaSentence::Tag(body);
    if (tag.empty()) return out;
    // Only Invalid stops here; a sentence without '*' is Absent and goes on to be decoded.
    if (NmeaSentence::CheckChecksum(line) == NmeaChecksum::Invalid) {
        out.kind = NmeaDecoded::Kind::BadChecksum;
        return out;
    }
    out.kind = NmeaDecoded::Kind::Other;
    if (tag != "GGA" && tag != "RMC" && tag != "VTG") return out;

    NmeaFields fields;
    fields.Split(body);
    // Stands unless a parser below returns a value.
    out.kind = NmeaDecoded::Kind::Rejected;
    if (tag == "GGA") {
        if (auto gga = GgaSentence::Parse(fields)) {
            out.gga = *gga;
            out.kind = NmeaDecoded::Kind::Gga;
        }
    } else if (tag == "RMC") {
        if (auto rmc = RmcSentence::Parse(fields)) {
            out.rmc = *rmc;
            out.kind = NmeaDecoded::Kind::Rmc;
        }
    } else if (auto vtg = VtgSentence::Parse(fields)) {
        out.vtg = *vtg;
        out.kind = NmeaDecoded::Kind::Vtg;
    }
    return out;
}

}  // namespace nvs
