// What the NTRIP client window tells the surveyor, read where the surveyor reads it (its title
// as it changes, its log, the day's Events log), against scripted casters on 127.0.0.1:
// - after the round of reconnect attempts gives up the title says "No Corrections", whatever
//   end of the last attempt comes after the give-up;
// - why the caster refused reaches the Events log at once, each reason once a round, with the
//   window hidden;
// - each attempt is logged once, "Reconnect attempt n/N" then "Connecting to", and no
//   "Disconnected" for an attempt that had already ended;
// - the countdown to the next attempt never reads more than the wait.
#include "NtripWindowFixture.h"
#include "support/PtyPort.h"

#include <QPushButton>
#include <QRegularExpression>

using namespace nvs;
using namespace nvs::test;

namespace {

QStringList LogTexts(TfrmNTRIPSettings* w) {
    QStringList out;
    for (const QString& line : w->LogLines()) out << line.mid(9);
    return out;
}

QByteArray EventsLog() { return ReadAll(QString::fromStdString(EventsLogPath())); }

// Every title the window shows, in order.
struct Titles {
    explicit Titles(QWidget* w) {
        QObject::connect(w, &QWidget::windowTitleChanged, [this](const QString& t) { seen << t; });
    }
    QStringList seen;
};

TEST_F(NtripWindowTest, AfterTheGiveUpTheTitleStaysNoCorrections) {
    // Each attempt is answered by a close before any answer: the worker reports that end and
    // then its own "Disconnected", both after the round has run out.
    TestCaster caster([](TestCaster& k, int fd, int) { k.ReadRequest(fd); });
    TfrmNTRIPSettings* w = Create();
    w->NtripClient->ReconnectIntervalMs = 50;
    w->NtripClient->MaxReconnectAttempts = 2;
    PointAt(w, caster.Port());
    Titles titles(w);
    w->btnConnect->click();
    const QString gaveUp = "Gave up after 2 reconnect attempts (Connection closed with no answer)";
    // The attempt's last word is logged after the give-up.
    ASSERT_TRUE(WaitFor([&] {
        const QStringList log = LogTexts(w);
        const int at = static_cast<int>(log.indexOf(gaveUp));
        return at >= 0 && log.indexOf("Disconnected", at) > at;
    }, 30000)) << LogTexts(w).join('\n').toStdString();
    // And a tick of the window's timer after it.
    bool ticked = false;
    QObject::connect(&w->tmrUpdate, &QTimer::timeout, [&] { ticked = true; });
    ASSERT_TRUE(WaitFor([&] { return ticked; }, 30000));
    EXPECT_EQ(w->windowTitle(), "Norvik NTRIP Client - No Corrections") << titles.seen.join('\n').toStdString();
    EXPECT_EQ(titles.seen.back(), "Norvik NTRIP Client - No Corrections");
    EXPECT_EQ(w->btnConnect->text(), "Connect");
    EXPECT_EQ(caster.Connections(), 3);
}

TEST_F(NtripWindowTest, WhyTheCasterRefusedReachesTheEventsLogOnceForEachReason) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // to the connections in turn; the last one repeats
        std::vector<std::string> told;     // in the Events log, each once, in this order
    };
    const std::string table = "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                              "STR;OTHER;Ankara;RTCM 3.2;1006(1);2;GPS;NET;TUR;39.90;32.80;0;0;sNTRIP;none;B;N;9600;\r\n"
                              "ENDSOURCETABLE\r\n";
    const Case cases[] = {
        {"wrong password throughout", {"HTTP/1.0 401 Unauthorized\r\n\r\n"},
         {"NTRIP: 127.0.0.1/MNT: 401 - Invalid username or password"}},
        {"mount point down, then a wrong password",
         {table, table, "HTTP/1.0 401 Unauthorized\r\n\r\n"},
         {"NTRIP: 127.0.0.1/MNT: The caster does not offer MNT now (1 mount points offered)",
          "NTRIP: 127.0.0.1/MNT: 401 - Invalid username or password"}},
    };
    ASSERT_TRUE(EnsureDataFolders());  // as start-up makes them: the day's log folder
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(EventsLogPath()));
        TestCaster caster([&c](TestCaster& k, int fd, int index) {
            k.ReadRequest(fd);
            TestCaster::SendAll(fd, c.answers[std::min<size_t>(static_cast<size_t>(index), c.answers.size() - 1)]);
            k.Drain(fd, 50);
        });
        TfrmNTRIPSettings* w = Create();
        ASSERT_TRUE(w->isHidden());
        w->NtripClient->ReconnectIntervalMs = 50;
        w->NtripClient->MaxReconnectAttempts = 4;
        PointAt(w, caster.Port());
        w->btnConnect->click();
        // Told at once: before the round is over.
        ASSERT_TRUE(WaitFor([&] { return EventsLog().contains(QByteArray::fromStdString(c.told.front())); }, 30000))
            << EventsLog().toStdString();
        EXPECT_FALSE(w->NtripClient->GaveUp());
        ASSERT_TRUE(WaitFor([&] { return w->NtripClient->GaveUp(); }, 30000));
        const QByteArray events = EventsLog();
        qsizetype last = -1;
        for (const std::string& told : c.told) {
            EXPECT_EQ(events.count(QByteArray::fromStdString(told)), 1) << told << "\n" << events.toStdString();
            const qsizetype at = events.indexOf(QByteArray::fromStdString(told));
            EXPECT_GT(at, last) << told;
            last = at;
        }
        EXPECT_GT(events.indexOf("NTRIP: no corrections - gave up after 4 reconnect attempts"), last)
            << events.toStdString();
        EXPECT_TRUE(w->isHidden());

        // Connect again: a new round, whose reasons are told again.
        w->btnConnect->click();
        ASSERT_TRUE(WaitFor([&] { return EventsLog().count(QByteArray::fromStdString(c.told.back())) == 2; }, 30000))
            << EventsLog().toStdString();
        Destroy();
    }
}

