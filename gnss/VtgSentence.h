#pragma once
// VTG: course and speed over ground.
//
//   $GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48
//
//   field 0 $xxVTG  1 course, degrees true   3 course, degrees magnetic   5 speed, knots
//                   2 T                      4 M                          6 N
//                   7 speed, km/h            8 K
//
// At least 8 fields are needed. The speed is taken in km/h (field 7).
#include <optional>

#include "gnss/NmeaSentence.h"

namespace nvs {

struct VtgSentence {
    bool hasCourse = false;
    double course = 0;  // degrees true
    bool hasSpeed = false;
    double speedKmh = 0;

    static constexpr size_t kMinFields = 8;
    static std::optional<VtgSentence> Parse(const NmeaFields& fields);
};

}  // namespace nvs
