#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nvs {

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error, WholeFileMode mode) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string pattern = path + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    auto fail = [&](const char* what, int fd) {
        const int saved = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(name.data());
        if (error) *error = std::string(what) + ": " + std::strerror(saved);
        return false;
    };
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        if (error) *error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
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
    if (::close(fd) != 0) return fail("cannot close", -1);
    if (::rename(name.data(), path.c_str()) != 0) return fail("cannot replace the file", -1);
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace nvs
