#include "canvas/DrawingCodec.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace nvs {

namespace {
constexpr char kMagic[4] = {'N', 'V', 'P', '1'};
}

std::optional<std::string> DrawingCodec::Compress(std::string_view text) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return std::nullopt;
    std::string out(kMagic, 4);
    const uLong bound = deflateBound(&z, static_cast<uLong>(text.size()));
    out.resize(4 + bound);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + 4);
    // deflateBound covers the whole input in one call; feed it in pieces zlib's uInt holds.
    int rc = Z_OK;
    std::size_t fed = 0;
    do {
        const std::size_t piece = std::min<std::size_t>(text.size() - fed, UINT_MAX / 2);
        z.avail_in = static_cast<uInt>(piece);
        fed += piece;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - 4 - z.total_out, UINT_MAX / 2));
        rc = deflate(&z, fed == text.size() ? Z_FINISH : Z_NO_FLUSH);
    } while (rc == Z_OK && fed < text.size());
    while (rc == Z_OK) {
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - 4 - z.total_out, UINT_MAX / 2));
        rc = deflate(&z, Z_FINISH);
    }
    const uLong produced = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    out.resize(4 + produced);
    return out;
}

std::optional<std::string> DrawingCodec::Decode(std::string_view bytes, std::size_t maxText) {
    if (bytes.size() < 4 || bytes.compare(0, 4, std::string_view(kMagic, 4)) != 0) {
        if (bytes.size() > maxText) return std::nullopt;
        return std::string(bytes);
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[4096];
    std::size_t pos = 4;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            if (pos >= bytes.size()) break;  // truncated stream
            const std::size_t piece = std::min<std::size_t>(bytes.size() - pos, 1u << 20);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + pos));
            z.avail_in = static_cast<uInt>(piece);
            pos += piece;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const std::size_t got = sizeof buffer - z.avail_out;
        if (out.size() + got > maxText) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(buffer, got);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace nvs
