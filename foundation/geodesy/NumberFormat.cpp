#include "foundation/geodesy/NumberFormat.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace nvs::geodesy {

namespace {

constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr unsigned long long kPow10Integer[17] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull};
constexpr double kTwo52 = 4503599627370496.0;

// p rounded to the nearest integer, ties to even, for |p| < 2^52. Adding and taking away
// 2^52 leaves no bits for a fraction, so the addition rounds exactly as nearbyint does in
// the default rounding mode, without a library call. (The sign of a zero result may differ
// from nearbyint's; no caller tells the two zeros apart.)
inline double RoundToInteger(double p) {
    return p >= 0 ? (p + kTwo52) - kTwo52 : (p - kTwo52) + kTwo52;
}

// value * 10^d rounded to an integer exactly as the decimal conversion rounds it (to nearest,
// ties to even, on the exact product), without going through text. Only a product that
// sits on .5 as a double can lie off the tie in truth; for those alone the exact rounding
// error of the product (fma) decides. False when the product is too large for every
// integer to be exact (then the caller takes the slow path).
inline bool ScaledRound(double value, int d, double& rounded) {
    const double s = kPow10[d];
    const double p = value * s;
    if (!(std::fabs(p) < kTwo52)) return false;
    double r = RoundToInteger(p);
    const double diff = p - r;
    if (diff == 0.5) {
        if (std::fma(value, s, -p) > 0) r += 1;
    } else if (diff == -0.5) {
        if (std::fma(value, s, -p) < 0) r -= 1;
    }
    rounded = r;
    return true;
}

// The decimal exponent of |value| when it lies in [1, 1e15); -1 otherwise. The binary
// exponent k gives floor(k * log10 2) (1233 / 4096 is log10 2 to within the range used),
// which is the answer or one less.
inline int SmallExponent(double magnitude) {
    if (!(magnitude >= 1 && magnitude < 1e15)) return -1;
    const int k = static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
    int e = (k * 1233) >> 12;
    if (magnitude >= kPow10[e + 1]) ++e;
    return e;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v with at least minDigits digits (leading zeros) ending just before `end`; returns
// the first character written. Two digits per division: the formatting is on the hot path
// of every conversion.
char* WriteUnsigned(char* end, unsigned long long v, int minDigits) {
    char* p = end;
    while (v >= 100) {
        const unsigned pair = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--p = kDigitPairs[v * 2 + 1];
        *--p = kDigitPairs[v * 2];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    while (end - p < minDigits) *--p = '0';
    return p;
}

// Splits a scaled integer at its decimal point with a constant divisor for the decimals
// the conversions use.
void SplitDecimals(unsigned long long digits, int decimals, unsigned long long& integer,
                   unsigned long long& fraction) {
    switch (decimals) {
    case 2: integer = digits / 100ull; fraction = digits % 100ull; return;
    case 4: integer = digits / 10000ull; fraction = digits % 10000ull; return;
    case 8: integer = digits / 100000000ull; fraction = digits % 100000000ull; return;
    case 10: integer = digits / 10000000000ull; fraction = digits % 10000000000ull; return;
    default: {
        const unsigned long long scale = static_cast<unsigned long long>(kPow10[decimals]);
        integer = digits / scale;
        fraction = digits % scale;
    }
    }
}

// Decimal digits and exponent of a value rounded to 15 significant digits; trailing zeros
// removed. Returns the number of digits (at least 1).
int Significant15(double value, char* digits, int& exponent) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                 std::chars_format::scientific, 14);
    // buf: d.dddddddddddddde[+-]XX
    const char* p = buf;
    int n = 0;
    digits[n++] = *p++;
    if (*p == '.') {
        ++p;
        while (*p != 'e') digits[n++] = *p++;
    }
    ++p;  // 'e'
    int exp = 0;
    std::from_chars(*p == '+' ? p + 1 : p, r.ptr, exp);
    exponent = exp;
    while (n > 1 && digits[n - 1] == '0') --n;
    return n;
}

}  // namespace

