/*
 * Turns split VTG fields into course and km/h speed; an empty field leaves its flag false, so its
 * 0 is no reading.
 */
#include "gnss/VtgSentence.h"

namespace nvs {

std::optional<VtgSentence> VtgSentence::Parse(const NmeaFields& f) {
    if (f.Count() < kMinFields) return std::nullopt;
    VtgSentence vtg;
    if (!f[1].empty()) {
        vtg.hasCourse = true;
        vtg.course = NmeaSentence::ToNumber(f[1]);
    }
    if (!f[7].empty()) {
        vtg.hasSpeed = true;
        vtg.speedKmh = NmeaSentence::ToNumber(f[7]);
    }
    return vtg;
}

}  // namespace nvs
