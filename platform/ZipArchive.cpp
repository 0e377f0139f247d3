#include "platform/ZipArchive.h"

#include <zip.h>

namespace nvs {

namespace {

std::string ZipErrorText(zip_error_t* e) {
    const char* s = zip_error_strerror(e);
    return s ? std::string(s) : std::string("unknown error");
}

}  // namespace

ZipArchive::~ZipArchive() { Close(); }

void ZipArchive::Close() {
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
    entries_.clear();
}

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
        e.index = static_cast<std::size_t>(i);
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
    for (const NewEntry& e : entries) {
        zip_source_t* data = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        if (data == nullptr) {
            error = zip_strerror(z);
            zip_discard(z);
            zip_source_free(out);
            return false;
        }
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            error = zip_strerror(z);
            zip_source_free(data);
            zip_discard(z);
            zip_source_free(out);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level));
    }
    if (zip_close(z) != 0) {
        error = zip_strerror(z);
        zip_discard(z);
        zip_source_free(out);
        return false;
    }
    bool ok = false;
    zip_stat_t st;
    zip_stat_init(&st);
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
