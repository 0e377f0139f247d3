/*
 * Sorts a sounder line into ignored, corrupt or parsed through a fixed series of checks: format
 * name, markers, checksum, pattern, then number of values. The format table supplies the rules and
 * the reading, while the parser keeps only the last compiled pattern between calls. The remaining
 * functions look up a format by name and settle which pattern goes with it.
 */
#include "navigation/DepthSentenceParser.h"

#include <algorithm>

#include "gnss/NmeaSentence.h"

namespace nvs {

const std::vector<SounderFormat>& DepthSentenceParser::Formats() { return SounderFormat::All(); }

const SounderFormat* DepthSentenceParser::FindFormat(std::string_view name) {
    return SounderFormat::Find(name);
}

std::string_view DepthSentenceParser::DefaultPattern(std::string_view name) {
    const SounderFormat* f = FindFormat(name);
    return f ? f->defaultPattern : std::string_view();
}

bool DepthSentenceParser::HasLowDepth(std::string_view name) {
    const SounderFormat* f = FindFormat(name);
    return f != nullptr && f->lowFrequencyRow;
}

bool DepthSentenceParser::PatternFits(std::string_view formatName, std::string_view pattern) {
    const SounderFormat* format = FindFormat(formatName);
    return format == nullptr || format->Fits(pattern);
}

std::string DepthSentenceParser::PatternInUse(std::string_view formatName, std::string_view pattern) {
    const std::string_view own = DefaultPattern(formatName);
    // An empty own pattern means an unknown format or one without a default; there is nothing to
    // fall back on, so the given pattern stands even if it does not fit.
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
    // Every marker must occur, anywhere in the line; the first one missing leaves the outcome at
    // Ignored.
    for (std::string_view marker : format->markers)
        if (line.find(marker) == std::string_view::npos) {
            result.reason = "The line does not hold \"" + std::string(marker) + "\", the mark of the format " +
                            std::string(format->name) + ".";
            return result;
        }

    // From here the line belongs to the format, so each early return below reports Corrupt; only
    // passing the last check changes that.
    result.outcome = Outcome::Corrupt;
    // A sentence that carries a checksum and fails it was damaged on the way: none of its
    // numbers is a depth (018.98 m arriving as 018.93 m would be a false sounding).
    if (!line.empty() && (line[0] == '$' || line[0] == '!') &&
        NmeaSentence::CheckChecksum(line) == NmeaChecksum::Invalid) {
        result.reason = "checksum does not match";
        return result;
    }
    // Compiling is skipped while the text is unchanged. PatternError therefore speaks of the last
    // pattern that got this far, not of one whose line was ignored or failed its checksum.
    if (compiled_.Text() != pattern) compiled_ = ScanPattern(pattern);
    if (!compiled_.Valid()) {
        result.reason = compiled_.Error();
        return result;
    }
    const SounderFormat::Reading read = format->Read(compiled_, line);
    result.valuesRead = read.count;
    result.rawHigh = read.high;
    result.rawLow = read.low;
    result.battery = read.battery;
    // Copied before this check, the values survive in a Corrupt result. A count of -1 fails too
    // and is worded as 0 in the reason.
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
