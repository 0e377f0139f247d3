// NMEA by UDP from arrival to the sentence handler: what arrives while the input is switched
// off is never handed on, even when the input is switched on again before the GUI thread gets
// round to it; every datagram sent is either handed on or counted as dropped, and what the
// system dropped is said in the Events log and on screen once per burst, with its count, port
// and time; and listening started in the settings window ends when the program's exit begins,
// its reading thread with it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>
#include <sys/ioctl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "SettingsWindowFixture.h"
#include "support/PtyPort.h"
#include "support/ThreadWaits.h"

namespace {

using nvs::test::WaitOffTheGuiThread;

using UdpInputAsItArrives = nvs::test::SettingsWindowTest;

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

// The sentences the input hands on, as the main window's position handler would take them.
struct Handed {
    std::vector<std::string> sentences;
    Handed() {
        nvs::SetGpsUdpSentenceHandler([this](const std::string& s, std::uint64_t) { sentences.push_back(s); });
    }
    ~Handed() { nvs::SetGpsUdpSentenceHandler(nullptr); }
    Handed(const Handed&) = delete;
    Handed& operator=(const Handed&) = delete;
};

// The altitude, the tenth field, carries the number of a NumberedGga.
int NumberOf(const std::string& gga) {
    size_t at = 0;
    for (int field = 0; field < 9; ++field) at = gga.find(',', at) + 1;
    return std::stoi(gga.substr(at));
}

// Twenty datagrams arrive while the input is off and the GUI thread is busy. They are taken
// off the socket by the reading thread; the input is then switched on, before or after the GUI
// thread got round to them, and a fresh one is sent: only the fresh one is handed on.
TEST_F(UdpInputAsItArrives, WhatCameWhileSwitchedOffIsNeverHandedOn) {
    struct Case {
        const char* name;
        bool switchedOnBeforeHandled;
    };
    for (const Case c : {Case{"handled while off", false}, Case{"switched on before they were handled", true}}) {
        SCOPED_TRACE(c.name);
        QTimer map;
        const int port = ShowWithUdpInput(map);
        TFGPS& w = *window_;
        Handed handed;
        w.btnTCPConnect->click();
        ASSERT_TRUE(nvs::GpsUdpListening);
        nvs::UdpSocket sender;
        sockaddr_in to{};
        ASSERT_TRUE(sender.Open() && nvs::UdpSocket::Resolve("127.0.0.1", port, to));

        w.cbEnableTCP->click();
        ASSERT_FALSE(nvs::GpsUdpEnabled);
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(sender.SendTo(to, NumberedGga(i) + "\r\n"));
        // A sentence begun while off is not finished by what comes after.
        ASSERT_TRUE(sender.SendTo(to, "$GPGGA,1200"));
        ASSERT_TRUE(WaitOffTheGuiThread(SocketEmpty));
        // Either way round the result must be the same; this only makes the first case the
        // more likely one.
        if (!c.switchedOnBeforeHandled) QTest::qWait(100);
        w.cbEnableTCP->click();
        ASSERT_TRUE(nvs::GpsUdpEnabled);
        const std::string fresh = NumberedGga(100);
        ASSERT_TRUE(sender.SendTo(to, fresh + "\r\n"));
        // In the order of arrival: once the fresh one is handed on, the others had their turn.
        // (A sentence joined to a start sent while off would carry its end.)
        const std::string freshEnd = fresh.substr(fresh.find(','));
        EXPECT_TRUE(nvs::test::WaitFor([&] {
            return !handed.sentences.empty() && handed.sentences.back().find(freshEnd) != std::string::npos;
        }, 20000)) << "the fresh sentence did not come";
        EXPECT_EQ(handed.sentences, std::vector<std::string>{fresh}) << "sentences sent while the input was off came through";
        w.btnTCPConnect->click();
        ASSERT_FALSE(nvs::GpsUdpListening);
        w.hide();
        DropWindow();
    }
}

// Far more than the program can hold, sent in batches the program takes in between, and then
// all at once while the GUI thread takes nothing: whatever is not handed on is counted as
// dropped, and what was handed on came in the order sent, each once.
TEST_F(UdpInputAsItArrives, EveryDatagramIsHandedOnOrCountedAsDropped) {
    QTimer map;
    const int port = ShowWithUdpInput(map);
    TFGPS& w = *window_;
    Handed handed;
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
        handed.sentences.clear();
        constexpr int kSent = 6000;  // about 450 KB
        for (int i = 0; i < kSent; ++i) {
            ASSERT_TRUE(sender.SendTo(to, NumberedGga(i) + "\r\n"));
            if (c.takenBetweenBatches && i % 200 == 199)
                ASSERT_TRUE(nvs::test::WaitFor([&] {
                    return static_cast<long long>(handed.sentences.size()) + nvs::DroppedGpsUdpDatagrams() -
                               droppedBefore >= i + 1;
                }));
        }
        // What is handed on is taken until every datagram is accounted for, or for long enough
        // that one never will be.
        const auto accounted = [&] {
            return static_cast<long long>(handed.sentences.size()) + nvs::DroppedGpsUdpDatagrams() - droppedBefore >=
                   kSent;
        };
        nvs::test::WaitFor(accounted, 20000);
        QTest::qWait(100);
        const long long dropped = nvs::DroppedGpsUdpDatagrams() - droppedBefore;
        if (!c.takenBetweenBatches) EXPECT_GT(dropped, 0);
        EXPECT_EQ(static_cast<long long>(handed.sentences.size()) + dropped, kSent)
            << handed.sentences.size() << " handed on, " << dropped << " counted as dropped";
        int last = -1;
        for (const std::string& s : handed.sentences) {
            const int n = NumberOf(s);
            EXPECT_GT(n, last);
            last = n;
        }
    }
}

