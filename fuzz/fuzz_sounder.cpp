// Sounder lines from a port are untrusted: every format's parser, and the pattern reader
// with a pattern taken from the input itself (the user types patterns too).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/DepthSentenceParser.h"
#include "platform/ScanPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    nvs::DepthSentenceParser parser;
    for (const auto& format : nvs::DepthSentenceParser::Formats()) {
        const auto r = parser.Parse(format.name, format.defaultPattern, input);
        if (r.outcome != nvs::DepthSentenceParser::Outcome::Ignored && r.rawHigh != r.rawHigh)
            __builtin_trap();  // a non-finite depth must never come out
    }
    // First line: a pattern; the rest: the text it reads.
    const size_t cut = input.find('\n');
    if (cut != std::string_view::npos) {
        const nvs::ScanPattern pattern(input.substr(0, cut));
        std::vector<double> values;
        const int n = pattern.Scan(input.substr(cut + 1), values);
        if (n > pattern.Assignments()) __builtin_trap();
        for (double v : values)
            if (!(v - v == 0)) __builtin_trap();  // finite only
        parser.Parse("OTHER", input.substr(0, cut), input.substr(cut + 1));
    }
    return 0;
}
