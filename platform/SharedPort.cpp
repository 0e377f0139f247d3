/*
 * Writes to a descriptor owned elsewhere, touching it only under one mutex. Both write paths keep
 * sending the unsent rest until all of it is out, and part ways when the output queue is full: one
 * polls for room, the other stops with a short count. Once Revoke has stored -1, later writes
 * return -1.
 */
#include "platform/SharedPort.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace nvs {

ssize_t SharedPort::Write(const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return -1;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    // Waits in a row without a byte accepted; progress resets it. After 20 waits of up to 50 ms
    // each, about a second, the short count is returned.
    int stalls = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, p + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            stalls = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The port's output queue is full; wait for room, but never for ever.
            if (++stalls > 20) break;
            pollfd pfd{fd_, POLLOUT, 0};
            ::poll(&pfd, 1, 50);
            continue;
        }
        // An error after part of the data went out still reports that part, so -1 here means
        // nothing was written.
        return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    return static_cast<ssize_t>(done);
}

ssize_t SharedPort::WriteNoWait(const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return -1;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, p + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    return static_cast<ssize_t>(done);
}

void SharedPort::Revoke() {
    std::lock_guard<std::mutex> lock(mutex_);
    fd_ = -1;
}

bool SharedPort::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

}  // namespace nvs
