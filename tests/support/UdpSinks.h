#pragma once
// Count UDP sockets bound on consecutive ports of 127.0.0.1 from a random base, for what the
// program forwards: the receiver's own GGA on the base port, each sensor point on the next.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace nvs::test {

template <int Count>
struct UdpSinks {
    int base = 0;  // 0 when no run of free ports was found
    int fd[Count];
    UdpSinks() {
        for (int& f : fd) f = -1;
        std::mt19937 rng(std::random_device{}());
        for (int attempt = 0; attempt < 50 && base == 0; ++attempt) {
            const int b = 20000 + static_cast<int>(rng() % 30000);
            bool ok = true;
            for (int i = 0; i < Count && ok; ++i) {
                fd[i] = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(static_cast<uint16_t>(b + i));
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                ok = ::bind(fd[i], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            }
            if (ok)
                base = b;
            else
                Close();
        }
    }
    ~UdpSinks() { Close(); }
    UdpSinks(const UdpSinks&) = delete;
    UdpSinks& operator=(const UdpSinks&) = delete;
    void Close() {
        for (int& f : fd)
            if (f >= 0) {
                ::close(f);
                f = -1;
            }
    }
    // Every datagram waiting on socket i.
    std::vector<std::string> Read(int i) {
        std::vector<std::string> out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd[i], buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) break;
            out.emplace_back(buf, static_cast<size_t>(n));
        }
        return out;
    }
};

}  // namespace nvs::test
