/*
 * Turns a scanf-like pattern into a flat list of directives once, at construction, then runs that
 * list over each text with a single cursor. Compiling either finishes or leaves an error message
 * and empty lists, and that message is what makes the pattern invalid. Scanning changes no member,
 * so one compiled pattern serves any number of texts. A directive that doesn't match ends the scan
 * at once, and values stored before it stay in the caller's array.
 */
#include "platform/ScanPattern.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace nvs {

namespace {

// scanf's white space in the C locale.
bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// word must be given in lower case, since only text is folded. at must not exceed text.size(), or
// the unsigned subtraction wraps and the length test passes wrongly.
bool StartsWithWord(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i]) return false;
    return true;
}

}  // namespace

// text_ has to be set before Compile runs, because Fail quotes it in the message.
ScanPattern::ScanPattern(std::string_view pattern) : text_(pattern) { Compile(pattern); }

void ScanPattern::Fail(std::string_view conversion) {
    error_ = "The pattern \"" + text_ + "\" holds \"" + std::string(conversion) +
             "\", which is not read here. Use %lf, %f or %d to read a number and %*lf, %*d, "
             "%*Ns or %*[^c] to skip a field.";
    // Directives compiled before the refused conversion are dropped too, so half a pattern is
    // never left behind.
    directives_.clear();
    sets_.clear();
    assignments_ = 0;
}

void ScanPattern::Compile(std::string_view p) {
    size_t i = 0;
    while (i < p.size()) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (IsSpace(c)) {
            while (i < p.size() && IsSpace(static_cast<unsigned char>(p[i]))) ++i;
            directives_.push_back({Kind::Space});
            continue;
        }
        if (c != '%') {
            directives_.push_back({Kind::Literal, false, 0, p[i]});
            ++i;
            continue;
        }
        // start stays on the '%' so that a refusal can quote the conversion from its beginning.
        const size_t start = i++;
        if (i < p.size() && p[i] == '%') {
            directives_.push_back({Kind::Literal, false, 0, '%'});
            ++i;
            continue;
        }
        Directive d{Kind::Number};
        d.assign = true;
        if (i < p.size() && p[i] == '*') {
            d.assign = false;
            ++i;
        }
        long width = 0;
        bool hasWidth = false;
        while (i < p.size() && IsDigit(static_cast<unsigned char>(p[i]))) {
            hasWidth = true;
            width = width * 10 + (p[i] - '0');
            // Tested after each digit, which keeps the next step from overflowing even a 32-bit
            // long: at most 134217727 * 10 + 9 = 1342177279.
            if (width > INT_MAX / 16) return Fail(p.substr(start, i + 1 - start));
            ++i;
        }
        // An explicit zero is refused because a stored width of 0 means "no limit".
        if (hasWidth && width == 0) return Fail(p.substr(start, i - start));
        d.width = static_cast<int>(width);
        bool longModifier = false;
        if (i < p.size() && p[i] == 'l') {
            longModifier = true;
            ++i;
        }
        // The pattern ended inside a conversion, as in "%*5".
        if (i >= p.size()) return Fail(p.substr(start));
        const char conv = p[i++];
        const std::string_view whole = p.substr(start, i - start);
        switch (conv) {
            case 'f':
                d.kind = Kind::Number;
                break;
            case 'd':
                // The 'l' is accepted before 'f' alone, so "%ld" is refused.
                if (longModifier) return Fail(whole);
                d.kind = Kind::Integer;
                break;
            case 's':
                // A string has nowhere to go: only the skipping form is read.
                if (d.assign || longModifier) return Fail(whole);
                d.kind = Kind::Token;
                break;
            case '[': {
                if (d.assign || longModifier) return Fail(whole);
                std::bitset<256> set;
                bool negate = false;
                if (i < p.size() && p[i] == '^') {
                    negate = true;
                    ++i;
                }
                // As in scanf, a ']' right after "[" or "[^" belongs to the set.
                bool first = true;
                bool closed = false;
                while (i < p.size()) {
                    const unsigned char m = static_cast<unsigned char>(p[i]);
                    if (m == ']' && !first) {
                        closed = true;
                        ++i;
                        break;
                    }
                    first = false;
                    // A '-' makes a range only between two members: "[0-9]" sets ten characters,
                    // while in "[a-]" the '-' stands for itself.
                    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
                        const unsigned char hi = static_cast<unsigned char>(p[i + 2]);
                        // v is wider than a char so that a range ending at 255 terminates instead
                        // of wrapping to 0.
                        for (unsigned v = m; v <= hi; ++v) set.set(v);
                        i += 3;
                        continue;
                    }
                    set.set(m);
                    ++i;
                }
                if (!closed) return Fail(p.substr(start));
                // A negated set therefore also accepts blanks and line ends unless the pattern
                // lists them.
                if (negate) set.flip();
                d.kind = Kind::Set;
                d.set = static_cast<int>(sets_.size());
                sets_.push_back(set);
                break;
            }
            default:
                return Fail(whole);
        }
        if (d.assign) ++assignments_;
        directives_.push_back(d);
    }
}

