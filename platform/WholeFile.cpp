/*
 * Writes a whole file through WholeFileWriter, turns errno values into words for the user, and
 * clears temporary files that interrupted writes left. The clean-up tells a left-over from a file
 * in use by the lock the writer holds on it while writing.
 */
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WholeFileWriter.h"

namespace nvs {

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
    WholeFileWriter file;
    // The chain stops at the first step that fails, so Failure() tells of that one.
    if (file.Open(path, mode) && file.Write(bytes) && file.Commit()) return true;
    if (error) *error = file.Failure();
    return false;
}

int RemoveLeftTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = base + kWholeFileTemporarySuffix;
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // For "/etc/a.conf" the prefix is "a.conf.tmp", and only names of 10 + 6 = 16 characters
        // that begin with it go on.
        if (name.size() != prefix.size() + kWholeFileTemporaryRandom || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string full = folder + "/" + name;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of that name from
        // stalling the open.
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
