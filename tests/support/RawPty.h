#pragma once
// A raw pseudo-terminal pair standing for a receiver's port: the program writes to the slave
// side, the test reads what arrived from the master side without blocking.
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace nvs::test {

struct RawPty {
    int master = -1, slave = -1;
    RawPty() {
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~RawPty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    RawPty(const RawPty&) = delete;
    RawPty& operator=(const RawPty&) = delete;
    std::string ReadMaster() {
        std::string out;
        char b[4096];
        ssize_t n;
        while ((n = read(master, b, sizeof b)) > 0) out.append(b, static_cast<size_t>(n));
        return out;
    }
};

}  // namespace nvs::test
