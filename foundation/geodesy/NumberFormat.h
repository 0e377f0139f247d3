#pragma once
// The two number forms of the geodesy texts, written without the locale (always a period).
//
// General form: at most 15 significant digits, no trailing zeros, no decimal point without a
// fraction; the exponent form ("1.5E-5", "2E20": digits with a point after the first, "E",
// the exponent, no plus sign) only for magnitudes below 0.0001 or with more than 15 integer
// digits. Zero (of either sign) is "0".
//
// Fixed form with n decimals: no exponent, exactly n digits after the point; a value with
// more than 17 integer digits falls back to the general form. A value that rounds to zero is
// written without a minus sign.
//
// Both expect finite values; the geodesy routines never hand them anything else.
#include <string>

namespace nvs::geodesy {

void AppendGeneral(std::string& out, double value);
void AppendFixed(std::string& out, double value, int decimals);

// The fixed form written to `out`, which must hold kFixedChars characters, for the values
// the common path takes (finite, below 1e18 in magnitude, at most 15 decimals, below 2^52
// once scaled); returns the end of the text, or nullptr when AppendFixed must write it.
// Lets a caller build a whole result text on the stack and allocate once.
inline constexpr int kFixedChars = 40;
char* WriteFixed(char* out, double value, int decimals);

std::string FormatGeneral(double value);
std::string FormatFixed(double value, int decimals);

// The value a text written in the general form reads back as (15 significant digits).
// Routines that pass numbers to each other as text use this to give the same result
// without the text.
double RoundGeneral(double value);
// The value a text written in the fixed form with n decimals reads back as.
double RoundFixed(double value, int decimals);

}  // namespace nvs::geodesy
