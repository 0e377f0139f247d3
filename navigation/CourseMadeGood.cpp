/*
 * Derives a bearing from successive grid fixes by measuring each one against a stored anchor fix.
 * The anchor stays put while the boat is within the baseline, so slow movement adds up until it is
 * long enough to judge or the wait runs out. NmeaSecondsOfDay supplies the times that Add expects.
 */
#include "navigation/CourseMadeGood.h"

#include <cmath>
#include <cstddef>

namespace nvs {

void CourseMadeGood::Add(double e, double n, double t) {
    if (!std::isfinite(e) || !std::isfinite(n) || !std::isfinite(t)) return;
    if (!anchored_) {
        anchored_ = true;
        anchorEasting_ = e, anchorNorthing_ = n, anchorTime_ = t;
        return;
    }
    double dt = t - anchorTime_;
    // From 86390 s to 5 s is -86385, which becomes 15 s; a step of -3 s stays negative and
    // restarts below.
    if (dt < -43200) dt += 86400;  // past midnight UTC
    if (dt < 0) {
        anchorEasting_ = e, anchorNorthing_ = n, anchorTime_ = t;
        bearing_.reset();
        return;
    }
    // A repeated time would divide by zero in the speed test.
    if (dt == 0) return;
    const double de = e - anchorEasting_, dn = n - anchorNorthing_;
    const double d = std::hypot(de, dn);
    if (d >= kMinBaseline) {
        if (d / dt >= kMinSpeed) {
            // East goes first, so angles run clockwise from north: de = -3, dn = 0 gives -90,
            // stored as 270.
            double b = std::atan2(de, dn) * 180.0 / M_PI;
            if (b < 0) b += 360.0;
            bearing_ = b;
        } else {
            bearing_.reset();
        }
        anchorEasting_ = e, anchorNorthing_ = n, anchorTime_ = t;
    } else if (dt >= kMaxWait) {
        bearing_.reset();
        anchorEasting_ = e, anchorNorthing_ = n, anchorTime_ = t;
    }
}

void CourseMadeGood::Reset() {
    anchored_ = false;
    bearing_.reset();
}

std::optional<double> NmeaSecondsOfDay(const char* s, std::size_t len) {
    if (len < 6) return std::nullopt;
    int digits[6];
    for (int i = 0; i < 6; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        digits[i] = s[i] - '0';
    }
    const int h = digits[0] * 10 + digits[1], m = digits[2] * 10 + digits[3], sec = digits[4] * 10 + digits[5];
    if (h > 23 || m > 59 || sec > 60) return std::nullopt;
    double fraction = 0, scale = 0.1;
    if (len > 6) {
        if (s[6] != '.') return std::nullopt;
        for (std::size_t i = 7; i < len; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            // Decimals past the ninth are still checked as digits but add nothing.
            if (i < 16) fraction += (s[i] - '0') * scale;
            scale /= 10;
        }
    }
    return h * 3600.0 + m * 60.0 + sec + fraction;
}

}  // namespace nvs
