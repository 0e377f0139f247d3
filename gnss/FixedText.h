#pragma once
// Locale-free fixed-point number text ('.' as the decimal point whatever LC_NUMERIC says).
#include <string>

namespace nvs {

// value with exactly decimals digits after the point ("-0.50", "41.01234567").
std::string FixedText(double value, int decimals);

// Degrees and minutes as in NMEA: whole degrees with degreeDigits digits, then the
// minutes as "mm.mmmm". The value is rounded to 0.0001 minute before the carry, so a
// value just below a whole degree reads 4200.0000 and never 4160.0000. Uses |value|.
std::string DegreesMinutesText(double value, int degreeDigits);

}  // namespace nvs
