/*
 * Appends text to one file through a raw descriptor and undoes an append that fails part-way. Open
 * stores the path and the file's device and inode, which StillAtPath later compares with what the
 * path names. Append and Open leave the reason for a failure in error_.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace nvs {

AppendFile::~AppendFile() { Close(); }

void AppendFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool AppendFile::Open(const std::string& path) {
    Close();
    path_ = path;
    error_.clear();
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error_ = "The folder " + folder.string() + " could not be created: " + ec.message();
            return false;
        }
    }
    int fd;
    do {
        // O_APPEND puts every write at the file's current end, so after a cut back the next text
        // follows the last whole one without a seek.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = "The file " + path + " could not be opened: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The open descriptor is examined, not the path, so the check and the stored identity belong
    // to the very file that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = "The file " + path + " is not a regular file.";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

bool AppendFile::StillAtPath(long long* size) const {
    if (fd_ < 0) return false;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return false;
    // Filled in before the comparison, so when another file has taken the path, size is that
    // file's although the result is false.
    if (size != nullptr) *size = static_cast<long long>(st.st_size);
    return st.st_dev == device_ && st.st_ino == inode_;
}

long long AppendFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool AppendFile::Append(std::string_view text) {
    if (fd_ < 0) {
        error_ = "The file " + path_ + " is not open.";
        return false;
    }
    // The size before this text: where the file is cut back to when the text does not fit.
    const long long before = Size();
    const char* p = text.data();
    size_t left = text.size();
    bool written = false;
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = "The file " + path_ + " could not be written: " + std::strerror(errno);
            break;
        }
        if (n == 0) {
            error_ = "The file " + path_ + " could not be written: no space was taken.";
            break;
        }
        written = true;
        p += n;
        left -= size_t(n);
    }
    if (left == 0) return true;
    // With 100 bytes in the file and 25 of 40 new ones written when the disk fills, the file goes
    // back to 100. If nothing was written there is nothing to cut.
    if (written && before >= 0) {
        int r;
        do {
            r = ::ftruncate(fd_, static_cast<off_t>(before));
        } while (r != 0 && errno == EINTR);
        if (r != 0) error_ += std::string(" The cut text could not be taken out again: ") + std::strerror(errno);
    }
    return false;
}

}  // namespace nvs
