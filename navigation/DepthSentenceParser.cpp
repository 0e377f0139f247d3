#include "navigation/DepthSentenceParser.h"

#include <algorithm>

#include "gnss/NmeaSentence.h"

namespace nvs {

const std::vector<SounderFormat>& DepthSentenceParser::Formats() {
    using V = SounderValue;
    static const std::vector<SounderFormat> formats = {
        {"Norvik SMT", {"SMT"}, {V::HighDepth, V::Battery}, 2, "%*8s,%lf,%lf"},
        {"NMEA DPT", {"DPT"}, {V::HighDepth}, 1, "%*6s,%lf"},
        {"NMEA DBT", {"DBT"}, {V::HighDepth}, 1, "%*6s,%*lf,%*1s,%lf"},
        {"Norvik XDR HI", {"XDHI"}, {V::HighDepth}, 1, "%*8s,%lf"},
        {"Norvik XDR LO", {"XDHI", "XDLO"}, {V::LowDepth}, 1, "%*8s,%*lf,%*8s,%lf"},
        {"Norvik XDR H/L", {"XDHI", "XDLO"}, {V::HighDepth, V::LowDepth}, 2, "%*8s,%lf,%*8s,%lf"},
        {"ODC HI", {",B,"}, {V::HighDepth}, 1, "%*42s,%lf"},
        {"OTHER", {}, {V::HighDepth}, 1, ""},
    };
    return formats;
}

const SounderFormat* DepthSentenceParser::FindFormat(std::string_view name) {
    for (const SounderFormat& f : Formats())
        if (f.name == name) return &f;
    return nullptr;
}

std::string_view DepthSentenceParser::DefaultPattern(std::string_view name) {
    const SounderFormat* f = FindFormat(name);
    return f ? f->defaultPattern : std::string_view();
}

bool DepthSentenceParser::HasLowDepth(std::string_view name) {
    return name == "Norvik XDR LO" || name == "Norvik XDR H/L";
}

bool DepthSentenceParser::PatternFits(std::string_view formatName, std::string_view pattern) {
    const SounderFormat* format = FindFormat(formatName);
    if (!format) return true;
    const ScanPattern compiled(pattern);
    return compiled.Valid() && compiled.Assignments() == format->required;
}

std::string DepthSentenceParser::PatternInUse(std::string_view formatName, std::string_view pattern) {
    const std::string_view own = DefaultPattern(formatName);
    if (own.empty() || PatternFits(formatName, pattern)) return std::string(pattern);
    return std::string(own);
}

DepthSentenceParser::Result DepthSentenceParser::Parse(std::string_view formatName,
                                                       std::string_view pattern,
                                                       std::string_view line) {
    Result result;
    const SounderFormat* format = FindFormat(formatName);
    if (!format) {
        result.reason = "\"" + std::string(formatName) + "\" is none of the sounder formats.";
        return result;
    }
    for (std::string_view marker : format->markers)
        if (line.find(marker) == std::string_view::npos) {
            result.reason = "The line does not hold \"" + std::string(marker) + "\", the mark of the format " +
                            std::string(format->name) + ".";
            return result;
        }

    result.outcome = Outcome::Corrupt;
    // A sentence that carries a checksum and fails it was damaged on the way: none of its
    // numbers is a depth (018.98 m arriving as 018.93 m would be a false sounding).
    if (!line.empty() && (line[0] == '$' || line[0] == '!') &&
        NmeaSentence::CheckChecksum(line) == NmeaChecksum::Invalid) {
        result.reason = "checksum does not match";
        return result;
    }
    if (compiled_.Text() != pattern) compiled_ = ScanPattern(pattern);
    if (!compiled_.Valid()) {
        result.reason = compiled_.Error();
        return result;
    }
    double values[2] = {0.0, 0.0};
    const int slots = static_cast<int>(format->values.size());
    result.valuesRead = compiled_.Scan(line, values, slots);
    const int stored = result.valuesRead > 0 ? std::min(result.valuesRead, slots) : 0;
    for (int i = 0; i < stored; ++i) {
        switch (format->values[size_t(i)]) {
            case SounderValue::HighDepth: result.rawHigh = values[i]; break;
            case SounderValue::LowDepth: result.rawLow = values[i]; break;
            case SounderValue::Battery: result.battery = values[i]; break;
        }
    }
    if (result.valuesRead != format->required) {
        result.reason = "The line gave " + std::to_string(std::max(result.valuesRead, 0)) +
                        " of the " + std::to_string(format->required) + " values of the format " +
                        std::string(format->name) + ".";
        return result;
    }
    result.outcome = Outcome::Parsed;
    result.hasBattery = format->name == "Norvik SMT";
    return result;
}

}  // namespace nvs
