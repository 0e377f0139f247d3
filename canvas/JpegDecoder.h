#pragma once
// JPEG decoding from memory with libjpeg, safe on hostile input.
//
// libjpeg's default error handler prints and calls exit(); ours jumps back out of the decoder
// and reports a failure, so a corrupt tile can never end the program. Warnings about corrupt
// data (a truncated stream, bad Huffman codes) count as failures too: a tile that only half
// arrived must not be cached as if it were whole. Image size is checked from the header before
// any pixel memory is allocated, and streams with an absurd number of progressive scans are
// cut short. No Qt, so the fuzzer can drive it directly.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nvs {

struct JpegImage {
    int width = 0;
    int height = 0;
    // width * height pixels, row by row from the top, each 0xFFRRGGBB (the memory layout of
    // QImage::Format_RGB32 on this little-endian platform).
    std::vector<std::uint32_t> pixels;
};

class JpegDecoder {
public:
    enum class Result { Ok, NotJpeg, TooLarge, Corrupt };

    // True when the bytes begin with a JPEG start-of-image marker followed by another marker.
    static bool LooksLikeJpeg(const std::uint8_t* data, std::size_t size);

    // Decodes a whole JPEG. Images wider than maxWidth or taller than maxHeight are refused
    // before decoding (TooLarge). On any failure `out` is left empty.
    static Result Decode(const std::uint8_t* data, std::size_t size, JpegImage& out,
                         int maxWidth = 4096, int maxHeight = 4096);
};

}  // namespace nvs
