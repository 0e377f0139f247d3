// The correction output port runs at exactly the chosen rate, with DTR and RTS asked for,
// read back from the pty's driver (termios2, which carries any rate as a number).
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "gnss/CorrectionOutputPort.h"
#include "platform/AppPaths.h"

using namespace nvs;

TEST(CorrectionOutputPortLine, RunsAtTheRateOfEveryListIndex) {
    // A pty pair made without <termios.h>, which clashes with the kernel's termios2.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString slaveName = QString::fromLocal8Bit(::ptsname(master));
    const int slave = ::open(slaveName.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    QDir().mkpath(SettingsFolder() + "ports");
    QFile::remove(SettingsFolder() + "ports/COM14");
    ASSERT_TRUE(QFile::link(slaveName, SettingsFolder() + "ports/COM14"));
    for (int index = -1; index <= 6; ++index) {
        CorrectionOutputPort port;
        std::string error;
        const int baud = CorrectionOutputPort::BaudForIndex(index);
        ASSERT_TRUE(port.Open("COM14", baud, &error)) << error;
        struct termios2 got {};
        ASSERT_EQ(::ioctl(slave, TCGETS2, &got), 0);
        EXPECT_EQ(got.c_ospeed, static_cast<speed_t>(baud)) << "index " << index;
        EXPECT_EQ(got.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(got.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << "8N1, no flow control";
        port.Close();
    }
    ::close(slave);
    ::close(master);
}
