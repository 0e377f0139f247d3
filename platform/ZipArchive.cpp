/*
 * Reads and writes ZIP archives held in memory, through libzip. Open lists the entries, and Read
 * unpacks one of them under a size limit, using the index Open stored. Write builds an archive in
 * a memory source: small entries are left for libzip to compress, while large ones are first
 * deflated in pieces on several threads and then handed over through a callback that serves the
 * finished stream. libzip reads the entry data only when the archive is closed, so that data has
 * to live until then.
 */
#include "platform/ZipArchive.h"

#include "platform/ParallelFor.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace nvs {

namespace {

// A large entry is deflated in pieces of this size on several threads. Each piece starts
// without the history of the one before and ends on a byte boundary (a sync flush), so the
// pieces joined are one valid deflate stream; the fixed size keeps the archive's bytes the
// same on any number of cores.
constexpr std::size_t kPieceSize = std::size_t{1} << 21;
// This is 4 MiB, so an entry packed in parallel has two pieces or more.
constexpr std::size_t kParallelFrom = 2 * kPieceSize;

// Write owns these and libzip holds a bare pointer to each, so they must outlive zip_close.
struct PackedEntry {
    std::string deflated;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::size_t offset = 0;  // read position while libzip copies it
};

// The window value -15 gives raw deflate with no zlib header or trailer, the form ZIP entries
// hold. Only the last piece ends the stream with Z_FINISH; an earlier end would make a reader stop
// there and lose the pieces after it.
bool DeflatePiece(std::string_view in, int level, bool last, std::string& out) {
    z_stream s;
    std::memset(&s, 0, sizeof s);
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // Room zlib fills; not cleared first, as a string would be.
    std::size_t room = deflateBound(&s, static_cast<uLong>(in.size())) + 64;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[room]);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        if (used == room) {
            std::unique_ptr<unsigned char[]> bigger(new unsigned char[2 * room]);
            std::memcpy(bigger.get(), buffer.get(), used);
            buffer = std::move(bigger);
            room *= 2;
        }
        s.next_out = buffer.get() + used;
        s.avail_out = static_cast<uInt>(room - used);
        const int rc = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
        used = room - s.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            ok = false;
            break;
        }
        // A sync flush is complete only when all input is taken and output room is left over. With
        // the buffer exactly full, some output may still wait inside zlib, so the loop goes round
        // again with a bigger one.
        if (!last && s.avail_in == 0 && s.avail_out > 0) break;
    }
    deflateEnd(&s);
    out.assign(reinterpret_cast<const char*>(buffer.get()), used);
    return ok;
}

// Deflates bytes on up to eight threads; false when zlib fails.
bool DeflateParallel(std::string_view bytes, int level, PackedEntry& packed) {
    // Rounds up: 5 MiB gives three pieces of 2, 2 and 1 MiB, the last cut short by substr.
    const std::size_t pieces = (bytes.size() + kPieceSize - 1) / kPieceSize;
    std::vector<std::string> out(pieces);
    std::vector<uLong> crcs(pieces);
    std::atomic<bool> failed{false};
    ParallelFor(
        pieces,
        [&](std::size_t i) {
            const std::string_view in = bytes.substr(i * kPieceSize, kPieceSize);
            crcs[i] = crc32(0L, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size()));
            // Running out of memory becomes the failed flag here, in the worker, instead of an
            // exception passing into ParallelFor. The flag is atomic because workers share it; out
            // and crcs need no lock, as each piece writes only its own element.
            try {
                if (!DeflatePiece(in, level, i + 1 == pieces, out[i])) failed = true;
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        },
        8);
    if (failed) return false;
    std::size_t total = 0;
    for (const std::string& o : out) total += o.size();
    packed.deflated.clear();
    packed.deflated.reserve(total);
    uLong crc = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        packed.deflated += out[i];
        // Frees each piece once it is appended, so that the pieces and the joined copy are not all
        // held to the end.
        std::string().swap(out[i]);
        const std::size_t len = std::min(kPieceSize, bytes.size() - i * kPieceSize);
        // Joins the checksums in piece order; the length is that of the piece before deflating,
        // not of its packed form.
        crc = crc32_combine(crc, crcs[i], static_cast<z_off_t>(len));
    }
    packed.size = bytes.size();
    packed.crc = static_cast<std::uint32_t>(crc);
    return true;
}

// Hands libzip an entry that is already deflated: its stat names the method, sizes and
// checksum, so libzip copies the bytes as they are.
zip_int64_t PackedSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* p = static_cast<PackedEntry*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            p->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // With 100 bytes left and requests for 64, this gives 64, then 36, then 0, which
            // libzip takes as the end.
            const std::size_t n = std::min<std::size_t>(len, p->deflated.size() - p->offset);
            std::memcpy(data, p->deflated.data() + p->offset, n);
            p->offset += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = p->size;
            st->comp_size = p->deflated.size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = p->crc;
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: {
            int* codes = static_cast<int*>(data);
            codes[0] = ZIP_ER_OK;
            codes[1] = 0;
            return 2 * sizeof(int);
        }
        // The PackedEntry belongs to the vector in Write, so nothing is released here.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

std::string ZipErrorText(zip_error_t* e) {
    const char* s = zip_error_strerror(e);
    return s ? std::string(s) : std::string("unknown error");
}

}  // namespace

ZipArchive::~ZipArchive() { Close(); }

// zip_discard frees the archive and its source without writing. The entries go too, as their
// indexes mean nothing for another archive. A second call finds nothing left to free.
void ZipArchive::Close() {
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
    entries_.clear();
}

