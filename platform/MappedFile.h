#pragma once
// A file's bytes to read through once, read whole into memory of their own: a mapping of the
// file itself would be read from the file as the bytes are used, and a file cut short by
// another program meanwhile (a logger still writing it, a share that went away, a stick
// pulled out) would kill the process at the first page past its new end. The memory is
// mapped for the file alone, so it leaves the process whole when the file is closed (a point
// list of hundreds of megabytes is never held twice), whatever the heap keeps. A file that
// changes while it is read is not taken: what was read would be neither the old file nor the
// new one.
#include <cstddef>
#include <functional>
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
    // no permission), or when the file changed while it was read (Failure says how).
    bool Open(const std::string& path);
    // Why the last Open failed once the file was open: it became shorter or longer or was
    // rewritten while it was read, or a read failed. Empty otherwise (also when the path
    // could not be opened at all).
    const std::string& Failure() const { return failure_; }
    // The whole file as it was read; empty when nothing is open.
    std::string_view Bytes() const { return data_ ? std::string_view(data_, size_) : std::string_view(read_); }
    // Lets the bytes go; Bytes() is empty afterwards.
    void Close();

    // Bytes read in one step.
    static constexpr std::size_t kChunkBytes = std::size_t(1) << 20;
    // Called with the path after each step of a read, while the file is still open (tests
    // change the file there); none by default.
    static void SetAfterEachRead(std::function<void(const std::string& path)> hook);

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mappedBytes_ = 0;
    std::string read_;
    std::string failure_;
};

}  // namespace nvs
