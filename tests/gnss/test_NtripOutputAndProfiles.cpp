// The correction output port on a real pty, and the caster profiles file.
#include "gnss/CasterProfiles.h"
#include "gnss/CorrectionOutputPort.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace nvs;
using namespace nvs::test;

// Opening the port, queuing blocks, draining the master and closing run in that order against a
// pty standing in for COM9. The slave end carries the line settings that Open applied, and the
// master end receives what the port's own thread sends, so the test can compare the bytes and time
// the caller separately.
TEST(CorrectionOutputPort, WritesEveryByteInOrderFromItsOwnThread) {
    PtyPort pty(9);
    ASSERT_TRUE(pty.ok());
    const int master = pty.master(), slave = pty.slave();
    // Without O_NONBLOCK the read below would block on an empty pty, and the ten second deadline
    // could never end the loop.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    CorrectionOutputPort port;
    std::string error;
    // 115200 baud carries the 20,000 bytes below in under 2 s: well inside the age limit.
    ASSERT_TRUE(port.Open("COM9", CorrectionOutputPort::BaudForIndex(5), &error)) << error;
    termios t{};
    tcgetattr(slave, &t);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << "raw: bytes leave unchanged";

    // Neighbouring blocks start 31 apart, and because 31 is odd no two of the 200 blocks start
    // with the same value, so a lost or swapped block shows in the comparison. The pattern also
    // holds control bytes: block 0, i 38 gives 266 & 0xFF = 0x0A, which output processing could
    // expand to CR LF.
    std::string expected;
    // Only the queuing is timed. At ten bits a byte the 20,000 bytes need 200,000 / 115,200 = 1.74
    // s on the line, so the one second limit separates a queue from a blocking write.
    auto start = std::chrono::steady_clock::now();
    for (int block = 0; block < 200; ++block) {
        std::string b;
        for (int i = 0; i < 100; ++i) b.push_back(static_cast<char>((block * 31 + i * 7) & 0xFF));
        expected += b;
        ASSERT_TRUE(port.Write(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
    }
    // Writes that waited for the device would take 1.7 s at this rate.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
        << "queuing never waits for the device";
    std::string got;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(got, expected);
    // The wait comes before the counter is read, so that BytesWritten is compared once the queue
    // has drained.
    EXPECT_TRUE(port.WaitUntilWritten(2000));
    EXPECT_EQ(port.BytesWritten(), expected.size());
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write(reinterpret_cast<const uint8_t*>("x"), 1));
}

// A name outside the COMn form is refused with its own message, while a well-formed name whose
// device has gone fails later, at the open itself.
TEST(CorrectionOutputPort, OpenFailuresAndNames) {
    CorrectionOutputPort port;
    std::string error;
    EXPECT_FALSE(port.Open("/dev/ttyX", 115200, &error)) << "ports go by their COMn names";
    EXPECT_NE(error.find("is not a serial port"), std::string::npos) << error;
    {
        // The inner block ends the life of the pty, so COM12 is listed inside it and gone by the
        // Open that follows.
        PtyPort gone(12);  // listed while present, then unplugged
        ASSERT_TRUE(gone.ok());
        auto available = CorrectionOutputPort::AvailablePorts();
        EXPECT_NE(std::find(available.begin(), available.end(), "COM12"), available.end());
    }
    // The refused name above left its text here; without clearing it the check for a message would
    // pass on the old one.
    error.clear();
    EXPECT_FALSE(port.Open("COM12", 115200, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(port.IsOpen());
    // An index outside the table, on either side, falls back to 115200, the same rate as index 5.
    EXPECT_EQ(CorrectionOutputPort::BaudForIndex(9), 115200);
    EXPECT_EQ(CorrectionOutputPort::BaudForIndex(-1), 115200);
    EXPECT_EQ(CorrectionOutputPort::BaudForIndex(0), 4800);
    EXPECT_EQ(CorrectionOutputPort::BaudForIndex(5), 115200);
}

// A port is held by one opener at a time. Close on the first must release it before the second can
// succeed, and the lower-case name shows that names match without regard to case.
TEST(CorrectionOutputPort, SecondOpenOfTheSamePortIsRefused) {
    PtyPort pty(13);
    ASSERT_TRUE(pty.ok());
    CorrectionOutputPort first, second;
    std::string error;
    ASSERT_TRUE(first.Open("COM13", 4800, &error)) << error;
    EXPECT_FALSE(second.Open("COM13", 4800, &error)) << "held by another user of the port";
    first.Close();
    EXPECT_TRUE(second.Open("com13", 4800, &error)) << error;
}

TEST(CasterProfiles, SaveReplaceAppendAndMode0600) {
    QString dir = MakeTempDir("profiles");
    std::string path = dir.toStdString() + "/profiles.txt";
    CasterProfiles profiles(path);
    EXPECT_TRUE(profiles.Names().empty());
    std::string error;
    // The name is left empty: Save builds it as server:port, with user@ in front when there is a
    // user name, and returns it.
    CasterProfile p{"", "caster.example", "2101", "", "pw", "41.0", "29.0"};
    EXPECT_EQ(profiles.Save(p, &error), "caster.example:2101");
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds passwords";
    p.password = "changed";
    EXPECT_EQ(profiles.Save(p, &error), "caster.example:2101");
    EXPECT_EQ(profiles.Names(), std::vector<std::string>{"caster.example:2101"}) << "replaced in place";
    // The user name is part of the built name, so this save appends a second entry, whereas the
    // changed password alone replaced the first.
    p.userName = "bob";
    EXPECT_EQ(profiles.Save(p, &error), "bob@caster.example:2101");
    EXPECT_EQ(profiles.Names(), (std::vector<std::string>{"caster.example:2101", "bob@caster.example:2101"}));
    EXPECT_EQ(ReadAll(QString::fromStdString(path)),
              QByteArray("caster.example:2101\tcaster.example\t2101\t\tchanged\t41.0\t29.0\r\n"
                         "bob@caster.example:2101\tcaster.example\t2101\tbob\tchanged\t41.0\t29.0\r\n"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".tmp")));
}

TEST(CasterProfiles, EntriesSkipTabFreeLinesAndShortLines) {
    QString dir = MakeTempDir("profiles2");
    std::string path = dir.toStdString() + "/profiles.txt";
    // Line ends are mixed on purpose, and both the empty line and the line without a tab must be
    // passed over without taking a number.
    WriteAll(QString::fromStdString(path), QByteArray("a:1\ta\t1\tu\tp\t1.5\t2.5\r\n"
                                                      "\r\n"
                                                      "no tab here\r\n"
                                                      "six:2\tsix\t2\tv\tq\t9.9\n"
                                                      "A:1\tA\t1\r\n"));
    CasterProfiles profiles(path);
    EXPECT_EQ(profiles.Names(), (std::vector<std::string>{"a:1", "six:2", "A:1"}));
    // Entry counts from 1 over the kept lines only, so 2 is six:2 although it stands fourth in the
    // file, and 4 is past the end.
    auto second = profiles.Entry(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->server, "six");
    EXPECT_EQ(second->password, "q");
    EXPECT_EQ(second->fieldCount, 6) << "position fields absent: the edits keep theirs";
    EXPECT_EQ(profiles.Entry(3)->fieldCount, 3) << "fewer than five fields change nothing";
    EXPECT_FALSE(profiles.Entry(4));
    EXPECT_EQ(CasterProfiles::SelectionIndex(profiles.Names(), "A:1"), 1) << "first match without case";
    // A name that is not found selects the first entry; only an empty list gives 0.
    EXPECT_EQ(CasterProfiles::SelectionIndex(profiles.Names(), "gone"), 1);
    EXPECT_EQ(CasterProfiles::SelectionIndex({}, "gone"), 0);
}

// Migrate moves the content rather than copying it: the old file is gone afterwards, the LF ending
// is rewritten as CR LF, and the new file gets the owner-only mode that Save also gives.
TEST(CasterProfiles, MigratesOldFileOnce) {
    QString dir = MakeTempDir("migrate");
    std::string oldPath = dir.toStdString() + "/old-profiles.txt";
    std::string newPath = dir.toStdString() + "/profiles.txt";
    WriteAll(QString::fromStdString(oldPath), QByteArray("x:1\tx\t1\t\t\t0\t0\n"));
    CasterProfiles::Migrate(oldPath, newPath);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(oldPath)));
    EXPECT_EQ(ReadAll(QString::fromStdString(newPath)), QByteArray("x:1\tx\t1\t\t\t0\t0\r\n"));
    struct stat st{};
    stat(newPath.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