// The source neither copies nor takes over the bytes, so the caller must keep them unchanged until
// Close or the next Open.
bool ZipArchive::Open(std::string_view bytes) {
    Close();
    error_.clear();
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src == nullptr) {
        error_ = ZipErrorText(&err);
        zip_error_fini(&err);
        return false;
    }
    // Consistency checks catch archives whose central directory disagrees with the entries
    // (cut short, or crafted).
    zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (zip_ == nullptr) {
        error_ = "not a readable ZIP archive (" + ZipErrorText(&err) + ")";
        // Ownership of the source passes to the archive only when opening succeeds.
        zip_source_free(src);
        zip_error_fini(&err);
        return false;
    }
    zip_error_fini(&err);
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
            continue;
        Entry e;
        e.name = st.name;
        // Skipped entries leave gaps, so the position in entries_ may differ from the archive's
        // index; Read needs the latter.
        e.index = static_cast<std::size_t>(i);
        // An undeclared size counts as 0, which passes the first check in Read and leaves the
        // limit to the running check in its loop.
        e.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::size_t>(st.size) : 0;
        e.directory = !e.name.empty() && e.name.back() == '/';
        entries_.push_back(std::move(e));
    }
    return true;
}

bool ZipArchive::Read(const Entry& entry, std::size_t maxBytes, std::string& out) {
    out.clear();
    if (zip_ == nullptr) {
        error_ = "no archive open";
        return false;
    }
    if (entry.size > maxBytes) {
        error_ = "\"" + entry.name + "\" unpacks to " + std::to_string(entry.size) + " bytes, more than the " +
                 std::to_string(maxBytes) + " allowed";
        return false;
    }
    zip_file_t* f = zip_fopen_index(zip_, entry.index, 0);
    if (f == nullptr) {
        error_ = "cannot open \"" + entry.name + "\" (" + ZipErrorText(zip_get_error(zip_)) + ")";
        return false;
    }
    out.reserve(entry.size);
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(f, buffer, sizeof buffer);
        if (got < 0) {
            error_ = "\"" + entry.name + "\" is damaged (" + ZipErrorText(zip_file_get_error(f)) + ")";
            zip_fclose(f);
            out.clear();
            return false;
        }
        if (got == 0) break;
        // The declared size may lie: the cap holds for what really comes out.
        if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
            error_ = "\"" + entry.name + "\" unpacks to more than the " + std::to_string(maxBytes) + " bytes allowed";
            zip_fclose(f);
            out.clear();
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    zip_fclose(f);
    return true;
}

// Splits at both kinds of slash and looks for a part that is exactly "..": "a/../b" gives true,
// "a/..b" does not. A leading slash or a drive letter such as "C:" also gives true; an empty name
// gives false.
bool ZipArchive::UnsafeName(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\') return true;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return true;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// Failures after zip_source_keep have two things to release: the archive, by zip_discard, and the
// extra reference on out.
bool ZipArchive::Write(const std::vector<NewEntry>& entries, int level, std::string& zipBytes, std::string& error) {
    zipBytes.clear();
    error.clear();
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (out == nullptr) {
        error = ZipErrorText(&err);
        zip_error_fini(&err);
        return false;
    }
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    if (z == nullptr) {
        error = ZipErrorText(&err);
        zip_source_free(out);
        zip_error_fini(&err);
        return false;
    }
    zip_error_fini(&err);
    // The archive's bytes stay in the source after zip_close, which would otherwise free it.
    zip_source_keep(out);
    // Large entries packed ahead on several threads; libzip copies them in at zip_close.
    std::vector<std::unique_ptr<PackedEntry>> packed;
    for (const NewEntry& e : entries) {
        const bool ahead = level >= 1 && level <= 9 && e.bytes.size() >= kParallelFrom;
        if (ahead) {
            // Held by pointer so that the address given to libzip stays put while the vector
            // grows.
            packed.push_back(std::make_unique<PackedEntry>());
            if (!DeflateParallel(e.bytes, level, *packed.back())) {
                error = "cannot compress " + e.name;
                zip_discard(z);
                zip_source_free(out);
                return false;
            }
        }
        zip_source_t* data = ahead ? zip_source_function(z, PackedSource, packed.back().get())
                                   : zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        if (data == nullptr) {
            error = zip_strerror(z);
            zip_discard(z);
            zip_source_free(out);
            return false;
        }
        // With the overwrite flag, a second entry of the same name replaces the first. The source
        // passes to the archive only on success, so the failure branch frees it.
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            error = zip_strerror(z);
            zip_source_free(data);
            zip_discard(z);
            zip_source_free(out);
            return false;
        }
        if (!ahead)
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(level));
    }
    // A failed close leaves the archive allocated, so it still has to be discarded.
    if (zip_close(z) != 0) {
        error = zip_strerror(z);
        zip_discard(z);
        zip_source_free(out);
        return false;
    }
    bool ok = false;
    zip_stat_t st;
    zip_stat_init(&st);
    // Copies the finished archive out of the kept source in one read; a short read counts as
    // failure, and zipBytes is then emptied.
    if (zip_source_stat(out, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(out) == 0) {
        zipBytes.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t got = zip_source_read(out, zipBytes.data(), st.size);
        ok = got == static_cast<zip_int64_t>(st.size);
        zip_source_close(out);
    }
    if (!ok) {
        error = "cannot read the packed archive back";
        zipBytes.clear();
    }
    zip_source_free(out);
    return ok;
}

}  // namespace nvs
