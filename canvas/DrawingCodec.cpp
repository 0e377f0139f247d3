#include "canvas/DrawingCodec.h"

#include "platform/ParallelFor.h"
#include "platform/SystemPages.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace nvs {

namespace {
constexpr char kMagic[4] = {'N', 'V', 'P', '1'};
}

namespace {

// A day's drawing is tens of megabytes of text. It is deflated in pieces on several threads,
// each piece primed with the 32 KiB before it (so the result is as small as one pass) and
// ended on a byte boundary with a sync flush, the last one with the final block. The pieces
// joined make one ordinary zlib stream, readable by any inflater.
constexpr std::size_t kPiece = 4u << 20;
constexpr std::size_t kWindow = 32u << 10;

bool DeflatePiece(std::string_view text, std::size_t begin, std::size_t end, bool last, std::string& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    if (begin > 0) {
        const std::size_t from = begin > kWindow ? begin - kWindow : 0;
        if (deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(text.data() + from),
                                 static_cast<uInt>(begin - from)) != Z_OK) {
            deflateEnd(&z);
            return false;
        }
    }
    // Room for the worst case, most of it never written: faulted in at once rather than a
    // page at a time as the zeroing of resize touches it.
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(end - begin)) + 16;
    out.reserve(bound);
    PrefaultForWrite(out.data(), bound);
    out.resize(bound);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + begin));
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    int rc = deflate(&z, flush);
    while (rc == Z_OK && (last || z.avail_in > 0) && z.avail_out > 0) rc = deflate(&z, flush);
    const bool ok = last ? rc == Z_STREAM_END : (rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_in == 0;
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

}  // namespace

std::optional<std::string> DrawingCodec::Compress(std::string_view text) {
    const std::size_t count = text.empty() ? 1 : (text.size() + kPiece - 1) / kPiece;
    std::vector<std::string> pieces(count);
    std::vector<uLong> sums(count, 0);
    std::vector<char> ok(count, 0);
    auto work = [&](std::size_t i) {
        const std::size_t begin = i * kPiece, end = std::min(text.size(), begin + kPiece);
        try {
            ok[i] = DeflatePiece(text, begin, end, i + 1 == count, pieces[i]) ? 1 : 0;
        } catch (const std::bad_alloc&) {
            ok[i] = 0;  // reported as a failed save, never a dead program
        }
        sums[i] = adler32_z(adler32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data() + begin), end - begin);
    };
    ParallelFor(count, work);
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return std::nullopt;

    uLong adler = sums[0];
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t length = std::min(text.size(), (i + 1) * kPiece) - i * kPiece;
        adler = adler32_combine(adler, sums[i], static_cast<z_off_t>(length));
    }
    std::size_t total = 4 + 2 + 4;
    for (const std::string& p : pieces) total += p.size();
    std::string out;
    out.reserve(total);
    PrefaultForWrite(out.data(), total);
    out.append(kMagic, 4);
    out.push_back(static_cast<char>(0x78));  // deflate, 32 KiB window
    out.push_back(static_cast<char>(0x9C));  // default level; (0x78 << 8 | 0x9C) % 31 == 0
    for (const std::string& p : pieces) out += p;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((adler >> shift) & 0xFF));
    return out;
}

std::optional<std::string> DrawingCodec::Decode(std::string_view bytes, std::size_t maxText) {
    if (bytes.size() < 4 || bytes.compare(0, 4, std::string_view(kMagic, 4)) != 0) {
        if (bytes.size() > maxText) return std::nullopt;
        return std::string(bytes);
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    // Inflated straight into the result, grown in large steps: a day's drawing is tens of
    // megabytes, and copying it through a small buffer costs more than inflating it.
    std::string out;
    std::size_t capacity = std::min<std::size_t>(maxText + 1, std::max<std::size_t>(bytes.size() * 16, 1u << 16));  // drawing text deflates about 12:1
    // Faulted in at once (in huge pages where the kernel gives them) instead of a page at a
    // time as inflate first writes each one.
    out.reserve(capacity);
    PrefaultForWrite(out.data(), capacity);
    out.resize(capacity);
    std::size_t pos = 4;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            if (pos >= bytes.size()) break;  // truncated stream
            const std::size_t piece = std::min<std::size_t>(bytes.size() - pos, 1u << 30);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + pos));
            z.avail_in = static_cast<uInt>(piece);
            pos += piece;
        }
        if (z.total_out >= capacity) {
            if (capacity > maxText) {
                rc = Z_MEM_ERROR;  // more text than allowed
                break;
            }
            capacity = std::min<std::size_t>(maxText + 1, capacity * 2);
            out.resize(capacity);
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity - z.total_out, 1u << 30));
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
    }
    const std::size_t produced = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced > maxText) return std::nullopt;
    out.resize(produced);
    return out;
}

}  // namespace nvs
