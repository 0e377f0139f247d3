#pragma once
// A pseudo-terminal pair standing in for a serial receiver: the slave is linked as COMn in the
// test home's settings folder (ports/COMn), the test talks on the master side.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

#include "platform/AppPaths.h"

namespace nvs::test {

class PtyPort {
public:
    // Opens a pair and links its slave as COM<number>, replacing an older link.
    explicit PtyPort(int number) : number_(number) {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        slaveName_ = name;
        QDir().mkpath(SettingsFolder() + "ports");
        const QString link = LinkPath();
        QFile::remove(link);
        QFile::link(QString::fromLocal8Bit(name), link);
    }
    ~PtyPort() {
        CloseMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slaveName() const { return slaveName_; }
    QString LinkPath() const { return SettingsFolder() + QStringLiteral("ports/COM%1").arg(number_); }

    // Writes all bytes on the master side (blocking).
    bool Write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads what the receiver wrote, waiting up to timeoutMs for the first byte.
    std::string Read(int timeoutMs) {
        std::string out;
        pollfd pfd{master_, POLLIN, 0};
        int wait = timeoutMs;
        while (::poll(&pfd, 1, wait) > 0 && (pfd.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
            wait = 20;
        }
        return out;
    }
    // The receiver unplugged: the far end goes away.
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int number_;
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

// Runs the event loop until pred holds or timeoutMs passes; returns pred().
// The deadline is generous: a sanitizer build on a busy machine must still see the event, and
// a wait that sees it returns at once.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 60000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred() && !deadline.hasExpired()) QTest::qWait(2);
    return pred();
}

// The NMEA checksum of a body (the bytes between '$' and '*'), written out independently of the
// program's own code.
inline std::string WithChecksum(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum ^= c;
    static const char* hex = "0123456789ABCDEF";
    return "$" + body + "*" + hex[(sum >> 4) & 15] + hex[sum & 15];
}

// A latitude or longitude in NMEA's degrees-and-minutes form (ddmm.mmmmmm / dddmm.mmmmmm), the
// sign left to the hemisphere letter.
inline std::string NmeaMinutes(double v, bool longitude, int decimals = 6) {
    const double a = std::fabs(v);
    const int d = static_cast<int>(a);
    char buf[40];
    std::snprintf(buf, sizeof buf, longitude ? "%03d%0*.*f" : "%02d%0*.*f", d, decimals + 3, decimals, (a - d) * 60.0);
    return buf;
}

}  // namespace nvs::test
