#include "platform/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace nvs {

namespace {

std::function<void(const std::string&)>& AfterEachRead() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Reads what the descriptor gives until its end, or until more than maxBytes came; false
// with errno set when a read failed. tooLarge tells that the end was not reached.
bool ReadToEnd(int fd, std::string& out, std::size_t maxBytes, bool& tooLarge) {
    char buffer[65536];
    tooLarge = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (static_cast<std::size_t>(n) > maxBytes - out.size()) {
            tooLarge = true;
            return true;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// bytes is 0 when the size is not known beforehand (a file of /proc).
std::string TooLarge(std::size_t bytes, std::size_t maxBytes) {
    const std::string most = " the " + std::to_string(maxBytes) + " bytes that can be read from it";
    if (bytes == 0) return "it is longer than" + most;
    return "it is " + std::to_string(bytes) + " bytes long, more than" + most;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
}

FileStamp StampFrom(const struct stat& st) {
    FileStamp s;
    s.size = static_cast<long long>(st.st_size);
    s.seconds = static_cast<long long>(st.st_mtim.tv_sec);
    s.nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    s.changeSeconds = static_cast<long long>(st.st_ctim.tv_sec);
    s.changeNanoseconds = static_cast<long long>(st.st_ctim.tv_nsec);
    s.inode = static_cast<unsigned long long>(st.st_ino);
    s.device = static_cast<unsigned long long>(st.st_dev);
    return s;
}

}  // namespace

bool MappedFile::StampOf(const std::string& path, FileStamp& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = StampFrom(st);
    return true;
}

void MappedFile::SetAfterEachRead(std::function<void(const std::string& path)> hook) { AfterEachRead() = std::move(hook); }

std::string MappedFile::KindOf(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG: return "a regular file";
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a named pipe (FIFO)";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        case S_IFLNK: return "a symbolic link";
        default: return "not a file";
    }
}

bool MappedFile::Open(const std::string& path, std::size_t maxBytes, Empty empty) {
    Close();
    failure_.clear();
    systemError_ = 0;
    // What the system said, kept with its number for the caller.
    auto refused = [&](const char* what) {
        systemError_ = errno;
        failure_ = std::string(what) + std::strerror(systemError_);
        return false;
    };
    auto notAFile = [&](unsigned mode) {
        failure_ = "it is " + KindOf(mode) + ", not a file";
        return false;
    };
    // The kind is looked at before the open: opening some devices does something (a tape
    // rewinds, a modem line is raised). It is looked at again on what was opened, in case
    // the name was given to something else meanwhile.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) return refused("it cannot be opened: ");
    if (!S_ISREG(before.st_mode)) return notAFile(before.st_mode);
    // Never waits in the open: a named pipe put in the file's place has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return refused("it cannot be opened: ");
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        refused("it cannot be opened: ");
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notAFile(st.st_mode);
    }
    // A regular file reads as it always does; the flag was for the open alone.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto fail = [&](std::string why) {
        ::close(fd);
        Close();
        failure_ = std::move(why);
        return false;
    };
    if (st.st_size == 0) {
        // A file of /proc (its size reads as 0) or an empty file: read as it comes.
        bool tooLarge = false;
        const bool ok = ReadToEnd(fd, read_, maxBytes, tooLarge);
        if (!ok) {
            systemError_ = errno;
            return fail(std::string("it could not be read: ") + std::strerror(systemError_));
        }
        if (tooLarge) return fail(TooLarge(0, maxBytes));
        if (read_.empty() && empty == Empty::Refused) return fail(kEmptyFailure);
        ::close(fd);
        stamp_ = StampFrom(st);
        return true;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return fail(TooLarge(static_cast<std::size_t>(st.st_size), maxBytes));
    const auto expected = static_cast<std::size_t>(st.st_size);
    // Faulted in with the call, instead of one fault per page as the bytes arrive.
    void* p = ::mmap(nullptr, expected, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) return fail("there is not enough memory to read it (" + std::to_string(expected) + " bytes)");
    data_ = static_cast<char*>(p);
    mappedBytes_ = expected;
    std::size_t got = 0;
    while (got < expected) {
        const ssize_t n = ::read(fd, data_ + got, std::min(kChunkBytes, expected - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            systemError_ = errno;
            return fail(std::string("it could not be read: ") + std::strerror(systemError_));
        }
        if (n == 0)
            return fail("it became shorter while it was read (it was " + std::to_string(expected) +
                        " bytes long and ended after " + std::to_string(got) +
                        "); another program may be writing it, or it was taken away");
        got += static_cast<std::size_t>(n);
        if (AfterEachRead()) AfterEachRead()(path);
    }
    char more = 0;
    ssize_t extra = 0;
    do extra = ::read(fd, &more, 1);
    while (extra < 0 && errno == EINTR);
    struct stat now {};
    if (extra > 0)
        return fail("it grew while it was read (it was " + std::to_string(expected) +
                    " bytes long); another program may be writing it");
    if (::fstat(fd, &now) != 0 || !SameFile(st, now))
        return fail("it changed while it was read; another program may be writing it");
    ::close(fd);
    size_ = expected;
    stamp_ = StampFrom(st);
    ::mprotect(data_, mappedBytes_, PROT_READ);
    return true;
}

void MappedFile::Close() {
    if (data_) ::munmap(data_, mappedBytes_);
    data_ = nullptr;
    size_ = 0;
    mappedBytes_ = 0;
    std::string().swap(read_);
    stamp_ = FileStamp();
}

}  // namespace nvs
