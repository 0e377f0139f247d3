/*
 * Checks, cuts and converts sentence text through views into the caller's buffer, so the line must
 * outlive the fields split from it. The number conversions give 0 for unusable text, and
 * ParseLatLon builds on them; a caller that must tell an empty field from a real zero has to look
 * at the field itself.
 */
#include "gnss/NmeaSentence.h"

#include <charconv>
#include <cmath>

namespace nvs {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void NmeaFields::Split(std::string_view text, char separator) {
    count_ = 0;
    size_t start = 0;
    // Runs one past the last character so that the end of the text closes the last field: "a,,b"
    // gives "a", "" and "b", and empty text gives one empty field.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != separator) continue;
        if (count_ < kCapacity) fields_[count_] = text.substr(start, i - start);
        ++count_;
        start = i + 1;
    }
}

NmeaChecksum NmeaSentence::CheckChecksum(std::string_view line) {
    const size_t star = line.find('*');
    if (star == std::string_view::npos) return NmeaChecksum::Absent;
    // With '*' at index 10 the line needs 13 characters; whatever follows the two digits is
    // ignored.
    if (line.size() < star + 3) return NmeaChecksum::Invalid;
    const int high = HexValue(line[star + 1]);
    const int low = HexValue(line[star + 2]);
    if (high < 0 || low < 0) return NmeaChecksum::Invalid;
    unsigned sum = 0;
    // The sum starts after the leading '$' (or '!' of encapsulated sentences).
    const size_t first = (!line.empty() && (line[0] == '$' || line[0] == '!')) ? 1 : 0;
    for (size_t i = first; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    return sum == static_cast<unsigned>(high * 16 + low) ? NmeaChecksum::Valid : NmeaChecksum::Invalid;
}

std::string_view NmeaSentence::Body(std::string_view line) {
    const size_t star = line.find('*');
    return star == std::string_view::npos ? line : line.substr(0, star);
}

std::string_view NmeaSentence::Tag(std::string_view body) {
    if (body.size() < 6) return {};
    return body.substr(3, 3);
}

double NmeaSentence::ToNumber(std::string_view field) {
    // from_chars takes a leading minus but no plus.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return 0.0;
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end check refuses "12abc"; the finite check is needed because from_chars also reads
    // "inf" and "nan".
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return 0.0;
    return value;
}

int NmeaSentence::ToInteger(std::string_view field) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // "12.5" stops at the dot and gives 0, as does a value outside int's range.
    if (error != std::errc() || end != field.data() + field.size()) return 0;
    return value;
}

double NmeaSentence::ParseLatLon(std::string_view value, std::string_view hemisphere) {
    if (value.empty()) return 0.0;
    const size_t dot = value.find('.');
    if (dot == std::string_view::npos || dot < 2) return 0.0;
    // "01131.000" with "E" splits into 011 and 31.000, so 11 + 31 / 60 = 11.5167.
    const size_t degreeDigits = (hemisphere == "E" || hemisphere == "W") ? 3 : 2;
    const std::string_view degreesText = value.substr(0, degreeDigits);
    const std::string_view minutesText = degreeDigits < value.size() ? value.substr(degreeDigits) : std::string_view();
    double result = ToNumber(degreesText) + ToNumber(minutesText) / 60.0;
    if (hemisphere == "S" || hemisphere == "W") result = -result;
    return result;
}

}  // namespace nvs
