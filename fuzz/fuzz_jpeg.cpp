// Fuzzes the tile acceptance rule and the JPEG decoder under it: any bytes must give a verdict,
// never a crash, a leak or an exit; an accepted tile is always exactly 256 x 256 pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canvas/JpegDecoder.h"
#include "canvas/TileAcceptance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nvs::JpegImage image;
    const nvs::TileVerdict verdict = nvs::TileAcceptance::Check(200, data, size, &image);
    if (verdict == nvs::TileVerdict::Accepted &&
        (image.width != 256 || image.height != 256 || image.pixels.size() != 256u * 256u))
        std::abort();
    if (verdict != nvs::TileVerdict::Accepted && !image.pixels.empty()) std::abort();

    // The decoder alone, with a small size limit, so bigger images get decoded too.
    nvs::JpegImage any;
    if (nvs::JpegDecoder::Decode(data, size, any, 1024, 1024) == nvs::JpegDecoder::Result::Ok &&
        any.pixels.size() != std::size_t(any.width) * std::size_t(any.height))
        std::abort();
    return 0;
}
