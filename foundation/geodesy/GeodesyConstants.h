#pragma once
// Constants shared by every geodesy routine. The value of pi is fixed here once so that
// every conversion rounds the same way.

namespace nvs::geodesy {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;

// Degrees to radians as the texts' readers do it: the product first, then the division.
inline double Radians(double degrees) { return degrees * kPi / 180.0; }
inline double Degrees(double radians) { return radians * 180.0 / kPi; }

}  // namespace nvs::geodesy
