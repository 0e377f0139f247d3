/*
 * Wraps one non-blocking datagram descriptor: open it, bind it if a fixed or known local port is
 * needed, then receive or send single datagrams. Resolve needs no socket and prepares the address
 * that SendTo takes. Failures come back as return values, with the errno or a reason stored only
 * if the caller passed a pointer. There is no lock around the descriptor, so calls on one object
 * from several threads need ordering by the caller.
 */
#include "platform/UdpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nvs {

UdpSocket::~UdpSocket() { Close(); }

bool UdpSocket::Open(int* error) {
    // Opening again replaces the old socket, and its binding goes with it.
    Close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd_ < 0) {
        if (error) *error = errno;
        return false;
    }
    return true;
}

bool UdpSocket::Bind(int port, int* error) {
    if (fd_ < 0 || port < 1 || port > 65535) {
        // Tells a socket that is not open (EBADF) from a bad port (EINVAL).
        if (error) *error = fd_ < 0 ? EBADF : EINVAL;
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (error) *error = errno;
        return false;
    }
    return true;
}

bool UdpSocket::BindLoopbackAnyPort(int* error) {
    // Unlike Bind, this opens the socket itself if need be.
    if (fd_ < 0 && !Open(error)) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; LocalPort then reads the choice back.
    a.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (error) *error = errno;
        return false;
    }
    return true;
}

void UdpSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Marked closed, so a second Close, such as the one in the destructor, does nothing.
    fd_ = -1;
}

int UdpSocket::LocalPort() const {
    if (fd_ < 0) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

long UdpSocket::Receive(std::string& out, size_t maxSize) {
    out.clear();
    if (fd_ < 0) return -1;
    // recv writes straight into the string, so it needs its full length beforehand; it is cut to
    // the bytes received afterwards.
    out.resize(maxSize);
    ssize_t n;
    do {
        // MSG_TRUNC makes the call return the datagram's real length, so an oversize one is
        // recognised even though only maxSize bytes are kept.
        n = ::recv(fd_, out.data(), maxSize, MSG_DONTWAIT | MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        out.clear();
        return -1;
    }
    // With maxSize 1500 and a datagram of 2000 bytes, out keeps 1500 and the result is 2000. An
    // empty datagram gives 0, distinct from the -1 for nothing waiting.
    out.resize(std::min(static_cast<size_t>(n), maxSize));
    return static_cast<long>(n);
}

bool UdpSocket::SendTo(const sockaddr_in& to, std::string_view data, int* error) {
    if (fd_ < 0) {
        if (error) *error = EBADF;
        return false;
    }
    ssize_t n;
    do {
        // Does not wait for buffer space: a full send buffer is reported as a failure with EAGAIN.
        n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (error) *error = errno;
        return false;
    }
    return true;
}

bool UdpSocket::Resolve(const std::string& host, int port, sockaddr_in& out, std::string* reason) {
    if (port < 1 || port > 65535) {
        if (reason) *reason = "port " + std::to_string(port) + " is outside 1 to 65535";
        return false;
    }
    // From here on out is overwritten, even if resolving then fails.
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    if (host.empty()) {
        if (reason) *reason = "no host given";
        return false;
    }
    // A dotted address is done here without a lookup; a name goes on to getaddrinfo, which may
    // block.
    if (::inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0 || !list) {
        if (reason) *reason = "host \"" + host + "\" cannot be resolved (" + ::gai_strerror(rc) + ")";
        if (list) ::freeaddrinfo(list);
        return false;
    }
    // Takes only the IP address of the first result; the port set above stays.
    out.sin_addr = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    ::freeaddrinfo(list);
    return true;
}

}  // namespace nvs
