/*
 * Splits the ramp into four equal stretches, each moving a single channel while the other two stay
 * at 0 or 255.
 */
#include "canvas/ColourRamp.h"

#include <cmath>

namespace nvs {

TColor ColorRamp(double value, double minValue, double maxValue) {
    double range = maxValue - minValue;
    if (!(range > 0)) range = 1;
    double t = (value - minValue) / range;
    if (!(t > 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    double r, g, b;
    // For example, t = 0.125 gives r 255, g 127.5 cut to 127 and b 0, so 0x00007FFF.
    if (t < 0.25) {
        r = 255; g = t * 4 * 255; b = 0;
    } else if (t < 0.5) {
        r = ((t - 0.25) * -4 + 1) * 255; g = 255; b = 0;
    } else if (t < 0.75) {
        r = 0; g = 255; b = (t - 0.5) * 4 * 255;
    } else {
        r = 0; g = ((t - 0.75) * -4 + 1) * 255; b = 255;
    }
    auto channel = [](double v) { return static_cast<TColor>(static_cast<int>(v) & 0xFF); };
    return channel(r) | (channel(g) << 8) | (channel(b) << 16);
}

}  // namespace nvs
