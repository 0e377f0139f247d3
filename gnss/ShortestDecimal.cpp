/*
 * Turns a double into text with std::to_chars, asking for plain digits at everyday magnitudes and
 * otherwise leaving the choice of notation to the library.
 */
#include "gnss/ShortestDecimal.h"

#include <charconv>
#include <cmath>

namespace nvs {

std::string ShortestDecimal(double value) {
    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    const auto r = fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                         : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (r.ec != std::errc()) return "0";
    std::string text(buffer, r.ptr);
    // Negative zero would otherwise be shown with its sign.
    if (text == "-0") text = "0";
    return text;
}

}  // namespace nvs
