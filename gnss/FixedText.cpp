#include "gnss/FixedText.h"

#include <cmath>
#include <cstdio>

namespace nvs {

std::string DegreesMinutesText(double value, int degreeDigits) {
    double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude)) magnitude = 0;
    // Whole ten-thousandths of a minute: rounding happens once, before degrees are split off.
    long long units = std::llround(magnitude * 600000.0);
    long long degrees = units / 600000;
    long long minuteUnits = units % 600000;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0*lld%02lld.%04lld", degreeDigits, degrees, minuteUnits / 10000,
                  minuteUnits % 10000);
    return buffer;
}

}  // namespace nvs
