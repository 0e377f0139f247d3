#pragma once
// A file's bytes to read through once, read whole into memory of their own: a mapping of the
// file itself would be read from the file as the bytes are used, and a file cut short by
// another program meanwhile (a logger still writing it, a share that went away, a stick
// pulled out) would kill the process at the first page past its new end. The memory is
// mapped for the file alone, so it leaves the process whole when the file is closed (a point
// list of hundreds of megabytes is never held twice), whatever the heap keeps. A file that
// changes while it is read is not taken: what was read would be neither the old file nor the
// new one.
//
// Only a regular file is read. What the user may choose in a file dialog that is not one (a
// folder, a named pipe with no program writing it, a device such as /dev/zero that gives bytes
// without end, a socket) is refused at once, with its kind named, before a byte is read: the
// open itself never waits (a named pipe with no writer would hold the caller for good), and a
// read never goes past the most bytes the caller can take.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace nvs {

// What tells one version of a file from another: its size, its last modification and its
// last change to the finest step the file system keeps (nanoseconds on the usual ones), and
// which file it is (a file replaced by renaming another over it is another file, whatever its
// times). The modification time is the file's to set: a copy that keeps times (cp -p, an
// unpacked archive, a synchronised folder) writes new bytes and puts the old time back. The
// change time is the system's alone; every write moves it and nothing sets it back.
struct FileStamp {
    long long size = 0;
    long long seconds = 0;
    long long nanoseconds = 0;
    long long changeSeconds = 0;
    long long changeNanoseconds = 0;
    unsigned long long inode = 0;
    unsigned long long device = 0;
    bool operator==(const FileStamp&) const = default;
};

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    static constexpr std::size_t kNoLimit = ~std::size_t(0);

    // Whether a file that holds no byte is opened. A file the user picked to import is never
    // meant to be empty, and nothing read from none can say why it gave nothing; a file the
    // program keeps for itself may be empty.
    enum class Empty { Allowed, Refused };

    // False, with nothing open, when the path cannot be opened (the system's reason: missing,
    // no permission...), is not a regular file (a folder, a named pipe, a device, a socket),
    // holds more than maxBytes, changed while it was read, or (when refused) holds no byte.
    // Failure says why.
    bool Open(const std::string& path, std::size_t maxBytes = kNoLimit, Empty empty = Empty::Allowed);
    // The failure of a file that holds no byte.
    static constexpr const char* kEmptyFailure = "it is empty (0 bytes)";
    // Why the last Open failed, as words that follow "The file ... " or "...: " in a message,
    // such as "it is a folder, not a file" or "it cannot be opened: No such file or
    // directory". Empty after an Open that succeeded.
    const std::string& Failure() const { return failure_; }
    // The system's error number when the path could not be opened or read (ENOENT for a
    // missing file); 0 otherwise.
    int SystemError() const { return systemError_; }
    // What a file system object of that st_mode is, in words ("a folder", "a named pipe
    // (FIFO)", "a character device"...); "a regular file" for one.
    static std::string KindOf(unsigned mode);
    // The whole file as it was read; empty when nothing is open.
    std::string_view Bytes() const { return data_ ? std::string_view(data_, size_) : std::string_view(read_); }
    // The version of the file that Bytes() holds, as it was throughout the read.
    const FileStamp& Stamp() const { return stamp_; }
    // The version of the file at path now, without reading it; false when the path cannot
    // be looked at.
    static bool StampOf(const std::string& path, FileStamp& out);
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
    int systemError_ = 0;
    FileStamp stamp_;
};

}  // namespace nvs
