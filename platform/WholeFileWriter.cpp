#include "platform/WholeFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nvs {

WholeFileWriter::~WholeFileWriter() { Abandon(); }

bool WholeFileWriter::Fail(const char* what) {
    const int saved = errno;
    Abandon();
    failure_ = std::string(what) + ": " + FileFailureWords(saved);
    return false;
}

bool WholeFileWriter::Open(const std::string& path, WholeFileMode mode) {
    Abandon();
    failure_.clear();
    path_ = path;
    std::vector<char> name(path.begin(), path.end());
    const std::string suffix = std::string(kWholeFileTemporarySuffix) + std::string(kWholeFileTemporaryRandom, 'X');
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        failure_ = std::string("cannot create a temporary file: ") + FileFailureWords(errno);
        return false;
    }
    // Held while the file is being written, so a start of the program that clears what a crash
    // left (RemoveLeftTemporaries) passes over a write in progress; the lock goes with the file.
    ::flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    temporary_ = name.data();
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    ::fchmod(fd_, exists && !mode.force ? (st.st_mode & 07777) : mode.newFile);
    return true;
}

bool WholeFileWriter::Write(std::string_view bytes) {
    if (fd_ < 0) {
        if (failure_.empty()) failure_ = "the file is not open";
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return Fail("cannot write");
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool WholeFileWriter::Commit() {
    if (fd_ < 0) {
        if (failure_.empty()) failure_ = "the file is not open";
        return false;
    }
    if (::fsync(fd_) != 0) return Fail("cannot flush");
    // Renamed while still open and locked: between the rename and the close the name it had
    // is gone, so no other start can take it for a left-over.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return Fail("cannot replace the file");
    temporary_.clear();
    const int fd = fd_;
    fd_ = -1;
    // The file is in place; a close that fails after fsync loses nothing written.
    ::close(fd);
    // The rename itself reaches the disk with the folder.
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void WholeFileWriter::Abandon() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace nvs
