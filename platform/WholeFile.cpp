#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nvs {

namespace {
constexpr char kTemporarySuffix[] = ".tmp";
constexpr size_t kTemporaryRandom = 6;  // mkstemp's XXXXXX
}  // namespace

std::string FileFailureWords(int error) {
    const std::string system = std::strerror(error);
    switch (error) {
        case EROFS:
        case EACCES:
        case EPERM:
            return "the folder is read-only (" + system + ")";
        case ENOSPC:
        case EDQUOT:
            return "the disk is full (" + system + ")";
        default:
            return system;
    }
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error, WholeFileMode mode) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string pattern = path + kTemporarySuffix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    auto fail = [&](const char* what, int fd) {
        const int saved = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(name.data());
        if (error) *error = std::string(what) + ": " + FileFailureWords(saved);
        return false;
    };
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        if (error) *error = std::string("cannot create a temporary file: ") + FileFailureWords(errno);
        return false;
    }
    // Held while the file is being written, so a start of the program that clears what a crash
    // left (RemoveLeftTemporaries) passes over a write in progress; the lock goes with the file.
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    ::fchmod(fd, exists && !mode.force ? (st.st_mode & 07777) : mode.newFile);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return fail("cannot write", fd);
        done += static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0) return fail("cannot flush", fd);
    // Renamed while still open and locked: between the rename and the close the name it had
    // is gone, so no other start can take it for a left-over.
    if (::rename(name.data(), path.c_str()) != 0) return fail("cannot replace the file", fd);
    if (::close(fd) != 0) {
        // The file is in place; a close that fails after fsync loses nothing written.
    }
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

int RemoveLeftTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = base + kTemporarySuffix;
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTemporaryRandom || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string full = folder + "/" + name;
        const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A regular file no one is writing: a writer holds its lock until the rename.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(full.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace nvs
