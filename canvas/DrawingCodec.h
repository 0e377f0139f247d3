#pragma once
// The bytes of a project drawing file: the four characters "NVP1" and one zlib stream holding
// the drawing text, or the drawing text itself (plain form). Free of Qt so it can be fuzzed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "canvas/MapLimits.h"

namespace nvs {

class DrawingCodec {
public:
    // No drawing text is taken beyond this size: a damaged or hostile stream that inflates
    // without end must not take the machine's memory. Saving refuses a larger text, so every
    // project the program writes stays below it (canvas/MapLimits.h).
    static constexpr std::size_t MaxTextBytes = MapLimits::kMaxDrawingTextBytes;

    // "NVP1" and the text deflated at zlib's default level with the standard window.
    // Nothing when zlib fails.
    static std::optional<std::string> Compress(std::string_view text);
    // The drawing text held by a file's bytes: inflated when they start with "NVP1", else the
    // bytes themselves. Nothing when the stream is damaged or truncated, or when the text
    // would exceed maxText.
    static std::optional<std::string> Decode(std::string_view fileBytes, std::size_t maxText = MaxTextBytes);
};

}  // namespace nvs
