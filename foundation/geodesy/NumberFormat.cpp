#include "foundation/geodesy/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace nvs::geodesy {

namespace {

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

void AppendFixed(std::string& out, double value, int decimals) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e18) {
        AppendGeneral(out, value);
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
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    double v = 0;
    std::from_chars(buf, r.ptr, v);
    return v;
}

double RoundFixed(double value, int decimals) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e18) return RoundGeneral(value);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    double v = 0;
    std::from_chars(buf, r.ptr, v);
    return v == 0 ? 0.0 : v;
}

}  // namespace nvs::geodesy
