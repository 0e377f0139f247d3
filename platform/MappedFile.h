#pragma once
// A file's bytes to read through once, without a copy: the file is mapped, so its pages are
// read where the page cache holds them and leave the process's size again when it is closed
// (a point list of hundreds of megabytes is never held twice). A file that cannot be mapped
// (an empty one, a pipe, a file of /proc) is read into memory instead.
#include <cstddef>
#include <string>
#include <string_view>

namespace nvs {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False, with nothing open, when the path cannot be opened or read (missing, a folder,
    // no permission).
    bool Open(const std::string& path);
    // The whole file as it was when opened; empty when nothing is open.
    std::string_view Bytes() const { return mapped_ ? std::string_view(mapped_, size_) : std::string_view(read_); }
    bool Mapped() const { return mapped_ != nullptr; }
    // Lets the bytes go; Bytes() is empty afterwards.
    void Close();

private:
    const char* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::string read_;
};

}  // namespace nvs