// The Events log's entries that tell of lost UDP datagrams.
QStringList LossEntries(const QString& log) {
    QStringList out;
    for (const QString& line : log.split(QStringLiteral("\r\n")))
        if (line.contains(QStringLiteral("NMEA by UDP on port"))) out << line;
    return out;
}

// Seconds of the day of "HH:mm:ss".
int SecondsOfDay(const QString& text) {
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

// Two floods while the GUI thread takes nothing, with a quiet while between them: the system
// drops what the socket's buffer cannot hold, and each flood is said once, in the Events log
// and on screen, with the number the system dropped, the port and the time it happened.
TEST_F(UdpInputAsItArrives, DroppedDatagramsAreSaidOncePerBurst) {
    QTimer map;
    const int port = ShowWithUdpInput(map);
    TFGPS& w = *window_;
    Handed handed;
    w.btnTCPConnect->click();
    ASSERT_TRUE(nvs::GpsUdpListening && nvs::GpsUdpEnabled);
    nvs::UdpSocket sender;
    sockaddr_in to{};
    ASSERT_TRUE(sender.Open() && nvs::UdpSocket::Resolve("127.0.0.1", port, to));
    nvs::MessageSink::ClearRecorded();

    std::vector<long long> droppedPerBurst;
    std::vector<std::pair<int, int>> burstSeconds;  // the day's seconds before and after it
    int sent = 0;
    for (int burst = 0; burst < 2; ++burst) {
        SCOPED_TRACE(burst);
        const long long droppedBefore = nvs::DroppedGpsUdpDatagrams();
        const size_t handedBefore = handed.sentences.size();
        const int before = QTime::currentTime().msecsSinceStartOfDay() / 1000;
        constexpr int kSent = 6000;
        for (int i = 0; i < kSent; ++i) ASSERT_TRUE(sender.SendTo(to, NumberedGga(sent++) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] {
            return static_cast<long long>(handed.sentences.size() - handedBefore) + nvs::DroppedGpsUdpDatagrams() -
                       droppedBefore >= kSent;
        }));
        droppedPerBurst.push_back(nvs::DroppedGpsUdpDatagrams() - droppedBefore);
        ASSERT_GT(droppedPerBurst.back(), 0);
        // Said once the losses have stopped for a while.
        ASSERT_TRUE(nvs::test::WaitFor([&] { return LossEntries(EventsLog()).size() >= burst + 1; }, 30000));
        burstSeconds.push_back({before, QTime::currentTime().msecsSinceStartOfDay() / 1000});
        // Datagrams that come whole in between end nothing more to say.
        const size_t quietFrom = handed.sentences.size();
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(sender.SendTo(to, NumberedGga(sent++) + "\r\n"));
            ASSERT_TRUE(nvs::test::WaitFor([&] { return handed.sentences.size() == quietFrom + i + 1; }));
        }
    }
    w.btnTCPConnect->click();
    ASSERT_FALSE(nvs::GpsUdpListening);

    const QStringList entries = LossEntries(EventsLog());
    ASSERT_EQ(entries.size(), 2) << EventsLog().toStdString();
    const QStringList shown = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(shown.size(), 2) << shown.join("|").toStdString();
    const QRegularExpression said(
        QStringLiteral("NMEA by UDP on port (\\d+): (\\d+) datagram\\(s\\) lost (?:at (\\d\\d:\\d\\d:\\d\\d)|between "
                       "(\\d\\d:\\d\\d:\\d\\d) and (\\d\\d:\\d\\d:\\d\\d)); they came faster than the program could "
                       "take them"));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(entries[i].endsWith(shown[i])) << "the box says what the log says";
        const QRegularExpressionMatch m = said.match(shown[i]);
        ASSERT_TRUE(m.hasMatch()) << shown[i].toStdString();
        EXPECT_EQ(m.captured(1).toInt(), port);
        EXPECT_EQ(m.captured(2).toLongLong(), droppedPerBurst[i]);
        const QString first = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);
        const QString last = m.captured(3).isEmpty() ? m.captured(5) : m.captured(3);
        // Within the burst's time (a day's turn of the clock allowed for).
        const auto within = [&](const QString& t) {
            const int s = SecondsOfDay(t);
            const int from = burstSeconds[i].first, to = burstSeconds[i].second;
            return s >= 0 && ((s - from + 86400) % 86400) <= ((to - from + 86400) % 86400);
        };
        EXPECT_TRUE(within(first)) << first.toStdString();
        EXPECT_TRUE(within(last)) << last.toStdString();
    }
}

// Listening started with the settings window's button, then the event loop ends (any of the
// program's exits): by then the socket is closed and no reading thread is left.
TEST_F(UdpInputAsItArrives, ListeningStartedInTheWindowEndsWhenExitBegins) {
    QTimer map;
    const int port = ShowWithUdpInput(map);
    (void)port;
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
