// The line settings a port is opened with, read back from the terminal device itself.
// termios2 (for rates without a Bnnn constant) cannot share a unit with <termios.h>, so this
// file makes its pseudo-terminals with posix_openpt instead of openpty.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/AppPaths.h"
#include "platform/SerialPort.h"

namespace {

struct Pty {
    int master = -1;
    int slave = -1;
    explicit Pty(int number) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        const char* name = ::ptsname(master);
        slave = ::open(name, O_RDWR | O_NOCTTY);
        QDir().mkpath(nvs::SettingsFolder() + "ports");
        const QString link = nvs::SettingsFolder() + QStringLiteral("ports/COM%1").arg(number);
        QFile::remove(link);
        QFile::link(QString::fromLocal8Bit(name), link);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
};

struct LineCase {
    const char* name;
    nvs::SerialSettings settings;
    tcflag_t expectedBits;  // CSIZE | PARENB | PARODD | CMSPAR | CSTOPB as the device must hold them
    bool deviceCanHoldIt;   // a pseudo-terminal always runs 8 bits without parity
};

class SerialPortLineSettings : public ::testing::TestWithParam<LineCase> {};

// Every rate the settings window offers, the ones without a Bnnn constant included, and every
// character format: what the device holds afterwards is exactly what was asked, or the port is
// refused with the reason.
TEST_P(SerialPortLineSettings, AppliedExactly) {
    const LineCase& c = GetParam();
    Pty pty(41);
    ASSERT_GE(pty.slave, 0);
    nvs::SerialPort port;
    QString reason;
    if (!c.deviceCanHoldIt) {
        // The driver takes the request but keeps its own character format: refused, never
        // silently run at other settings.
        EXPECT_FALSE(port.Open(41, c.settings, &reason));
        EXPECT_TRUE(reason.contains("COM41") && reason.contains("cannot run with")) << reason.toStdString();
        EXPECT_FALSE(port.IsOpen());
        return;
    }
    ASSERT_TRUE(port.Open(41, c.settings, &reason)) << reason.toStdString();
    termios2 got{};
    ASSERT_EQ(::ioctl(pty.slave, TCGETS2, &got), 0);
    EXPECT_EQ(got.c_ospeed, static_cast<speed_t>(c.settings.baudRate));
    EXPECT_EQ(got.c_ispeed, static_cast<speed_t>(c.settings.baudRate));
    EXPECT_EQ(got.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.expectedBits);
    EXPECT_EQ(got.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode";
    EXPECT_EQ(got.c_oflag & OPOST, 0u);
    EXPECT_EQ(got.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(got.c_iflag & INPCK, c.settings.parity == nvs::SerialParity::None ? 0u : tcflag_t(INPCK));
    port.Close();
}

using P = nvs::SerialParity;
using S = nvs::SerialStopBits;
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialPortLineSettings,
    ::testing::Values(
        LineCase{"b9600_8N1", {9600, 8, S::One, P::None}, CS8, true},
        LineCase{"b4800_8N1", {4800, 8, S::One, P::None}, CS8, true},
        LineCase{"b115200_8N1", {115200, 8, S::One, P::None}, CS8, true},
        LineCase{"b56000", {56000, 8, S::One, P::None}, CS8, true},
        LineCase{"b128000", {128000, 8, S::One, P::None}, CS8, true},
        LineCase{"b256000", {256000, 8, S::One, P::None}, CS8, true},
        LineCase{"b14400", {14400, 8, S::One, P::None}, CS8, true},
        LineCase{"odd_7bits", {19200, 7, S::One, P::Odd}, CS7 | PARENB | PARODD, false},
        LineCase{"even_two_stop", {38400, 8, S::Two, P::Even}, CS8 | PARENB | CSTOPB, false},
        LineCase{"mark", {9600, 7, S::One, P::Mark}, CS7 | PARENB | PARODD | CMSPAR, false},
        LineCase{"space", {9600, 7, S::One, P::Space}, CS7 | PARENB | CMSPAR, false},
        LineCase{"five_bits_one_and_half_stop", {110, 5, S::OneAndHalf, P::None}, CS5 | CSTOPB, false},
        LineCase{"six_bits", {300, 6, S::One, P::None}, CS6, false},
        LineCase{"two_stop_bits", {4800, 8, S::Two, P::None}, CS8 | CSTOPB, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A rate that has a Bnnn constant is set through it, so other tools read the line's speed
// (stty, cfgetospeed take it from those bits and read "speed 0 baud" from the number form);
// a rate without one goes as a number (BOTHER). Either way the device runs at the rate asked.
TEST(SerialPortRate, StandardRatesGoByTheirConstant) {
    const struct {
        int rate;
        tcflag_t bits;
    } rows[] = {{110, B110},   {4800, B4800},     {9600, B9600},     {38400, B38400}, {57600, B57600},
                {115200, B115200}, {230400, B230400}, {14400, BOTHER},   {56000, BOTHER}, {256000, BOTHER}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        Pty pty(42);
        ASSERT_GE(pty.slave, 0);
        nvs::SerialPort port;
        QString reason;
        ASSERT_TRUE(port.Open(42, {row.rate, 8, S::One, P::None}, &reason)) << reason.toStdString();
        termios2 got{};
        ASSERT_EQ(::ioctl(pty.slave, TCGETS2, &got), 0);
        EXPECT_EQ(got.c_cflag & CBAUD, row.bits);
        EXPECT_EQ(got.c_ospeed, static_cast<speed_t>(row.rate));
        EXPECT_EQ(got.c_ispeed, static_cast<speed_t>(row.rate));
        port.Close();
    }
}

}  // namespace
