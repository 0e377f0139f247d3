/*
 * Runs the cheap tests on status, length and leading bytes first and decodes only a body that
 * passes them, then insists on the exact tile size. Downloads and disk files share this path, the
 * latter with a status of 200 filled in by CheckBytes.
 */
#include "canvas/TileAcceptance.h"

#include "canvas/TileMath.h"

namespace nvs {

TileVerdict TileAcceptance::Check(long httpStatus, const std::uint8_t* body, std::size_t size,
                                  JpegImage* image) {
    if (httpStatus != 200) return TileVerdict::BadStatus;
    if (body == nullptr || size == 0) return TileVerdict::EmptyBody;
    if (size >= kMaxTileBytes) return TileVerdict::TooLarge;
    if (!JpegDecoder::LooksLikeJpeg(body, size)) return TileVerdict::NotJpeg;
    JpegImage local;
    // Pixels go straight into the caller's image; the local one serves callers who want only the
    // verdict.
    JpegImage& out = image != nullptr ? *image : local;
    switch (JpegDecoder::Decode(body, size, out, kTileSize, kTileSize)) {
        case JpegDecoder::Result::Ok:
            break;
        case JpegDecoder::Result::TooLarge:
            // The decoder's TooLarge is about the picture, while the verdict of that name is about
            // the byte count.
            return TileVerdict::WrongSize;
        case JpegDecoder::Result::NotJpeg:
            return TileVerdict::NotJpeg;
        case JpegDecoder::Result::Corrupt:
            return TileVerdict::Undecodable;
    }
    if (out.width != kTileSize || out.height != kTileSize) {
        // The caller's image is emptied so that no pixels of a refused tile remain in it.
        out = JpegImage{};
        return TileVerdict::WrongSize;
    }
    return TileVerdict::Accepted;
}

const char* TileAcceptance::Describe(TileVerdict v) {
    switch (v) {
        case TileVerdict::Accepted: return "accepted";
        case TileVerdict::BadStatus: return "HTTP status is not 200";
        case TileVerdict::EmptyBody: return "empty body";
        case TileVerdict::TooLarge: return "body of 1 MiB or more";
        case TileVerdict::NotJpeg: return "not a JPEG";
        case TileVerdict::Undecodable: return "JPEG does not decode";
        case TileVerdict::WrongSize: return "image is not 256 x 256";
    }
    return "unknown";
}

}  // namespace nvs
