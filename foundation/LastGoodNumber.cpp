/*
 * Reads a typed decimal number and holds the last one that lay within the bounds. Parse does the
 * reading for the other methods, and Judge classes a text without touching the object. Update and
 * Finish set good_ on every call but replace value_ only on success.
 */
#include "foundation/LastGoodNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace nvs {

std::optional<double> LastGoodNumber::Parse(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars takes no leading plus, so the sign comes off here; the digit check below then
    // refuses a second one, as in "+-5".
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and hexadecimal; only decimal numbers count.
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.'))
        return std::nullopt;
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v,
                                   std::chars_format::general);
    // Reading must reach the end of the text: "1,5" stops at the comma and is refused, not taken
    // as 1.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

bool LastGoodNumber::Update(std::string_view text) {
    const auto v = Parse(text);
    good_ = v.has_value() && *v >= lowest_ && *v <= highest_;
    if (good_) value_ = *v;
    return good_;
}

LastGoodNumber::Verdict LastGoodNumber::Judge(std::string_view text, double lowest, double highest) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Comes before Parse, which gives nothing for blank and for wrong text alike; all_of is true
    // for "".
    if (std::all_of(text.begin(), text.end(), blank)) return Verdict::Empty;
    const auto v = Parse(text);
    if (!v) return Verdict::NotANumber;
    return *v >= lowest && *v <= highest ? Verdict::Accepted : Verdict::OutOfRange;
}

LastGoodNumber::Verdict LastGoodNumber::Finish(std::string_view text) {
    const Verdict verdict = Judge(text, lowest_, highest_);
    good_ = verdict == Verdict::Accepted;
    // Accepted means Parse already succeeded on this same text, so the optional holds a number.
    if (good_) value_ = *Parse(text);
    return verdict;
}

}  // namespace nvs
