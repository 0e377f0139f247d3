/*
 * Runs the serial port class against pseudo-terminals, from parsing a typed port name to closing
 * an open line. A PtyPort made for a COM number and a SerialPort opened on that number meet
 * through the link in the settings folder's ports directory, so the PtyPort has to exist first.
 * Each test that opens a device uses numbers of its own, which keeps a link left by one test from
 * steering another. Bytes then pass between the two ends, and refusals are judged by the reason
 * text as well as by the returned false.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <thread>

#include "platform/AppPaths.h"
#include "platform/SerialPort.h"
#include "support/PtyPort.h"

namespace {

using nvs::SerialPort;
using nvs::test::PtyPort;

struct NameCase {
    // Becomes the end of the test's name through the generator below, so it must be unique and
    // made of letters, digits and underscores, which is what GoogleTest accepts.
    const char* name;
    const char* text;
    int expected;  // 0: refused
};

class SerialPortName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SerialPortName, NumberFromName) {
    QString reason;
    // Valid numbers start at 1, which leaves 0 free to mean refused. The reason starts empty, so a
    // success that wrote into it would show.
    const int n = SerialPort::PortNumberFromName(QString::fromLatin1(GetParam().text), &reason);
    EXPECT_EQ(n, GetParam().expected);
    if (GetParam().expected == 0) {
        EXPECT_TRUE(reason.contains("COM1 to COM256")) << reason.toStdString();
    } else {
        EXPECT_TRUE(reason.isEmpty());
    }
}

// The cases sit on both edges of the range: COM256 gives 256 while COM257 and COM0 give 0. "COM3a"
// must be refused whole, not read as 3 with the rest dropped.
INSTANTIATE_TEST_SUITE_P(Cases, SerialPortName,
                         ::testing::Values(NameCase{"com1", "COM1", 1}, NameCase{"lower", "com35", 35},
                                           NameCase{"bare", "7", 7}, NameCase{"com25", "COM25", 25},
                                           NameCase{"last", "COM256", 256}, NameCase{"past_last", "COM257", 0},
                                           NameCase{"zero", "COM0", 0}, NameCase{"negative", "COM-3", 0},
                                           NameCase{"letters", "COMX", 0}, NameCase{"empty", "", 0},
                                           NameCase{"trailing", "COM3a", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SerialPort, DevicePathFollowsLinkElseTtyS) {
    // A link left by an earlier run would win over the ttyS name and spoil the next expectation.
    QFile::remove(nvs::SettingsFolder() + "ports/COM200");
    // COM numbers count from 1 and ttyS devices from 0, so 200 becomes ttyS199 and 1 becomes
    // ttyS0.
    EXPECT_EQ(SerialPort::DevicePath(200), "/dev/ttyS199");
    EXPECT_EQ(SerialPort::DevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(SerialPort::DevicePath(0), "");
    EXPECT_EQ(SerialPort::DevicePath(257), "");
    PtyPort pty(200);
    ASSERT_TRUE(pty.ok());
    // The same number that gave /dev/ttyS199 above now gives the pseudo-terminal, so the link is
    // looked up at each call and goes before the ttyS name.
    EXPECT_EQ(SerialPort::DevicePath(200).toStdString(), pty.slaveName());
}

TEST(SerialPort, RefusesWithReason) {
    SerialPort port;
    QString reason;
    EXPECT_FALSE(port.Open(0, {}, &reason));
    EXPECT_TRUE(reason.contains("1 to 256")) << reason.toStdString();
    EXPECT_FALSE(port.Open(257, {}, &reason));
    EXPECT_TRUE(reason.contains("1 to 256"));

    // A link to a device that is not there.
    QDir().mkpath(nvs::SettingsFolder() + "ports");
    // QFile::link does not replace an existing name, so an old link has to go first.
    QFile::remove(nvs::SettingsFolder() + "ports/COM90");
    QFile::link("/dev/nvs-no-such-device", nvs::SettingsFolder() + "ports/COM90");
    EXPECT_FALSE(port.Open(90, {}, &reason));
    EXPECT_TRUE(reason.contains("COM90") && reason.contains("/dev/nvs-no-such-device")) << reason.toStdString();

    // Settings no UART can run with are refused before any device is touched.
    PtyPort pty(91);
    ASSERT_TRUE(pty.ok());
    nvs::SerialSettings s;
    s.stopBits = nvs::SerialStopBits::OneAndHalf;
    EXPECT_FALSE(port.Open(91, s, &reason));
    EXPECT_TRUE(reason.contains("1.5 stop bits")) << reason.toStdString();
    // Back to the defaults before each new bad value, so that a refusal can only come from the
    // field set next.
    s = {};
    s.baudRate = 0;
    EXPECT_FALSE(port.Open(91, s, &reason));
    s = {};
    s.dataBits = 9;
    EXPECT_FALSE(port.Open(91, s, &reason));
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, ExclusiveEvenForOurselves) {
    PtyPort pty(92);
    ASSERT_TRUE(pty.ok());
    // Two objects in one process: a lock owned by the process as a whole, such as an fcntl record
    // lock, would let the second one in.
    SerialPort first, second;
    QString reason;
    ASSERT_TRUE(first.Open(92, {}, &reason)) << reason.toStdString();
    EXPECT_FALSE(second.Open(92, {}, &reason));
    EXPECT_TRUE(reason.contains("in use")) << reason.toStdString();
    first.Close();
    EXPECT_TRUE(second.Open(92, {}, &reason)) << reason.toStdString();
}

TEST(SerialPort, ListPortsHasFreePortsOnly) {
    PtyPort a(93), b(94);
    ASSERT_TRUE(a.ok() && b.ok());
    QStringList names = SerialPort::ListPorts();
    EXPECT_TRUE(names.contains("COM93"));
    EXPECT_TRUE(names.contains("COM94"));
    SerialPort held;
    ASSERT_TRUE(held.Open(94, {}));
    names = SerialPort::ListPorts();
    EXPECT_TRUE(names.contains("COM93"));
    EXPECT_FALSE(names.contains("COM94")) << "a port this program holds open is not offered";
    // Ascending by number, not by text.
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LT(SerialPort::PortNumberFromName(names[i - 1]), SerialPort::PortNumberFromName(names[i]));
}

// Everything waiting is read in one call: far more than any fixed per-tick amount.
TEST(SerialPort, ReadsEverythingWaiting) {
    PtyPort pty(95);
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(95, {115200}));
    const std::string sent(3000, 'x');
    ASSERT_TRUE(pty.Write(sent));
    ASSERT_TRUE(pty.Write(sent));
    std::string got;
    // ReadAvailable appends to the string, so bytes that arrive in several pieces still add up to
    // 3000 + 3000 = 6000.
    ASSERT_TRUE(nvs::test::WaitFor([&] {
        port.ReadAvailable(got);
        return got.size() >= 6000;
    }));
    EXPECT_EQ(got, sent + sent);
    // Nothing waiting: no bytes, no failure.
    const auto none = port.ReadAvailable(got);
    // The count covers this call alone: it is 0 although the string still holds the 6000 bytes
    // read before.
    EXPECT_EQ(none.bytes, 0u);
    EXPECT_FALSE(none.failed);
}

TEST(SerialPort, UnpluggedReadsAsFailure) {
    PtyPort pty(96);
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(96, {}));
    // Closing the master end hangs up the line, which stands in for pulling out an adapter. The
    // failed flag is what tells this from a line that is merely quiet.
    pty.CloseMaster();
    std::string got;
    const auto r = port.ReadAvailable(got);
    EXPECT_TRUE(r.failed);
}

// Close revokes the object the NTRIP worker writes to before the descriptor goes away.
TEST(SerialPort, CloseRevokesSharedPort) {
    PtyPort pty(97);
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(97, {}));
    // Taken before Close and used after it: the holder's object must then answer -1 rather than
    // write to a descriptor number that may already belong to something else.
    nvs::SharedPortHandle shared = port.Shared();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->Write("ab", 2), 2);
    EXPECT_EQ(pty.Read(500), "ab");
    port.Close();
    EXPECT_FALSE(shared->IsOpen());
    EXPECT_EQ(shared->Write("c", 1), -1);
    EXPECT_FALSE(port.Shared());
    EXPECT_EQ(port.Write("d", 1), -1);
}

}  // namespace
