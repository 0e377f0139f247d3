#include "foundation/geodesy/NumberScanner.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace nvs::geodesy {

void NumberScanner::SkipSpace() {
    std::size_t i = 0;
    while (i < rest_.size() && IsGeodesySpace(rest_[i])) ++i;
    rest_.remove_prefix(i);
}

bool NumberScanner::Next(double& value) {
    if (stopped_) return false;
    SkipSpace();
    if (rest_.empty()) return false;
    const char* begin = rest_.data();
    const char* end = begin + rest_.size();
    const char* p = begin;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes a leading minus itself; a second sign is not a number.
    if (p == end || *p == '+' || *p == '-') {
        stopped_ = true;
        return false;
    }
    // Only digits and the period may open the literal: this turns away "inf" and "nan".
    if (!((*p >= '0' && *p <= '9') || *p == '.')) {
        stopped_ = true;
        return false;
    }
    double v = 0;
    const auto [next, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec != std::errc() || (next != end && !IsGeodesySpace(*next)) || !std::isfinite(v)) {
        stopped_ = true;
        return false;
    }
    value = negative ? -v : v;
    rest_.remove_prefix(static_cast<std::size_t>(next - begin));
    return true;
}

std::size_t NumberScanner::Read(double* out, std::size_t count) {
    std::size_t n = 0;
    while (n < count && Next(out[n])) ++n;
    return n;
}

bool NumberScanner::SkipWord(std::size_t maxChars) {
    if (stopped_) return false;
    SkipSpace();
    if (rest_.empty()) return false;
    std::size_t i = 0;
    while (i < rest_.size() && i < maxChars && !IsGeodesySpace(rest_[i])) ++i;
    rest_.remove_prefix(i);
    return true;
}

bool NumberScanner::AtEnd() {
    if (stopped_) return false;
    SkipSpace();
    return rest_.empty();
}

}  // namespace nvs::geodesy
