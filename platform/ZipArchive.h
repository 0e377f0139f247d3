#pragma once
// ZIP archives read and written in memory with libzip: nothing is unpacked to disk and no
// outside tool runs. Reading is bounded: an entry whose declared or actual unpacked size
// passes the cap is refused while it is being inflated, so a small archive that inflates to
// gigabytes ("zip bomb") costs no more than the cap. Entry names are only looked at, never
// used as paths; names that would climb out of a folder ("../x") or start at the root are
// reported as unsafe, so a caller can refuse such an archive. Plain C++, no Qt.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace nvs {

class ZipArchive {
public:
    struct Entry {
        std::string name;     // as stored, '/' between folders
        std::size_t index = 0;
        std::size_t size = 0; // declared unpacked size
        bool directory = false;
    };

    // Opens an archive held in memory (the bytes must outlive the object). False with a
    // reason in Error() when the bytes are not a readable ZIP archive (also a truncated one).
    bool Open(std::string_view bytes);
    ~ZipArchive();
    ZipArchive() = default;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::vector<Entry>& Entries() const { return entries_; }
    const std::string& Error() const { return error_; }

    // Unpacks one entry into out; false with a reason when it cannot be read, is damaged, or
    // unpacks to more than maxBytes.
    bool Read(const Entry& entry, std::size_t maxBytes, std::string& out);

    // A name that climbs out of its folder or starts at the root (or a drive letter).
    static bool UnsafeName(std::string_view name);

    // One archive in memory holding the given entries, deflated at the given zlib level
    // (1 fastest .. 9 smallest). False with a reason when libzip fails.
    struct NewEntry {
        std::string name;
        std::string_view bytes;
    };
    static bool Write(const std::vector<NewEntry>& entries, int level, std::string& zipBytes, std::string& error);

private:
    void Close();
    ::zip* zip_ = nullptr;
    std::vector<Entry> entries_;
    std::string error_;
};

}  // namespace nvs
