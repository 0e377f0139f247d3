/*
 * Takes speed and course from an RMC sentence already split into fields, flagging each as present
 * only when its text is not empty.
 */
#include "gnss/RmcSentence.h"

namespace nvs {

std::optional<RmcSentence> RmcSentence::Parse(const NmeaFields& f) {
    if (f.Count() < kMinFields) return std::nullopt;
    RmcSentence rmc;
    if (!f[7].empty()) {
        rmc.hasSpeed = true;
        rmc.speedKmh = NmeaSentence::ToNumber(f[7]) * kKmhPerKnot;
    }
    // Eight fields end at index 7, so the course needs its own count check.
    if (f.Count() > 8 && !f[8].empty()) {
        rmc.hasCourse = true;
        rmc.course = NmeaSentence::ToNumber(f[8]);
    }
    return rmc;
}

}  // namespace nvs
