#pragma once
// The one rule that decides whether bytes are a usable map tile, for downloads and for files
// found in the disk cache alike: HTTP status 200, a body of at least one byte and under 1 MiB,
// starting as a JPEG and decoding completely to exactly 256 x 256 pixels. Anything else is
// dropped and never cached. No Qt (fuzzed).
#include <cstddef>
#include <cstdint>

#include "canvas/JpegDecoder.h"

namespace nvs {

// A tile body must be smaller than this.
inline constexpr std::size_t kMaxTileBytes = std::size_t(1) << 20;

enum class TileVerdict { Accepted, BadStatus, EmptyBody, TooLarge, NotJpeg, Undecodable, WrongSize };

class TileAcceptance {
public:
    // Checks a downloaded tile. On Accepted, `image` (when given) holds the decoded pixels.
    static TileVerdict Check(long httpStatus, const std::uint8_t* body, std::size_t size,
                             JpegImage* image);
    // The same check for bytes read from the disk cache (no status to look at).
    static TileVerdict CheckBytes(const std::uint8_t* body, std::size_t size, JpegImage* image) {
        return Check(200, body, size, image);
    }
    static const char* Describe(TileVerdict verdict);
};

}  // namespace nvs