void AppendGeneral(std::string& out, double value) {
    if (value == 0 || !std::isfinite(value)) {
        out.push_back('0');
        return;
    }
    char digits[24];
    int exponent = 0;
    const int n = Significant15(value, digits, exponent);
    if (value < 0) out.push_back('-');
    if (exponent < -4 || exponent >= 15) {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits + 1, static_cast<std::size_t>(n - 1));
        }
        out.push_back('E');
        char eb[8];
        const auto r = std::to_chars(eb, eb + sizeof eb, exponent);
        out.append(eb, static_cast<std::size_t>(r.ptr - eb));
        return;
    }
    if (exponent < 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits, static_cast<std::size_t>(n));
        return;
    }
    const int integerDigits = exponent + 1;
    if (n <= integerDigits) {
        out.append(digits, static_cast<std::size_t>(n));
        out.append(static_cast<std::size_t>(integerDigits - n), '0');
    } else {
        out.append(digits, static_cast<std::size_t>(integerDigits));
        out.push_back('.');
        out.append(digits + integerDigits, static_cast<std::size_t>(n - integerDigits));
    }
}

char* WriteFixed(char* out, double value, int decimals) {
    // The negated test also turns away NaN.
    if (!(std::fabs(value) < 1e18) || decimals < 0 || decimals > 15) return nullptr;
    double whole = 0;
    if (!ScaledRound(value, decimals, whole)) return nullptr;
    const unsigned long long digits = static_cast<unsigned long long>(std::fabs(whole));
    unsigned long long integer = digits, fraction = 0;
    if (decimals > 0) SplitDecimals(digits, decimals, integer, fraction);
    int integerDigits = 1;
    while (integerDigits < 16 && integer >= kPow10Integer[integerDigits]) ++integerDigits;
    char* p = out;
    if (whole < 0) *p++ = '-';
    char* end = p + integerDigits + (decimals > 0 ? decimals + 1 : 0);
    char* q = end;
    if (decimals > 0) {
        q = WriteUnsigned(q, fraction, decimals);
        *--q = '.';
    }
    WriteUnsigned(q, integer, 1);
    return end;
}

void AppendFixed(std::string& out, double value, int decimals) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e18) {
        AppendGeneral(out, value);
        return;
    }
    char fast[kFixedChars];
    if (char* end = WriteFixed(fast, value, decimals)) {
        out.append(fast, static_cast<std::size_t>(end - fast));
        return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    const char* begin = buf;
    if (buf[0] == '-') {
        bool allZero = true;
        for (const char* p = buf + 1; p < r.ptr; ++p)
            if (*p != '0' && *p != '.') allZero = false;
        if (allZero) ++begin;
    }
    out.append(begin, static_cast<std::size_t>(r.ptr - begin));
}

std::string FormatGeneral(double value) {
    std::string s;
    AppendGeneral(s, value);
    return s;
}

std::string FormatFixed(double value, int decimals) {
    std::string s;
    AppendFixed(s, value, decimals);
    return s;
}

double RoundGeneral(double value) {
    if (value == 0 || !std::isfinite(value)) return value == 0 ? 0.0 : value;
    const int e = SmallExponent(std::fabs(value));
    double whole = 0;
    if (e >= 0 && ScaledRound(value, 14 - e, whole)) return whole / kPow10[14 - e];
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    double v = 0;
    std::from_chars(buf, r.ptr, v);
    return v;
}

double RoundFixed(double value, int decimals) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e18) return RoundGeneral(value);
    double whole = 0;
    if (decimals >= 0 && decimals <= 22 && ScaledRound(value, decimals, whole)) {
        const double v = whole / kPow10[decimals];
        return v == 0 ? 0.0 : v;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    double v = 0;
    std::from_chars(buf, r.ptr, v);
    return v == 0 ? 0.0 : v;
}

}  // namespace nvs::geodesy
