#pragma once
// Number texts for the survey files and the sound-velocity lists, written the same on every
// desktop: '.' is the decimal separator, no thousands separators, no locale involved.
//
// FixedText rounds halves away from zero on the number's shortest round-trip decimal form,
// so a value typed or computed as 10.125 is written "10.13" and 1.005 becomes "1.01" (the
// C library would give "10.12" and "1.00" from the binary value). GeneralText is the short
// general form used for raw depths: up to 15 significant digits, trailing zeros dropped
// ("10", "12.34", "0.5"), an exponent written as "1E-5" / "1E20".
// Plain C++, no Qt.
#include <string>

namespace nvs {

std::string FixedText(double value, int decimals);
// Appends FixedText to out without a temporary string (the survey writer's hot path).
void AppendFixedText(std::string& out, double value, int decimals);
std::string GeneralText(double value);

}  // namespace nvs
