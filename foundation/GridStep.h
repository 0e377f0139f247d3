#pragma once
// The step between grid lines that one paint of the map uses. A spacing typed in the
// settings (metres) can be tiny against the shown area; drawing every line would then draw
// millions per paint and freeze the window. The step is the spacing, or the smallest whole
// multiple of it that keeps the lines across the extent at or below the bound, so the lines
// still fall on multiples of the spacing. Plain C++.
namespace nvs {

inline constexpr int kMaxGridLinesPerPaint = 500;

// spacing and extent in the same unit. Returns 0 (the canvas chooses its own step) for a
// spacing that is 0, negative or not finite; the spacing itself when the extent is not a
// positive finite number.
double GridStepForPaint(double spacing, double extent, int maxLines = kMaxGridLinesPerPaint);

}  // namespace nvs