int ScanPattern::Scan(std::string_view text, std::vector<double>& values) const {
    // Room for every assigning conversion is made first, as the other overload writes through the
    // raw pointer. Afterwards the vector is cut to what was read, so it is empty when the result
    // is 0 or -1.
    values.assign(static_cast<size_t>(assignments_), 0.0);
    const int n = Scan(text, values.data(), assignments_);
    values.resize(static_cast<size_t>(n > 0 ? std::min(n, assignments_) : 0));
    return n;
}

int ScanPattern::Scan(std::string_view s, double* values, int capacity) const {
    if (!Valid()) return 0;
    size_t pos = 0;
    int assigned = 0;
    // Like the C library, the end of the text before any value was assigned is "end of
    // input" (-1), even after skipped fields.
    auto inputFailure = [&] { return assigned > 0 ? assigned : -1; };
    auto skipSpace = [&] {
        while (pos < s.size() && IsSpace(static_cast<unsigned char>(s[pos]))) ++pos;
    };
    for (const Directive& d : directives_) {
        switch (d.kind) {
            case Kind::Space:
                skipSpace();
                continue;
            case Kind::Literal:
                // Running out of text and meeting a different character give different results:
                // the pattern "A%d" returns -1 for "" but 0 for "B7".
                if (pos >= s.size()) return inputFailure();
                if (s[pos] != d.literal) return assigned;
                ++pos;
                continue;
            default:
                break;
        }
        // A set sees leading blanks as ordinary characters, as in scanf; the other conversions
        // skip them, and those blanks don't count towards the width.
        if (d.kind != Kind::Set) skipSpace();
        if (pos >= s.size()) return inputFailure();
        // A sign, decimal point and exponent all use up width: "%4lf" on "-1.234" reads -1.2 and
        // leaves "34".
        const size_t limit = d.width > 0 ? std::min(s.size(), pos + size_t(d.width)) : s.size();
        size_t end = pos;
        if (d.kind == Kind::Token) {
            while (end < limit && !IsSpace(static_cast<unsigned char>(s[end]))) ++end;
            pos = end;
            continue;
        }
        if (d.kind == Kind::Set) {
            const auto& set = sets_[static_cast<size_t>(d.set)];
            while (end < limit && set.test(static_cast<unsigned char>(s[end]))) ++end;
            // A set must match at least one character, even when it is only skipped.
            if (end == pos) return assigned;
            pos = end;
            continue;
        }
        // Numbers: the longest prefix that forms one, within the width.
        bool negative = false;
        // The sign is taken by hand because std::from_chars accepts no leading '+'.
        if (end < limit && (s[end] == '+' || s[end] == '-')) {
            negative = s[end] == '-';
            ++end;
        }
        const size_t digitsStart = end;
        size_t mantissaDigits = 0;
        while (end < limit && IsDigit(static_cast<unsigned char>(s[end]))) ++end, ++mantissaDigits;
        double value = 0.0;
        if (d.kind == Kind::Integer) {
            if (mantissaDigits == 0) return assigned;
            long long v = 0;
            const auto r = std::from_chars(s.data() + digitsStart, s.data() + end, v);
            // The magnitude is parsed without its sign, so 2147483648 passes only after a '-',
            // where it is the lowest 32-bit int.
            if (r.ec != std::errc() || v > INT_MAX + 1LL || (!negative && v > INT_MAX))
                return assigned;
            value = negative ? -double(v) : double(v);
        } else {
            // "nan", "inf" and "infinity" would pass sscanf; a depth never may be one.
            if (mantissaDigits == 0 && (StartsWithWord(s, end, "nan") || StartsWithWord(s, end, "inf")))
                return assigned;
            if (end < limit && s[end] == '.') {
                ++end;
                while (end < limit && IsDigit(static_cast<unsigned char>(s[end])))
                    ++end, ++mantissaDigits;
            }
            // Digits on both sides of the point were counted together: "5." and ".5" are numbers,
            // "." alone is not.
            if (mantissaDigits == 0) return assigned;
            // The exponent is taken only if a digit follows it within the width; otherwise "12e"
            // reads as 12 and the 'e' is left for the next directive.
            if (end < limit && (s[end] == 'e' || s[end] == 'E')) {
                size_t e = end + 1;
                if (e < limit && (s[e] == '+' || s[e] == '-')) ++e;
                if (e < limit && IsDigit(static_cast<unsigned char>(s[e]))) {
                    while (e < limit && IsDigit(static_cast<unsigned char>(s[e]))) ++e;
                    end = e;
                }
            }
            const auto r = std::from_chars(s.data() + digitsStart, s.data() + end, value,
                                           std::chars_format::general);
            // The parser must stop exactly at end, or the cursor would move past characters that
            // aren't part of the value. Overflow such as "1e999" is refused here as well.
            if (r.ec != std::errc() || r.ptr != s.data() + end || !std::isfinite(value))
                return assigned;
            if (negative) value = -value;
        }
        pos = end;
        // Skipped numbers went through the same checks, so a malformed one still stops the scan.
        if (d.assign) {
            if (assigned < capacity) values[assigned] = value;
            ++assigned;
        }
    }
    return assigned;
}

}  // namespace nvs
