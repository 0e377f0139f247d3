#pragma once
// Sockets on 127.0.0.1 for the network tests: nothing leaves the machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nvs::test {

// A TCP socket listening on 127.0.0.1 at a port the system picks (stored in port), with
// backlog pending connections.
inline int ListenOnLoopback(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    ::listen(fd, backlog);
    return fd;
}

// A TCP port on 127.0.0.1 that was free a moment ago (closed again so a server can take it).
inline int FreeLocalPort() {
    int port = 0;
    ::close(ListenOnLoopback(1, port));
    return port;
}

}  // namespace nvs::test
