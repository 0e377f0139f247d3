#pragma once
// Reads the decimal numbers of the geodesy texts, left to right.
//
// A number is an optional sign followed by a decimal floating-point literal (fraction and
// exponent optional), as "%lf" reads it, but stricter in three ways that keep a half-read
// text from passing as a good one:
//  - the literal must end at white space or at the end of the text, so "100,5" (a decimal
//    comma) is not read as 100 with ",5" left over;
//  - "nan", "inf" and literals outside the double range are not numbers;
//  - hexadecimal literals are not numbers.
// White space is blank, TAB, CR and LF. Reading stops for good at the first token that is
// not a number; callers count what they got. Locale-free: the decimal separator is always
// the period.
#include <cstddef>
#include <string_view>

namespace nvs::geodesy {

class NumberScanner {
public:
    explicit NumberScanner(std::string_view text) : rest_(text) {}

    // Reads the next number; false at the end of the text or at a token that is not a number
    // (after which every further read fails too).
    bool Next(double& value);
    // Reads up to `count` numbers into `out`; returns how many were read.
    std::size_t Read(double* out, std::size_t count);
    // Skips one white-space separated word of at most `maxChars` characters, as "%*20s"
    // does: a longer word is cut there and its remainder is the next field. False at the end.
    bool SkipWord(std::size_t maxChars);
    // True when nothing but white space is left and no bad token stopped the reading.
    bool AtEnd();

private:
    void SkipSpace();
    std::string_view rest_;
    bool stopped_ = false;
};

inline bool IsGeodesySpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace nvs::geodesy
