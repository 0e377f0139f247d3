/*
 * Opens, feeds and closes the single target that forwarded text goes to, a UDP socket or a serial
 * port. Both open methods call Close first, so at most one target is open, and they publish the
 * new descriptor once their checks have passed. The two send methods add their failures to one
 * shared counter, which Close leaves as it is.
 */
#include "navigation/ForwardingOutput.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "foundation/SharedGlobals.h"

namespace nvs {

ForwardingOutput::~ForwardingOutput() { Close(); }

QString ForwardingOutput::OpenUdp(const std::string& host) {
    Close();
    in_addr addr{};
    if (::inet_pton(AF_INET, host.c_str(), &addr) != 1)
        return QStringLiteral("\"%1\" is not a dotted IPv4 address").arg(QString::fromStdString(host));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return QStringLiteral("No UDP socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    socket_ = fd;
    address_ = addr.s_addr;
    SensorForwardSocket = fd;
    return {};
}

QString ForwardingOutput::OpenSerial(const std::string& portName, int baudRate) {
    Close();
    QString reason;
    const int number = SerialPort::PortNumberFromName(QString::fromStdString(portName), &reason);
    // The prefix must be all upper or all lower case: "COM3" passes here, "Com3" is refused. The
    // fixed message is returned in place of the text in reason.
    if (number == 0 || portName.size() < 4 || (portName.compare(0, 3, "COM") != 0 && portName.compare(0, 3, "com") != 0))
        return QStringLiteral("The forwarding port must be named COM1 to COM256, not \"%1\"")
            .arg(QString::fromStdString(portName));
    SerialSettings s;
    s.baudRate = baudRate;
    if (!serial_.Open(number, s, &reason)) return reason;
    if (!::isatty(serial_.Descriptor())) {
        serial_.Close();
        return QStringLiteral("%1 is not a serial device").arg(QString::fromStdString(portName));
    }
    SensorForwardPort = serial_.Descriptor();
    return {};
}

void ForwardingOutput::Close() {
    // Descriptor 0 is valid, hence >= 0. Setting -1 afterwards keeps a second Close from closing a
    // number the system has since given to another file.
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    serial_.Close();
    SensorForwardSocket = -1;
    SensorForwardPort = -1;
}

long ForwardingOutput::SendUdp(std::string_view text, int port) {
    // A call refused here returns -1 without being counted as a failure. The range check also
    // protects the cast below, which would turn 65537 into port 1.
    if (socket_ < 0 || port <= 0 || port > 65535) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = address_;
    const ssize_t n = ::sendto(socket_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n < 0) ++failures_;
    return static_cast<long>(n);
}

long ForwardingOutput::WriteSerial(std::string_view text) {
    const long n = serial_.Write(text.data(), text.size());
    if (n < 0) ++failures_;
    return n;
}

}  // namespace nvs
