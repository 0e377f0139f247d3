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

// Reads what the descriptor gives until its end.
bool ReadToEnd(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

}  // namespace

void MappedFile::SetAfterEachRead(std::function<void(const std::string& path)> hook) { AfterEachRead() = std::move(hook); }

bool MappedFile::Open(const std::string& path) {
    Close();
    failure_.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    auto fail = [&](std::string why) {
        ::close(fd);
        Close();
        failure_ = std::move(why);
        return false;
    };
    if (!S_ISREG(st.st_mode) || st.st_size == 0) {
        // A pipe, a file of /proc (its size reads as 0) or an empty file: read as it comes.
        const bool ok = ReadToEnd(fd, read_);
        if (!ok) return fail(std::string("it could not be read: ") + std::strerror(errno));
        ::close(fd);
        return true;
    }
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
            return fail(std::string("it could not be read: ") + std::strerror(errno));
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
    ::mprotect(data_, mappedBytes_, PROT_READ);
    return true;
}

void MappedFile::Close() {
    if (data_) ::munmap(data_, mappedBytes_);
    data_ = nullptr;
    size_ = 0;
    mappedBytes_ = 0;
    std::string().swap(read_);
}

}  // namespace nvs
