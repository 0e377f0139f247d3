#pragma once
// RMC: recommended minimum data.
//
//   $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//
//   field 0 $xxRMC   3 latitude  5 longitude  7 speed over ground, knots
//         1 UTC      4 N/S       6 E/W        8 course over ground, degrees true
//         2 status A/V (not consulted)        9 date, 10 magnetic variation, 11 E/W
//
// At least 8 fields are needed. Only speed and course are taken; the position comes from GGA.
#include <optional>

#include "gnss/NmeaSentence.h"

namespace nvs {

struct RmcSentence {
    bool hasSpeed = false;
    double speedKmh = 0;  // field 7 knots x 1.852
    bool hasCourse = false;
    double course = 0;  // degrees

    static constexpr size_t kMinFields = 8;
    static constexpr double kKmhPerKnot = 1.852;
    static std::optional<RmcSentence> Parse(const NmeaFields& fields);
};

}  // namespace nvs
