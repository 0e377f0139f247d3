/*
 * Converts the split fields to numbers, raising a has-flag only where its field holds text, so a
 * reported 0 differs from an absent value.
 */
#include "gnss/GgaSentence.h"

namespace nvs {

std::optional<GgaSentence> GgaSentence::Parse(const NmeaFields& f) {
    // Index 9 is the highest read below, so ten fields suffice.
    if (f.Count() < kMinFields) return std::nullopt;
    GgaSentence gga;
    gga.latitude = NmeaSentence::ParseLatLon(f[2], f[3]);
    gga.longitude = NmeaSentence::ParseLatLon(f[4], f[5]);
    if (!f[6].empty()) {
        gga.hasFixQuality = true;
        gga.fixQuality = NmeaSentence::ToInteger(f[6]);
    }
    if (!f[7].empty()) {
        gga.hasSatellites = true;
        gga.satellites = NmeaSentence::ToInteger(f[7]);
    }
    if (!f[9].empty()) {
        gga.hasAltitude = true;
        gga.altitude = NmeaSentence::ToNumber(f[9]);
    }
    return gga;
}

}  // namespace nvs
