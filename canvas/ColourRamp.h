#pragma once
// The colour ramp of gridded values: lowest red, then yellow, green, cyan, highest blue.
#include "canvas/NPainter.h"

namespace nvs {

// t = (value - minValue) / range (range 1 when max - min is not above 0), clamped to 0..1;
// the colour is 0x00BBGGRR with each channel truncated toward zero.
TColor ColorRamp(double value, double minValue, double maxValue);

}  // namespace nvs
