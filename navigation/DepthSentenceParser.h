#pragma once
// Reads one echo-sounder line with the sounder format chosen in the settings window.
//
// The formats and their markers, values and default patterns are the one table of
// gnss/SounderFormat.h. Example lines: "$SMT0001,12.34,87.5", "$SDDPT,7.25,0.5*62".
//
// The pattern always comes from the user's edit and is read with ScanPattern, never sscanf;
// the checksum is not examined. A line is Ignored (unknown format, marker missing: nothing
// may change), Parsed (exactly the required number of values), or Corrupt. Values read
// before a failure are kept in a Corrupt result, as the survey writer still uses a non-zero
// raw high depth. Non-finite numbers are never read. Plain C++, no Qt.
#include <string>
#include <string_view>
#include <vector>

#include "gnss/SounderFormat.h"
#include "platform/ScanPattern.h"

namespace nvs {

class DepthSentenceParser {
public:
    enum class Outcome { Ignored, Parsed, Corrupt };
    struct Result {
        Outcome outcome = Outcome::Ignored;
        double rawHigh = 0.0;
        double rawLow = 0.0;
        double battery = 0.0;
        bool hasBattery = false;  // a parsed "Norvik SMT" line
        int valuesRead = -1;      // ScanPattern's count (-1: the line ended first)
        std::string reason;       // why a line is Corrupt or Ignored
    };

    static const std::vector<SounderFormat>& Formats();
    static const SounderFormat* FindFormat(std::string_view name);
    // The pattern the settings window puts in its edit when the format is chosen.
    static std::string_view DefaultPattern(std::string_view name);
    // Formats whose low-frequency depth is shown ("Norvik XDR LO", "Norvik XDR H/L").
    static bool HasLowDepth(std::string_view name);
    // True when the pattern reads the format's values from a line of the format
    // (SounderFormat::Fits). An unknown format name has no values to fit: any pattern fits it.
    static bool PatternFits(std::string_view formatName, std::string_view pattern);
    // The pattern to use with the format: the given one when it fits, else the format's own
    // (the given one when the format has none of its own, as "OTHER").
    static std::string PatternInUse(std::string_view formatName, std::string_view pattern);

    // Reads a trimmed line. The compiled pattern is kept while the pattern text stays the same.
    Result Parse(std::string_view formatName, std::string_view pattern, std::string_view line);

    // The error of the current pattern ("" when it is usable), for the settings window.
    const std::string& PatternError() const { return compiled_.Error(); }

private:
    ScanPattern compiled_;
};

}  // namespace nvs
