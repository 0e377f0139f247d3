// Sound-velocity files come from instruments and hand edits: the file reader, the three
// profile stages on what it read, the column reader and the format detection.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/SoundVelocityFiles.h"
#include "tools/SoundVelocityProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto text = nvs::SoundVelocityFiles::DecodeText(bytes);
    using Profile = nvs::SoundVelocityProfile;
    // Gives a depth of 0 to 63, so a byte of 65 means 1. The byte also remains part of the text.
    const int maxDepth = size > 0 ? data[0] % 64 : 0;
    for (bool svFirst : {true, false}) {
        Profile::Parameters p;
        p.svFirst = svFirst;
        p.maxDepth = maxDepth;
        const auto detected = nvs::SoundVelocityFiles::DetectFormat(text.lines);
        // Only the first round uses a detected pattern; the second keeps the default one, so both
        // get run.
        if (detected.found && svFirst) p.pattern = detected.pattern;
        const auto e = Profile::Extract(text.lines, p, [](const nvs::SvMessage&) { return true; });
        // When a stage fails, the next gets the original lines instead, so a bad file still
        // reaches all three stages.
        const auto a = Profile::Average(e.ok ? e.lines : text.lines, maxDepth);
        const auto c = Profile::MakeColumn(a.ok ? a.lines : text.lines, maxDepth);
        // Entries run from depth 0 to maxDepth inclusive: a maxDepth of 5 needs 6.
        if (c.ok && c.velocities.size() != size_t(maxDepth) + 1) __builtin_trap();
        for (double v : c.velocities)
            if (!(v > 1300 && v < 1700)) __builtin_trap();
    }
    const auto column = Profile::ReadColumn(text.lines);
    for (double v : column.velocities)
        if (!(v > 1300 && v < 1700)) __builtin_trap();
    return 0;
}
