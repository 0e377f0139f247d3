#pragma once
// Locale-free number texts for the caster and RTCM units: FixedText comes from the
// foundation's decimal texts; the NMEA degrees-and-minutes form is added here.
#include "foundation/DecimalText.h"

#include <string>

namespace nvs {

// Degrees and minutes as in NMEA: whole degrees with degreeDigits digits, then the
// minutes as "mm.mmmm". The value is rounded to 0.0001 minute before the carry, so a
// value just below a whole degree reads 4200.0000 and never 4160.0000. Uses |value|.
std::string DegreesMinutesText(double value, int degreeDigits);

}  // namespace nvs