TEST_F(NtripWindowTest, EachAttemptIsLoggedOnceInTheOrderItHappens) {
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "HTTP/1.0 401 Unauthorized\r\n\r\n");
        k.Drain(fd, 50);
    });
    TfrmNTRIPSettings* w = Create();
    w->NtripClient->ReconnectIntervalMs = 50;
    w->NtripClient->MaxReconnectAttempts = 3;
    PointAt(w, caster.Port());
    w->btnConnect->click();
    ASSERT_TRUE(WaitFor([&] { return w->NtripClient->GaveUp(); }, 30000));
    const QString connecting = QStringLiteral("Connecting to 127.0.0.1:%1").arg(caster.Port());
    const QStringList log = LogTexts(w);
    const std::string all = log.join('\n').toStdString();
    EXPECT_EQ(log.count(connecting), 4) << "the first connection and three attempts, each once\n" << all;
    EXPECT_EQ(log.count("401 - Invalid username or password"), 4) << all;
    for (int n = 1; n <= 3; ++n) {
        const QString attempt = QStringLiteral("Reconnect attempt %1/3").arg(n);
        const int at = static_cast<int>(log.indexOf(attempt));
        ASSERT_GE(at, 0) << all;
        ASSERT_LT(at + 1, log.size()) << all;
        EXPECT_EQ(log[at + 1], connecting) << attempt.toStdString() << " is followed by " << log[at + 1].toStdString();
        // The attempt before it had ended, and said so, once.
        EXPECT_EQ(log[at - 1], "Disconnected") << all;
        EXPECT_NE(log[at - 2], "Disconnected") << all;
    }
    EXPECT_EQ(log.count("Disconnected"), 4) << "one end for each connection\n" << all;
}

TEST_F(NtripWindowTest, TheCountdownNeverReadsMoreThanTheWait) {
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "HTTP/1.0 401 Unauthorized\r\n\r\n");
        k.Drain(fd, 50);
    });
    TfrmNTRIPSettings* w = Create();
    // A second's wait: a countdown that starts at "next in 2 s" is read by the surveyor as
    // twice the wait.
    w->NtripClient->ReconnectIntervalMs = 1000;
    w->NtripClient->MaxReconnectAttempts = 6;
    PointAt(w, caster.Port());
    Titles titles(w);
    w->btnConnect->click();
    ASSERT_TRUE(WaitFor([&] { return w->NtripClient->GaveUp(); }, 60000));
    const QRegularExpression countdown(QStringLiteral("^Norvik NTRIP Client - Retrying \\(attempt (\\d+) of 6, next in (\\d+) s\\)$"));
    int countdowns = 0;
    QString previous;
    for (const QString& t : titles.seen) {
        const QRegularExpressionMatch m = countdown.match(t);
        if (!m.hasMatch()) {
            previous = t;
            continue;
        }
        // The first countdown of each wait reads the whole wait.
        if (!countdown.match(previous).hasMatch()) {
            ++countdowns;
            EXPECT_EQ(m.captured(2), "1") << t.toStdString();
        }
        EXPECT_LE(m.captured(2).toInt(), 1) << t.toStdString();
        previous = t;
    }
    EXPECT_EQ(countdowns, 6) << titles.seen.join('\n').toStdString();
    EXPECT_EQ(w->windowTitle(), "Norvik NTRIP Client - No Corrections");
}

}  // namespace
