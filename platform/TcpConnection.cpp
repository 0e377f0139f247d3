/*
 * Runs one TCP connection through its life: resolve, connect without blocking, then switch to
 * blocking for sends and receives. The mutex guards the descriptor number, while an atomic flag
 * carries the stop request that the waiting loops test. Shutdown sets the flag and shuts the
 * socket down but leaves it open; Close releases it. The flag is never cleared, so an object that
 * was shut down cannot connect again.
 */
#include "platform/TcpConnection.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nvs {

TcpConnection::~TcpConnection() { Close(); }

int TcpConnection::Descriptor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_;
}

bool TcpConnection::IsOpen() const { return Descriptor() >= 0; }

TcpConnection::ConnectResult TcpConnection::Connect(const std::string& host, int port, int connectTimeoutMs) {
    if (shutDown_) return ConnectResult::Stopped;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (host.empty() || getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return ConnectResult::ResolveFailed;
    sockaddr_in address{};
    // Only the first address found is used, copied out before the list is freed.
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);

    // Non-blocking at first, so connect returns EINPROGRESS and the wait below can watch the stop
    // flag.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return ConnectResult::SocketFailed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fd_ = fd;
    }
    // A Shutdown that ran before fd_ was stored found no socket to shut down; its flag is caught
    // here. A failed or stopped Connect leaves fd_ set, for Close to release.
    if (shutDown_) return ConnectResult::Stopped;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) return ConnectResult::ConnectFailed;
        // Wait in short slices so a Shutdown() from another thread is seen promptly.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs);
        while (true) {
            if (shutDown_) return ConnectResult::Stopped;
            // Tested before each slice of up to 50 ms, so a limit of 120 ms may end at about 150
            // ms.
            if (std::chrono::steady_clock::now() >= deadline) return ConnectResult::ConnectFailed;
            pollfd pfd{fd, POLLOUT, 0};
            int r = ::poll(&pfd, 1, 50);
            if (r < 0 && errno != EINTR) return ConnectResult::ConnectFailed;
            if (r > 0) break;
        }
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return ConnectResult::ConnectFailed;
    }
    int flags = fcntl(fd, F_GETFL);
    // Back to blocking, so that Send and Receive wait, within the limits given by SetTimeouts.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return shutDown_ ? ConnectResult::Stopped : ConnectResult::Ok;
}

void TcpConnection::SetTimeouts(int receiveMs, int sendMs) {
    int fd = Descriptor();
    if (fd < 0) return;
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. Zero means no time
    // limit.
    timeval rt{receiveMs / 1000, (receiveMs % 1000) * 1000};
    timeval st{sendMs / 1000, (sendMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &st, sizeof st);
}

ssize_t TcpConnection::Send(const void* data, size_t size) {
    int fd = Descriptor();
    if (fd < 0 || shutDown_) return -1;
    ssize_t n;
    do {
        // May take fewer bytes than asked; the caller has to send the rest.
        n = ::send(fd, data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t TcpConnection::Receive(void* buffer, size_t size) {
    receiveTimedOut_ = false;
    int fd = Descriptor();
    if (fd < 0 || shutDown_) return -1;
    ssize_t n;
    do {
        n = ::recv(fd, buffer, size, 0);
    } while (n < 0 && errno == EINTR && !shutDown_);
    // On a blocking socket EAGAIN means that the receive time limit ran out.
    receiveTimedOut_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !shutDown_;
    // A local shutdown makes recv return 0, which would read as a close by the peer, so it becomes
    // -1. Bytes that did arrive are still handed over.
    if (shutDown_) return n > 0 ? n : -1;
    return n;
}

bool TcpConnection::WaitReadable(int ms) {
    int fd = Descriptor();
    // True although nothing can be read: the caller goes on to Receive, which returns -1.
    if (fd < 0 || shutDown_) return true;
    pollfd pfd{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&pfd, 1, ms);
    } while (r < 0 && errno == EINTR && !shutDown_);
    // An error, a hang-up or a shutdown is for the next Receive to report.
    return r != 0;
}

void TcpConnection::Shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    shutDown_ = true;
    // Under the lock, so Close cannot release the descriptor between the test and this call.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TcpConnection::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace nvs
