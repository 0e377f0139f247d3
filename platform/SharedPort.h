#pragma once
// A port handle that another thread may write to (the NTRIP worker writes corrections to
// the position receiver's port). The owner revokes it before closing the descriptor;
// writes take the same lock, so no byte can reach a closed or reused descriptor.
#include <cstddef>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace nvs {

class SharedPort {
public:
    explicit SharedPort(int fd) : fd_(fd) {}
    SharedPort(const SharedPort&) = delete;
    SharedPort& operator=(const SharedPort&) = delete;

    // Writes all bytes (retrying short writes on a non-blocking descriptor for a bounded
    // time). Returns the number written, or -1 once revoked or on a write error.
    ssize_t Write(const void* data, size_t size);
    // Writes what the port's output queue takes now and returns at once: the number of bytes
    // written (0 when the queue is full), or -1 once revoked or on a write error. For callers
    // on the GUI thread, which must never wait on a slow port.
    ssize_t WriteNoWait(const void* data, size_t size);
    // After this returns no Write touches the descriptor; the owner may close it.
    void Revoke();
    bool IsOpen() const;

private:
    mutable std::mutex mutex_;
    int fd_;
};

using SharedPortHandle = std::shared_ptr<SharedPort>;

}  // namespace nvs
