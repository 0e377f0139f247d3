/*
 * Feeds UDP datagrams through a line framer to a callback without ever waiting. Listen opens and
 * binds the socket, Drain empties it on each call, and Close or the destructor releases it. Listen
 * and Close also mirror the socket's state in two globals.
 */
#include "navigation/UdpNmeaInput.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/SharedGlobals.h"

namespace nvs {

UdpNmeaInput::~UdpNmeaInput() { Close(); }

QString UdpNmeaInput::Listen(int port) {
    Close();
    if (port <= 0 || port > 65535) return QStringLiteral("The UDP listen port %1 is not a port number").arg(port);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return QStringLiteral("No UDP socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // The reason is taken first, because close may overwrite errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return QStringLiteral("Cannot listen on UDP port %1: %2").arg(port).arg(why);
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.sin_port);
    fd_ = fd;
    GpsUdpSocket = fd;
    GpsUdpListening = true;
    return {};
}

void UdpNmeaInput::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    GpsUdpSocket = -1;
    GpsUdpListening = false;
}

int UdpNmeaInput::Drain(const std::function<void(std::string_view)>& onLine, int maxDatagrams) {
    int count = 0;
    char buf[2048];
    // The descriptor is tested each round, so an onLine that calls Close ends the loop before
    // another recv.
    while (fd_ >= 0 && count < maxDatagrams) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0) break;
        // An empty datagram gives 0 and still counts; only a negative result, such as nothing
        // waiting, ends the reading.
        ++count;
        framer_.Feed(buf, static_cast<size_t>(n), [&](std::string_view line) { onLine(line); });
    }
    return count;
}

}  // namespace nvs
