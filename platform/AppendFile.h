#pragma once
// A file that is only ever appended to (survey rows, logs), written straight to the kernel.
//
// Each Append is one write(2) of the whole text (continued after a short write), so when
// it returns the bytes are in the system's file cache: a process killed right after it,
// even with SIGKILL, leaves every appended text complete on disk. Nothing is buffered in
// the process. Open creates missing parent folders first. Plain C++ over POSIX, no Qt.
//
// A write that fails part-way (a full disk, a file-size limit) would leave a cut text in the
// file, and the next text would be glued onto it. So the file is cut back to its size before
// the failed Append: it always ends with the last whole text.
#include <string>
#include <string_view>

namespace nvs {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens (creating the file and its folders when missing). On failure returns false and
    // Error() says why; the file is then closed.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // True while the path still names the open file (it was not deleted, moved or replaced
    // by another program since it was opened).
    // size, when given, receives the file's size from the same look-up (one call per line).
    bool StillAtPath(long long* size = nullptr) const;
    // The file's size now, or -1 when it cannot be told.
    long long Size() const;
    // Appends all of text; false (and Error()) when any byte could not be written, and then
    // nothing of text stays in the file.
    bool Append(std::string_view text);

    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    std::string path_;
    std::string error_;
};

}  // namespace nvs
