#include "platform/SerialPort.h"

// termios2 and BOTHER come from the kernel's own header, which cannot be mixed with the C
// library's <termios.h>; this unit therefore speaks to the driver with ioctls only.
#include <asm/termbits.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/AppPaths.h"

namespace nvs {
namespace {

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

const char* ParityName(SerialParity parity) {
    switch (parity) {
        case SerialParity::None: return "none";
        case SerialParity::Odd: return "odd";
        case SerialParity::Even: return "even";
        case SerialParity::Mark: return "mark";
        case SerialParity::Space: return "space";
    }
    return "?";
}

tcflag_t SizeFlag(int dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

tcflag_t ParityFlags(SerialParity parity) {
    switch (parity) {
        case SerialParity::None: return 0;
        case SerialParity::Odd: return PARENB | PARODD;
        case SerialParity::Even: return PARENB;
        // Stick parity: CMSPAR turns odd into a constant 1 (mark) and even into a constant 0 (space).
        case SerialParity::Mark: return PARENB | CMSPAR | PARODD;
        case SerialParity::Space: return PARENB | CMSPAR;
    }
    return 0;
}

// The driver's constant for a rate that has one, else BOTHER (the rate given as a number).
// Standard rates go by their constant, so that every other tool that reads the line's speed
// (stty, cfgetospeed) sees it; only the rates without one need the number.
tcflag_t RateFlag(int baud) {
    static constexpr struct {
        int rate;
        tcflag_t flag;
    } kRates[] = {{50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
                  {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
                  {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
                  {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
                  {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
                  {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
                  {4000000, B4000000}};
    for (const auto& r : kRates)
        if (r.rate == baud) return r.flag;
    return BOTHER;
}

// Opens the device the way every caller here needs it, and takes the advisory lock that makes
// the port exclusive even for root (whom TIOCEXCL does not stop). -1 and errno on failure.
int OpenExclusive(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    termios2 probe{};
    if (::ioctl(fd, TCGETS2, &probe) != 0) {  // not a terminal device at all
        ::close(fd);
        errno = ENOTTY;
        return -1;
    }
    return fd;
}

}  // namespace

SerialPort::~SerialPort() { Close(); }

int SerialPort::PortNumberFromName(const QString& name, QString* reason) {
    QString rest = name.trimmed();
    if (rest.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) rest = rest.mid(3);
    bool ok = false;
    const int number = rest.toInt(&ok, 10);
    if (!ok || rest.isEmpty() || !rest.at(0).isDigit() || number < kFirstPort || number > kLastPort) {
        if (reason != nullptr)
            *reason = QStringLiteral("\"%1\" is not a serial port: port names run from COM%2 to COM%3.")
                          .arg(name)
                          .arg(kFirstPort)
                          .arg(kLastPort);
        return 0;
    }
    return number;
}

QString SerialPort::PortNameFromNumber(int number) { return QStringLiteral("COM%1").arg(number); }

QString SerialPort::DevicePath(int number) {
    if (number < kFirstPort || number > kLastPort) return {};
    const QFileInfo link(SettingsFolder() + QStringLiteral("ports/") + PortNameFromNumber(number));
    if (link.isSymLink()) return link.symLinkTarget();
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

QStringList SerialPort::ListPorts() {
    QStringList names;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        const int fd = OpenExclusive(QFile::encodeName(DevicePath(n)));
        if (fd < 0) continue;
        ::close(fd);
        names << PortNameFromNumber(n);
    }
    return names;
}

QString SerialPort::CheckSettings(const SerialSettings& s) {
    if (s.baudRate < kMinBaudRate || s.baudRate > kMaxBaudRate)
        return QStringLiteral("%1 baud is not a usable rate (%2 to %3).").arg(s.baudRate).arg(kMinBaudRate).arg(kMaxBaudRate);
    if (s.dataBits < 5 || s.dataBits > 8)
        return QStringLiteral("%1 data bits are not possible (5 to 8).").arg(s.dataBits);
    // A UART sends one and a half stop bits only for 5-bit characters (where the two-stop-bit
    // setting means 1.5); for any other width Linux has no way to ask for it.
    if (s.stopBits == SerialStopBits::OneAndHalf && s.dataBits != 5)
        return QStringLiteral("1.5 stop bits are only possible with 5 data bits; choose 1 or 2 stop bits.");
    if (s.stopBits == SerialStopBits::Two && s.dataBits == 5)
        return QStringLiteral("2 stop bits are not possible with 5 data bits (the port would send 1.5).");
    return {};
}

bool SerialPort::Open(int number, const SerialSettings& s, QString* reason) {
    auto fail = [&](const QString& why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    if (IsOpen()) return fail(QStringLiteral("%1 is already open.").arg(PortNameFromNumber(number_)));
    if (number < kFirstPort || number > kLastPort)
        return fail(QStringLiteral("COM%1 is not a serial port: port numbers run from %2 to %3.")
                        .arg(number)
                        .arg(kFirstPort)
                        .arg(kLastPort));
    const QString name = PortNameFromNumber(number);
    const QString check = CheckSettings(s);
    if (!check.isEmpty()) return fail(name + QStringLiteral(": ") + check);

    const QString path = DevicePath(number);
    const int fd = OpenExclusive(QFile::encodeName(path));
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY) return fail(QStringLiteral("%1 (%2) is in use by another program.").arg(name, path));
        return fail(QStringLiteral("%1 (%2) cannot be opened: %3.").arg(name, path, ErrorText(error)));
    }
    auto failClosed = [&](const QString& why) {
        ::close(fd);
        return fail(why);
    };
    // Refused for anyone else (non-root) from here on; the advisory lock covers the rest.
    (void)::ioctl(fd, TIOCEXCL);

    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return failClosed(QStringLiteral("%1 (%2) refuses its line settings: %3.").arg(name, path, ErrorText(errno)));
    // Raw: no echo, no line editing, no character translation, no software or hardware flow
    // control; modem status lines are ignored so a receiver without DCD still talks.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK | IGNPAR);
    if (s.parity != SerialParity::None) tio.c_iflag |= INPCK;
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    // The input rate follows the output rate (its field left 0) unless it is a number too.
    const tcflag_t rate = RateFlag(s.baudRate);
    tio.c_cflag |= SizeFlag(s.dataBits) | ParityFlags(s.parity) | CREAD | CLOCAL | rate | (rate == BOTHER ? BOTHER << IBSHIFT : 0);
    if (s.stopBits != SerialStopBits::One) tio.c_cflag |= CSTOPB;
    tio.c_ispeed = static_cast<speed_t>(s.baudRate);
    tio.c_ospeed = static_cast<speed_t>(s.baudRate);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &tio) != 0)
        return failClosed(QStringLiteral("%1 (%2) refuses %3 baud, %4 data bits, %5 parity: %6.")
                              .arg(name, path)
                              .arg(s.baudRate)
                              .arg(s.dataBits)
                              .arg(QLatin1String(ParityName(s.parity)), ErrorText(errno)));

    // Drivers quietly fall back to what their hardware can do; read back what was taken.
    termios2 got{};
    if (::ioctl(fd, TCGETS2, &got) != 0)
        return failClosed(QStringLiteral("%1 (%2) does not report its line settings: %3.").arg(name, path, ErrorText(errno)));
    const tcflag_t lineBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    if ((got.c_cflag & lineBits) != (tio.c_cflag & lineBits))
        return failClosed(QStringLiteral("%1 (%2) cannot run with %3 data bits, %4 parity and the chosen stop bits.")
                              .arg(name, path)
                              .arg(s.dataBits)
                              .arg(QLatin1String(ParityName(s.parity))));
    // A UART divides a clock, so a driver may report the nearest rate it reaches; within 1%
    // the far end still reads every character (framing tolerates a few per cent).
    const double reported = static_cast<double>(got.c_ospeed);
    if (std::fabs(reported - s.baudRate) > 0.01 * s.baudRate)
        return failClosed(QStringLiteral("%1 (%2) cannot run at %3 baud (the driver offers %4).")
                              .arg(name, path)
                              .arg(s.baudRate)
                              .arg(got.c_ospeed));

    // Modem lines: a pseudo-terminal has none, so failures here are not errors.
    int dtr = TIOCM_DTR, rts = TIOCM_RTS;
    (void)::ioctl(fd, s.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
    (void)::ioctl(fd, s.rts ? TIOCMBIS : TIOCMBIC, &rts);
    // Whatever queued before we took the port belongs to no sentence we can frame.
    (void)::ioctl(fd, TCFLSH, TCIOFLUSH);

    fd_ = fd;
    number_ = number;
    shared_ = std::make_shared<SharedPort>(fd);
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    if (shared_) shared_->Revoke();
    shared_.reset();
    ::close(fd_);
    fd_ = -1;
}

SerialReadResult SerialPort::ReadAvailable(std::string& out, size_t maxBytes) { return ReadAvailable(fd_, out, maxBytes); }

SerialReadResult SerialPort::ReadAvailable(int fd, std::string& out, size_t maxBytes) {
    SerialReadResult result;
    if (fd < 0) {
        result.failed = true;
        result.error = EBADF;
        return result;
    }
    constexpr size_t kChunk = 64 * 1024;
    while (result.bytes < maxBytes) {
        const size_t want = std::min(kChunk, maxBytes - result.bytes);
        const size_t old = out.size();
        out.resize(old + want);
        const ssize_t n = ::read(fd, out.data() + old, want);
        if (n > 0) {
            out.resize(old + static_cast<size_t>(n));
            result.bytes += static_cast<size_t>(n);
            continue;
        }
        out.resize(old);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            result.emptied = true;
            break;
        }
        // A hung-up terminal reads as end of file; an unplugged USB adapter or a closed
        // pseudo-terminal master gives EIO.
        result.failed = true;
        result.error = n < 0 ? errno : 0;
        break;
    }
    return result;
}

long SerialPort::Write(const char* data, size_t size) {
    if (!shared_) return -1;
    return static_cast<long>(shared_->Write(data, size));
}

long SerialPort::WriteNoWait(const char* data, size_t size) {
    if (!shared_) return -1;
    return static_cast<long>(shared_->WriteNoWait(data, size));
}

}  // namespace nvs
