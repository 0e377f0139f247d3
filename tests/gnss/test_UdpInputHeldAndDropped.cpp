// NMEA by UDP between arrival and the map timer: what arrives while the input is switched off
// is never handed on later as if current; every datagram sent is either handed on or counted as
// dropped, wherever it was lost (beyond what is held for the map timer, or by the system when
// the socket's buffer was full); and listening started in the settings window ends when the
// program's exit begins, its reading thread with it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <sys/ioctl.h>

#include <string>
#include <vector>

#include "SettingsWindowFixture.h"
#include "support/PtyPort.h"

namespace {

using UdpInputHeld = nvs::test::SettingsWindowTest;

std::string NumberedGga(int n) {
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,4807.038,N,01131.000,E,1,08,0.9,%d.0,M,46.9,M,,",
                  n / 3600 % 24, n / 60 % 60, n % 60, n);
    return nvs::test::WithChecksum(body);
}

bool SocketEmpty() {
    int n = -1;
    return ::ioctl(nvs::GpsUdpSocket, FIONREAD, &n) == 0 && n == 0;
}

// The threads of this process named as the port-reading thread names itself.
int PortReaderThreads() {
    int count = 0;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "port-reader") ++count;
    }
    return count;
}

TEST_F(UdpInputHeld, WhatCameWhileSwitchedOffIsNeverHandedOn) {
    QTimer map;
    const int port = ShowWithUdpInput(map);
    TFGPS& w = *window_;
    w.btnTCPConnect->click();
    ASSERT_TRUE(nvs::GpsUdpListening);
    nvs::UdpSocket sender;
    sockaddr_in to{};
    ASSERT_TRUE(sender.Open() && nvs::UdpSocket::Resolve("127.0.0.1", port, to));

    w.cbEnableTCP->click();
    ASSERT_FALSE(nvs::GpsUdpEnabled);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(sender.SendTo(to, NumberedGga(i) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor(SocketEmpty));
    QTest::qWait(100);  // the reading thread's hand-off of what it took
    std::vector<std::string> got;
    EXPECT_EQ(nvs::DrainGpsUdpInput([&](const std::string& s) { got.push_back(s); }), 0u);

    w.cbEnableTCP->click();
    ASSERT_TRUE(nvs::GpsUdpEnabled);
    const std::string fresh = NumberedGga(100);
    ASSERT_TRUE(sender.SendTo(to, fresh + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] {
        nvs::DrainGpsUdpInput([&](const std::string& s) { got.push_back(s); });
        return !got.empty();
    }));
    QTest::qWait(50);
    nvs::DrainGpsUdpInput([&](const std::string& s) { got.push_back(s); });
    EXPECT_EQ(got, std::vector<std::string>{fresh}) << "sentences sent while the input was off came through";
}

// Far more than is held for the map timer, sent in batches the program takes in between, and
// then all at once while it takes nothing: whatever is not handed on is counted as dropped.
TEST_F(UdpInputHeld, EveryDatagramIsHandedOnOrCountedAsDropped) {
    QTimer map;
    const int port = ShowWithUdpInput(map);
    TFGPS& w = *window_;
    w.btnTCPConnect->click();
    ASSERT_TRUE(nvs::GpsUdpListening && nvs::GpsUdpEnabled);
    nvs::UdpSocket sender;
    sockaddr_in to{};
    ASSERT_TRUE(sender.Open() && nvs::UdpSocket::Resolve("127.0.0.1", port, to));

    struct Case {
        const char* name;
        bool takenBetweenBatches;
    };
    for (const Case c : {Case{"taken in between", true}, Case{"nothing taken meanwhile", false}}) {
        SCOPED_TRACE(c.name);
        const long long droppedBefore = nvs::DroppedGpsUdpDatagrams();
        constexpr int kSent = 6000;  // about 450 KB
        for (int i = 0; i < kSent; ++i) {
            ASSERT_TRUE(sender.SendTo(to, NumberedGga(i) + "\r\n"));
            if (c.takenBetweenBatches && i % 200 == 199) {
                ASSERT_TRUE(nvs::test::WaitFor(SocketEmpty));
                QTest::qWait(20);
            }
        }
        // The socket read empty, the reading thread may still be holding the last datagram it
        // read: what it hands on is taken until every datagram is accounted for, or for long
        // enough that one never will be.
        ASSERT_TRUE(nvs::test::WaitFor(SocketEmpty));
        std::vector<std::string> got;
        const auto accounted = [&] {
            while (nvs::DrainGpsUdpInput([&](const std::string& s) { got.push_back(s); }) > 0) {
            }
            return static_cast<long long>(got.size()) + nvs::DroppedGpsUdpDatagrams() - droppedBefore >= kSent;
        };
        nvs::test::WaitFor(accounted, 10000);
        QTest::qWait(100);
        accounted();
        const long long dropped = nvs::DroppedGpsUdpDatagrams() - droppedBefore;
        EXPECT_GT(dropped, 0);
        EXPECT_EQ(static_cast<long long>(got.size()) + dropped, kSent)
            << got.size() << " handed on, " << dropped << " counted as dropped";
        // In the order sent, each once.
        int last = -1;
        for (const std::string& s : got) {
            // The altitude, the tenth field, carries the number.
            size_t at = 0;
            for (int field = 0; field < 9; ++field) at = s.find(',', at) + 1;
            const int n = std::stoi(s.substr(at));
            EXPECT_GT(n, last);
            last = n;
        }
    }
}

// Listening started with the settings window's button, then the event loop ends (any of the
// program's exits): by then the socket is closed and no reading thread is left.
TEST_F(UdpInputHeld, ListeningStartedInTheWindowEndsWhenExitBegins) {
    QTimer map;
    const int port = ShowWithUdpInput(map);
    TFGPS& w = *window_;
    w.btnTCPConnect->click();
    ASSERT_TRUE(nvs::GpsUdpListening);
    ASSERT_TRUE(nvs::test::WaitFor([] { return PortReaderThreads() == 1; }));
    QObject context;
    QTimer::singleShot(0, &context, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_FALSE(nvs::GpsUdpListening);
    EXPECT_EQ(nvs::GpsUdpSocket, -1);
    EXPECT_EQ(PortReaderThreads(), 0) << "the reading thread outlives the event loop";
}

}  // namespace
