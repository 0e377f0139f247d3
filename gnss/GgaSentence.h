#pragma once
// GGA: position fix.
//
//   $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//
//   field  0 $xxGGA        6 fix quality (0 none, 1 GPS, 2 DGPS, 4 RTK fixed, 5 RTK float)
//          1 UTC hhmmss.ss 7 satellites in use
//          2 latitude      8 horizontal dilution
//          3 N/S           9 altitude above mean sea level, metres
//          4 longitude    10 M
//          5 E/W          11 geoid separation, 12 M, 13 age of corrections, 14 station id
//
// At least 10 fields are needed; fewer and the sentence is rejected whole. Empty fix quality,
// satellite and altitude fields are reported as absent (the receiver keeps its last values);
// empty latitude and longitude give 0.
#include <optional>
#include <string_view>

#include "gnss/NmeaSentence.h"

namespace nvs {

struct GgaSentence {
    double latitude = 0;   // signed degrees, north positive
    double longitude = 0;  // signed degrees, east positive
    bool hasFixQuality = false;
    int fixQuality = 0;
    bool hasSatellites = false;
    int satellites = 0;
    bool hasAltitude = false;
    double altitude = 0;  // metres

    static constexpr size_t kMinFields = 10;
    static std::optional<GgaSentence> Parse(const NmeaFields& fields);
};

}  // namespace nvs
