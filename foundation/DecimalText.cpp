/*
 * Formats doubles by letting std::to_chars produce decimal characters and then editing those
 * characters. The fixed form rounds the decimal digits by hand, while the general form only
 * rewrites the exponent. Both send NaN and infinities to one helper, so these read alike in either
 * form.
 */
#include "foundation/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace nvs {

namespace {

void AppendNonFinite(std::string& out, double value) {
    if (std::isnan(value)) out += "NAN";
    else out += value < 0 ? "-INF" : "INF";
}

}  // namespace

void AppendFixedText(std::string& out, double value, int decimals) {
    if (!std::isfinite(value)) return AppendNonFinite(out, value);
    if (decimals < 0) decimals = 0;
    char buf[400];
    // Without a precision, to_chars gives the shortest digits that read back as the same double.
    // The sign is left off here and decided after rounding.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const char* end = r.ptr;
    const char* dot = static_cast<const char*>(std::memchr(buf, '.', size_t(end - buf)));
    const char* intEnd = dot ? dot : end;
    const char* frac = dot ? dot + 1 : end;
    const size_t fracLen = size_t(end - frac);

    // Digits of the result, without the point: the integer part and `decimals` digits.
    char digits[420];
    size_t n = 0;
    digits[n++] = '0';  // room for a carry into a new leading digit
    for (const char* p = buf; p < intEnd; ++p) digits[n++] = *p;
    for (int i = 0; i < decimals; ++i) digits[n++] = size_t(i) < fracLen ? frac[i] : '0';
    // The first dropped digit alone decides. 9.995 with 2 decimals holds 0999 and drops a 5; the
    // carry runs through the nines into the spare zero, giving 1000 and so "10.00".
    if (fracLen > size_t(decimals) && frac[decimals] >= '5') {
        size_t i = n;
        while (i-- > 0) {
            if (digits[i] == '9') {
                digits[i] = '0';
                continue;
            }
            ++digits[i];
            break;
        }
    }
    // The spare leading zero is skipped unless a carry has filled it.
    size_t first = digits[0] == '0' ? 1 : 0;
    const size_t intDigits = n - size_t(decimals);
    // A negative value that rounds to zero loses its sign: -0.001 with 2 decimals is "0.00".
    bool allZero = true;
    for (size_t i = first; i < n; ++i)
        if (digits[i] != '0') allZero = false;
    if (value < 0 && !allZero) out += '-';
    out.append(digits + first, intDigits - first);
    if (decimals > 0) {
        out += '.';
        out.append(digits + intDigits, size_t(decimals));
    }
}

std::string FixedText(double value, int decimals) {
    std::string out;
    AppendFixedText(out, value, decimals);
    return out;
}

std::string GeneralText(double value) {
    std::string out;
    if (!std::isfinite(value)) {
        AppendNonFinite(out, value);
        return out;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    const std::string_view text(buf, size_t(r.ptr - buf));
    const size_t e = text.find('e');
    if (e == std::string_view::npos) return std::string(text);
    out.assign(text.substr(0, e));
    out += 'E';
    // to_chars writes a sign and at least two exponent digits. The plus and the leading zeros go,
    // but the last digit is always kept: "1e-05" becomes "1E-5", "1e+20" becomes "1E20".
    size_t i = e + 1;
    if (text[i] == '-') out += '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    while (i + 1 < text.size() && text[i] == '0') ++i;
    out.append(text.substr(i));
    return out;
}

}  // namespace nvs
