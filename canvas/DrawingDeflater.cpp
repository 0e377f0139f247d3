#include "canvas/DrawingDeflater.h"

#include "platform/ParallelFor.h"
#include "platform/SystemPages.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include <unistd.h>

namespace nvs {

namespace {

constexpr char kHead[6] = {'N', 'V', 'P', '1',
                           static_cast<char>(0x78),   // deflate, 32 KiB window
                           static_cast<char>(0x9C)};  // default level; (0x78 << 8 | 0x9C) % 31 == 0

std::size_t PiecesAtOnce(std::size_t asked) {
    if (asked > 0) return asked;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

std::size_t PageRounded(std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

struct PieceResult {
    std::size_t bytes = 0;
    unsigned long adler = 0;
    bool ok = false;
};

// One piece deflated as DrawingCodec::Compress deflates it: primed with the text before it,
// ended on a byte boundary with a sync flush, the last one with the final block. Its output
// goes to out, grown when it is too small; the part of it never written is never touched,
// so it costs no memory.
PieceResult DeflatePiece(const char* dictionary, std::size_t dictionaryBytes, const char* text, std::size_t bytes,
                         bool last, std::unique_ptr<char[]>& out, std::size_t& outCapacity) {
    PieceResult result;
    result.adler = adler32_z(adler32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(text), bytes);
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return result;
    try {
        if (dictionaryBytes > 0 && deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary),
                                                        static_cast<uInt>(dictionaryBytes)) != Z_OK) {
            deflateEnd(&z);
            return result;
        }
        const std::size_t bound = deflateBound(&z, static_cast<uLong>(bytes)) + 16;
        if (outCapacity < bound) {
            out.reset();
            outCapacity = 0;
            out.reset(new char[bound]);  // not zeroed: pages never written stay unused
            outCapacity = bound;
        }
    } catch (const std::bad_alloc&) {
        deflateEnd(&z);
        return result;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
    z.avail_in = static_cast<uInt>(bytes);
    z.next_out = reinterpret_cast<Bytef*>(out.get());
    z.avail_out = static_cast<uInt>(outCapacity);
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    int rc = deflate(&z, flush);
    while (rc == Z_OK && (last || z.avail_in > 0) && z.avail_out > 0) rc = deflate(&z, flush);
    result.ok = last ? rc == Z_STREAM_END : (rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_in == 0;
    result.bytes = z.total_out;
    deflateEnd(&z);
    return result;
}

}  // namespace

DrawingDeflater::DrawingDeflater(Sink sink, std::size_t piecesAtOnce)
    : sink_(std::move(sink)), pieces_(PiecesAtOnce(piecesAtOnce)), capacity_(PageRounded(kWindow + pieces_ * kPiece)) {
    // On huge pages where the kernel has them, faulted in as the text reaches them (a small
    // drawing touches little of it), and given back to the system when the deflater goes.
    held_ = static_cast<char*>(TakeAlignedPages(capacity_, std::size_t(2) << 20, false));
    if (!held_) throw std::bad_alloc();
    out_.resize(pieces_);
    outCapacity_.assign(pieces_, 0);
}

DrawingDeflater::~DrawingDeflater() { GivePages(held_, capacity_); }

bool DrawingDeflater::Append(std::string_view text) {
    while (!failed_ && !text.empty()) {
        // Whole pieces after the text that primes the first of them.
        const std::size_t limit = window_ + pieces_ * kPiece;
        if (used_ == limit && !Deflate(false)) return false;  // more follows: no piece is the last
        const std::size_t take = std::min(window_ + pieces_ * kPiece - used_, text.size());
        std::memcpy(held_ + used_, text.data(), take);
        used_ += take;
        total_ += take;
        text.remove_prefix(take);
    }
    return !failed_;
}

bool DrawingDeflater::Finish() { return !failed_ && Deflate(true); }

// Deflates the held text in pieces. Unless last, only whole pieces are deflated (the text
// always fills them then), and the last kWindow bytes stay to prime the next piece.
bool DrawingDeflater::Deflate(bool last) {
    const std::size_t text = used_ - window_;
    const std::size_t count = last ? std::max<std::size_t>(1, (text + kPiece - 1) / kPiece) : text / kPiece;
    std::vector<PieceResult> results(count);
    ParallelFor(count, [&](std::size_t i) {
        const std::size_t begin = window_ + i * kPiece, end = std::min(used_, begin + kPiece);
        const std::size_t dictionary = std::min(begin, kWindow);
        results[i] = DeflatePiece(held_ + begin - dictionary, dictionary, held_ + begin, end - begin,
                                  last && i + 1 == count, out_[i], outCapacity_[i]);
    });
    try {
        if (!started_) {
            started_ = true;
            if (!sink_(std::string_view(kHead, sizeof kHead))) return failed_ = true, false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!results[i].ok) return failed_ = true, false;
            const std::size_t length = std::min(used_, window_ + (i + 1) * kPiece) - (window_ + i * kPiece);
            adler_ = adler32_combine(adler_, results[i].adler, static_cast<z_off_t>(length));
            if (!sink_(std::string_view(out_[i].get(), results[i].bytes))) return failed_ = true, false;
        }
        if (last) {
            char tail[4];
            for (int k = 0; k < 4; ++k) tail[k] = static_cast<char>((adler_ >> (24 - 8 * k)) & 0xFF);
            if (!sink_(std::string_view(tail, 4))) return failed_ = true, false;
            return true;
        }
    } catch (const std::bad_alloc&) {
        return failed_ = true, false;
    }
    std::memmove(held_, held_ + used_ - kWindow, kWindow);
    window_ = used_ = kWindow;
    return true;
}

}  // namespace nvs
