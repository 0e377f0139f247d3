#pragma once
// An IPv4 datagram socket for NMEA by UDP: the listening input socket and the forwarding
// socket that sends GGA sentences to a host and port.
//
// Binding does not set SO_REUSEADDR: on Linux that option lets a second datagram socket bind
// a port that is already taken, and the two would then share (or steal) the traffic; a port
// in use must be reported instead. Sends use MSG_NOSIGNAL. Reads never wait.
#include <cstddef>
#include <string>
#include <string_view>
#include <netinet/in.h>

namespace nvs {

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Creates a non-blocking IPv4 datagram socket, neither bound nor connected. False and the
    // errno on failure.
    bool Open(int* error = nullptr);
    // Binds the open socket to every local address at port (1..65535). False and the errno
    // on failure (EADDRINUSE when another socket holds the port, EINVAL for a bad port).
    bool Bind(int port, int* error = nullptr);
    // Binds to 127.0.0.1 on a port the system chooses (tests and local peers).
    bool BindLoopbackAnyPort(int* error = nullptr);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // The bound local port, 0 when not bound.
    int LocalPort() const;

    // Reads one waiting datagram into out (replacing it). Returns its full size (which may
    // exceed maxSize: then out holds the first maxSize bytes), or -1 when nothing is waiting
    // or the read failed.
    long Receive(std::string& out, size_t maxSize);
    // Sends one datagram to the address. False and the errno on failure.
    bool SendTo(const sockaddr_in& to, std::string_view data, int* error = nullptr);

    // Resolves a dotted address or a host name to an IPv4 address with the port (1..65535).
    // False and a reason in words on failure.
    static bool Resolve(const std::string& host, int port, sockaddr_in& out, std::string* reason = nullptr);

private:
    int fd_ = -1;
};

}  // namespace nvs
