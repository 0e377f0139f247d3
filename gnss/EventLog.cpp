#include "gnss/EventLog.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

#include "foundation/SharedGlobals.h"

namespace nvs {
namespace {
std::mutex g_eventLogMutex;
}

void AppendEventLog(const std::string& message, const std::string& path) {
    const std::string entry = "\r\nAuto Event:\t" + DateTimeText() + "\t" + message;
    std::lock_guard<std::mutex> lock(g_eventLogMutex);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // O_APPEND puts every write at the current end; the lock keeps another process's entry
    // from landing inside ours when a write comes back short.
    ::flock(fd, LOCK_EX);
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t w = ::write(fd, entry.data() + done, entry.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(w);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

}  // namespace nvs
