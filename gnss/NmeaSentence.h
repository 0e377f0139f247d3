#pragma once
// Pieces every NMEA 0183 sentence handler needs: the checksum, the body before '*', the
// three-letter tag, comma-separated fields and the number forms of those fields.
//
// A sentence looks like "$GPGGA,...,...*hh": '$', a two-letter talker, a three-letter tag, fields
// separated by ',', and optionally '*' and two hexadecimal digits, the exclusive-or of every byte
// between '$' and '*'. Qt-free and allocation-free.
#include <array>
#include <cstddef>
#include <string_view>

namespace nvs {

enum class NmeaChecksum {
    Absent,   // no '*': nothing to check
    Valid,    // '*hh' matches the body
    Invalid,  // '*' without two hex digits, or hh does not match: a corrupted sentence
};

// The fields of one sentence: N separators give N + 1 fields, empty ones included. Only the
// first kCapacity fields are kept as views, but Count() counts them all.
class NmeaFields {
public:
    static constexpr size_t kCapacity = 40;
    size_t Count() const { return count_; }
    // Field i, or an empty view when the sentence has fewer (or more than kCapacity) fields.
    std::string_view operator[](size_t i) const { return i < count_ && i < kCapacity ? fields_[i] : std::string_view(); }
    void Split(std::string_view text, char separator = ',');

private:
    std::array<std::string_view, kCapacity> fields_{};
    size_t count_ = 0;
};

class NmeaSentence {
public:
    static NmeaChecksum CheckChecksum(std::string_view line);
    // The line cut before its first '*'.
    static std::string_view Body(std::string_view line);
    // Characters 4 to 6 of the body, the tag after '$' and the talker ("GGA" of "$GNGGA"); empty
    // when the body is shorter than 6 characters.
    static std::string_view Tag(std::string_view body);

    // The whole field as a decimal number; 0 when it is not one (C locale, never a comma).
    static double ToNumber(std::string_view field);
    // The whole field as a decimal integer; 0 when it is not one.
    static int ToInteger(std::string_view field);
    // NMEA "ddmm.mmmm" / "dddmm.mmmm" with its hemisphere letter -> signed degrees. Three degree
    // digits for "E"/"W", two otherwise; 0 for an empty value or one whose '.' is missing or
    // stands among the first two characters. "4807.038","N" -> 48.1173; "4807.038","S" -> -48.1173.
    static double ParseLatLon(std::string_view value, std::string_view hemisphere);
};

}  // namespace nvs
