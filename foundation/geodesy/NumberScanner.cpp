#include "foundation/geodesy/NumberScanner.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace nvs::geodesy {

namespace {

constexpr double kExactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The common literal (digits, a fraction, an exponent of at most a few digits) whose
// significant digits form an integer m of at most 2^53 and whose decimal exponent e is at
// most 22 in size: m and 10^e are then exact doubles, so the one product or quotient is
// the correctly rounded value, the same double from_chars gives. Returns the end of the
// literal, or nullptr for any other text, which from_chars then reads and judges; the
// literal must also end where from_chars would find it ending bad (white space or the end
// of the text), else nullptr as well.
const char* ReadPlainDecimal(const char* p, const char* end, double& value) {
    std::uint64_t m = 0;
    int significant = 0;
    int exponent = 0;
    bool anyDigit = false;
    for (; p != end && IsDigit(*p); ++p) {
        anyDigit = true;
        if (m == 0 && *p == '0') continue;
        if (++significant > 19) return nullptr;
        m = m * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    if (p != end && *p == '.') {
        for (++p; p != end && IsDigit(*p); ++p) {
            anyDigit = true;
            if (m == 0 && *p == '0') {
                --exponent;
                continue;
            }
            if (++significant > 19) return nullptr;
            m = m * 10 + static_cast<std::uint64_t>(*p - '0');
            --exponent;
        }
    }
    if (!anyDigit) return nullptr;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        if (p == end || !IsDigit(*p)) return nullptr;
        int written = 0;
        for (; p != end && IsDigit(*p); ++p) {
            if (written > 1000) return nullptr;
            written = written * 10 + (*p - '0');
        }
        exponent += negativeExponent ? -written : written;
    }
    if (p != end && !IsGeodesySpace(*p)) return nullptr;
    if (m > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return nullptr;
    const double mantissa = static_cast<double>(m);
    value = exponent < 0 ? mantissa / kExactPow10[-exponent] : mantissa * kExactPow10[exponent];
    return p;
}

}  // namespace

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
    if (const char* next = ReadPlainDecimal(p, end, v)) {
        value = negative ? -v : v;
        rest_.remove_prefix(static_cast<std::size_t>(next - begin));
        return true;
    }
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
