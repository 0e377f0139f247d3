// RTK corrections through the whole program to the receiver: RTKLIB's str2str as the caster
// on 127.0.0.1, the position receiver on a pty whose far end the test reads, the program
// started offscreen from a settings file that stores the caster (so it connects at start-up)
// and driven by its Start button. What is counted is what arrives at the receiver's end of
// the line, against what the program says it received, delivered and lost.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "gnss/RtcmTestData.h"
#include "gnss/Str2strCaster.h"
#include "gnss/TestCaster.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/NtripProtocol.h"
#include "foundation/SharedGlobals.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"

namespace {

using namespace nvs;
using namespace nvs::test;
using Clock = std::chrono::steady_clock;

QByteArray Settings(int casterPort, const QByteArray& ntripExtra = QByteArray()) {
    return NVS_GPS_ON_COM7
           NVS_SOUNDER_ON_COM8(0, 9600)
           "[SENSOR_FORWARD]\nEnabled=0\n"
           NVS_GEODESY_TM27
           "[NTRIP]\nServer=127.0.0.1\nPort=" +
           QByteArray::number(casterPort) +
           "\nUsername=user\nPassword=secret\nMountPoint=MNT\nAutoConnect=1\n" + ntripExtra;
}

// Chunk i of a stream: one frame of message 4094 (no station message for the base-station
// scan) whose payload carries i, so the receiver's end can tell which chunk a frame was.
std::string Chunk(uint32_t index, int payloadLength) {
    std::vector<uint8_t> p = {0xFF, 0xE0, uint8_t(index >> 24), uint8_t(index >> 16), uint8_t(index >> 8), uint8_t(index)};
    while (static_cast<int>(p.size()) < payloadLength) p.push_back(static_cast<uint8_t>(index * 13 + p.size()));
    return Frame(p);
}

// The chunk numbers of the whole, intact frames in bytes, in order.
std::vector<uint32_t> ChunksIn(const std::string& bytes) {
    std::vector<uint32_t> out;
    size_t at = 0;
    while (at + 6 <= bytes.size()) {
        if (static_cast<uint8_t>(bytes[at]) != 0xD3) {
            ++at;
            continue;
        }
        const size_t length = (static_cast<uint8_t>(bytes[at + 1]) & 3) * 256 + static_cast<uint8_t>(bytes[at + 2]);
        if (at + length + 6 > bytes.size() || length < 6) {
            ++at;
            continue;
        }
        const auto* f = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        const uint32_t crc = BitwiseCrc24q(f, length + 3);
        if (f[length + 3] != uint8_t(crc >> 16) || f[length + 4] != uint8_t(crc >> 8) || f[length + 5] != uint8_t(crc)) {
            ++at;
            continue;
        }
        out.push_back(uint32_t(f[5]) << 24 | uint32_t(f[6]) << 16 | uint32_t(f[7]) << 8 | f[8]);
        at += length + 6;
    }
    return out;
}

class CorrectionsToReceiver : public ProgramFixture {
protected:
    CorrectionsToReceiver() : ProgramFixture("rtk") {}

    void SetUp() override {
        ProgramFixture::SetUp();
        if (QStandardPaths::findExecutable("str2str").isEmpty()) GTEST_SKIP() << "str2str (rtklib) not installed";
        receiver_ = std::make_unique<PtyPort>(7);
        ASSERT_TRUE(receiver_->ok());
    }
    void TearDown() override {
        CloseProgram();
        StopProcess(caster_);
        feeder_.reset();
        receiver_.reset();
        ProgramFixture::TearDown();
    }

    // The caster relays a base's stream: one chunk every 150 ms.
    void StartCaster(int chunks, int payloadLength) {
        feeder_ = std::make_unique<StreamFeeder>(
            [payloadLength](uint32_t i) { return Chunk(i, payloadLength); }, 150, static_cast<uint32_t>(chunks));
        casterPort_ = FreeLocalPort();
        ASSERT_TRUE(StartStr2strRelay(caster_, feeder_->Port(), casterPort_));
    }
    void Launch(const QByteArray& settings) {
        WriteSettings(settings);
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        ASSERT_NE(frmNTRIPSettings, nullptr);
        ASSERT_NE(frmNTRIPSettings->NtripClient, nullptr);
    }
    TNorvikNTRIPClient& Client() { return *frmNTRIPSettings->NtripClient; }

    // Everything that has arrived at the receiver's end so far.
    const std::string& AtReceiver() {
        atReceiver_ += receiver_->Read(0);
        return atReceiver_;
    }
    bool WaitFor(const std::function<bool()>& done, int ms) {
        return QTest::qWaitFor([&] {
            AtReceiver();
            return done();
        }, ms);
    }
    bool HasLog(const QString& text) const {
        for (const QString& line : frmNTRIPSettings->LogLines())
            if (line.mid(9) == text) return true;
        return false;
    }
    int CountLog(const QString& text) const {
        int n = 0;
        for (const QString& line : frmNTRIPSettings->LogLines()) n += line.mid(9) == text;
        return n;
    }
    // The user ends the connection, and the receiver's end has everything that was written.
    void DisconnectAndSettle() {
        if (Client().Connected()) frmNTRIPSettings->btnConnect->click();
        ASSERT_FALSE(Client().Connected());
        ASSERT_TRUE(WaitFor([&] { return Client().WorkersEnding() == 0; }, 30000));
        ASSERT_TRUE(WaitFor([&] { return static_cast<int64_t>(atReceiver_.size()) >= Client().BytesDelivered(); }, 30000))
            << atReceiver_.size() << " of " << Client().BytesDelivered();
    }
    // Every byte the client received either reached the receiver's end or was counted as lost.
    void ExpectEveryByteAccountedFor(bool oneStream = true) {
        EXPECT_EQ(static_cast<int64_t>(AtReceiver().size()), Client().BytesDelivered()) << "bytes at the receiver's pty";
        EXPECT_EQ(Client().BytesDelivered() + Client().BytesNotDelivered(), Client().TotalBytesReceived());
        // And they are the caster's bytes: intact frames, in the stream's order.
        const std::vector<uint32_t> chunks = ChunksIn(atReceiver_);
        EXPECT_FALSE(chunks.empty());
        if (oneStream) EXPECT_TRUE(std::is_sorted(chunks.begin(), chunks.end())) << "frames in the order the caster sent them";
    }

    std::unique_ptr<PtyPort> receiver_;
    ChildProcess caster_;
    std::unique_ptr<StreamFeeder> feeder_;
    std::string atReceiver_;
    int casterPort_ = 0;
};

TEST_F(CorrectionsToReceiver, AutoConnectAtStartReachesTheReceiverWithoutTheWindowEverOpened) {
    ASSERT_NO_FATAL_FAILURE(StartCaster(200, 300));
    ASSERT_NO_FATAL_FAILURE(Launch(Settings(casterPort_)));
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << MessageSink::RecordedTexts().join('|').toStdString();
    ASSERT_TRUE(WaitFor([&] { return ChunksIn(atReceiver_).size() >= 10; }, 60000))
        << atReceiver_.size() << " bytes at the receiver; the client received " << Client().TotalBytesReceived() << "\n"
        << frmNTRIPSettings->LogLines().join('\n').toStdString();
    EXPECT_FALSE(frmNTRIPSettings->isVisible()) << "the window was never opened";
    EXPECT_FALSE(frmNTRIPSettings->OpenedFromMenu);
    EXPECT_EQ(frmNTRIPSettings->windowTitle(), "Norvik NTRIP Client - Receiving Data");
    // The window's counter shows what reached the receiver.
    ASSERT_TRUE(WaitFor([&] {
        return frmNTRIPSettings->lblBytesDeliveredValue->text().remove(',').toLongLong() > 0;
    }, 60000));

    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle());
    ExpectEveryByteAccountedFor();
    const int64_t delivered = Client().BytesDelivered();
    const int64_t lost = Client().BytesNotDelivered();
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
    CloseProgram();
    // The Events log says how much reached the receiver, and how much did not (the stream's
    // first bytes when it arrived before Start opened the port).
    const auto [reportedDelivered, reportedLost] = ReportedNtripDelivery(EventsLog());
    EXPECT_EQ(reportedDelivered, delivered) << EventsLog().toStdString();
    EXPECT_EQ(reportedLost, lost) << EventsLog().toStdString();
}

TEST_F(CorrectionsToReceiver, StopAndStartThreeTimesHandsEachNewPortToTheClient) {
    ASSERT_NO_FATAL_FAILURE(StartCaster(400, 300));
    ASSERT_NO_FATAL_FAILURE(Launch(Settings(casterPort_)));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        FNav->bRealtime->click();
        ASSERT_TRUE(FNav->RealtimeRunning()) << MessageSink::RecordedTexts().join('|').toStdString();
        const size_t before = ChunksIn(AtReceiver()).size();
        ASSERT_TRUE(WaitFor([&] { return ChunksIn(atReceiver_).size() >= before + 5; }, 60000))
            << "corrections reach the port opened by Start " << round;
        EXPECT_EQ(frmNTRIPSettings->windowTitle(), "Norvik NTRIP Client - Receiving Data");
        FNav->bRealtime->click();
        ASSERT_FALSE(FNav->RealtimeRunning());
        // While stopped there is no port: the stream goes on, counted as not delivered, and
        // the window does not call it receiving.
        // The client counts on its worker; the window learns of it with the next block it is
        // handed on the GUI thread, so the wait is for the window's own verdict.
        const int64_t lostBefore = Client().BytesNotDelivered();
        ASSERT_TRUE(WaitFor([&] { return Client().BytesNotDelivered() > lostBefore && frmNTRIPSettings->DeliveryFailing; },
                            60000));
        EXPECT_EQ(frmNTRIPSettings->windowTitle(), "Norvik NTRIP Client - Corrections Not Delivered");
    }
    EXPECT_EQ(CountLog("Corrections not reaching the receiver: no receiver port open"), 3)
        << "each spell told once: " << frmNTRIPSettings->LogLines().join('\n').toStdString();
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    const size_t before = ChunksIn(AtReceiver()).size();
    ASSERT_TRUE(WaitFor([&] { return ChunksIn(atReceiver_).size() >= before + 3; }, 60000));
    EXPECT_TRUE(HasLog("Corrections reaching the receiver again"));
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle());
    ExpectEveryByteAccountedFor();
    const int64_t delivered = Client().BytesDelivered();
    const int64_t lost = Client().BytesNotDelivered();
    EXPECT_GT(lost, 0);
    FNav->bRealtime->click();
    CloseProgram();
    const auto [reportedDelivered, reportedLost] = ReportedNtripDelivery(EventsLog());
    EXPECT_EQ(reportedDelivered, delivered);
    EXPECT_EQ(reportedLost, lost);
}

TEST_F(CorrectionsToReceiver, CasterDownForFourReconnectDelaysIsReconnectedWithinTheAttempts) {
    // The program's own limit (10) with a reconnect delay of a second instead of five (a
    // setting of the client; what a worker that ended by itself leaves behind has a unit test
    // of its own): four seconds of outage take three or four failed attempts.
    ASSERT_NO_FATAL_FAILURE(StartCaster(600, 300));
    ASSERT_NO_FATAL_FAILURE(Launch(Settings(casterPort_)));
    Client().ReconnectIntervalMs = 1000;
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    ASSERT_TRUE(WaitFor([&] { return ChunksIn(atReceiver_).size() >= 5; }, 60000));

    StopProcess(caster_);
    const auto down = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return HasLog("Reconnect attempt 1/10"); }, 30000));
    ASSERT_TRUE(WaitFor([&] { return Clock::now() - down >= std::chrono::seconds(4); }, 30000));
    const int failedWhileDown = CountLog("Failed to connect to 127.0.0.1");
    EXPECT_GE(failedWhileDown, 2) << "the retries went on while the caster was down";
    const size_t beforeRestart = AtReceiver().size();

    ASSERT_TRUE(StartStr2strRelay(caster_, feeder_->Port(), casterPort_));
    ASSERT_TRUE(WaitFor([&] { return atReceiver_.size() >= beforeRestart + 5 * 306; }, 60000))
        << "the stream resumed at the receiver";
    EXPECT_EQ(Client().ReconnectAttempts(), 0) << "reset by the accepted stream";
    const QStringList lines = frmNTRIPSettings->LogLines();
    int lastAttempt = 0;
    for (int k = 1; k <= 11; ++k)
        if (HasLog(QStringLiteral("Reconnect attempt %1/10").arg(k))) lastAttempt = k;
    EXPECT_GE(lastAttempt, 3);
    EXPECT_LE(lastAttempt, 10);
    EXPECT_EQ(CountLog("Failed to connect to 127.0.0.1"), lastAttempt - 1) << "every attempt but the last failed";
    EXPECT_EQ(frmNTRIPSettings->windowTitle(), "Norvik NTRIP Client - Receiving Data");
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle());
    ExpectEveryByteAccountedFor();
    EXPECT_GE(ChunksIn(atReceiver_).size(), 10u);
}

TEST_F(CorrectionsToReceiver, ACasterThatComesUpLateIsReachedByTheStartUpConnection) {
    // The laptop starts before its mobile link: nobody answers on the caster's port yet.
    casterPort_ = FreeLocalPort();
    ASSERT_NO_FATAL_FAILURE(Launch(Settings(casterPort_)));
    // The reconnect delay is a setting of the client; half a second proves what five do. Set
    // before the start-up connection, 500 ms away.
    Client().ReconnectIntervalMs = 500;
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << MessageSink::RecordedTexts().join('|').toStdString();
    ASSERT_TRUE(WaitFor([&] { return HasLog("Failed to connect to 127.0.0.1"); }, 30000))
        << frmNTRIPSettings->LogLines().join('\n').toStdString();
    ASSERT_TRUE(WaitFor([&] { return HasLog("Reconnect attempt 1/10"); }, 30000)) << "the start-up connection is retried";

    feeder_ = std::make_unique<StreamFeeder>([](uint32_t i) { return Chunk(i, 300); }, 150, 200u);
    ASSERT_TRUE(StartStr2strRelay(caster_, feeder_->Port(), casterPort_));
    ASSERT_TRUE(WaitFor([&] { return ChunksIn(atReceiver_).size() >= 5; }, 60000))
        << atReceiver_.size() << " bytes at the receiver\n" << frmNTRIPSettings->LogLines().join('\n').toStdString();
    EXPECT_EQ(Client().ReconnectAttempts(), 0) << "reset by the accepted stream";
    EXPECT_EQ(frmNTRIPSettings->windowTitle(), "Norvik NTRIP Client - Receiving Data");
    EXPECT_FALSE(frmNTRIPSettings->CorrectionsGivenUp);
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle());
    ExpectEveryByteAccountedFor();
    FNav->bRealtime->click();
    CloseProgram();
    EXPECT_FALSE(EventsLog().contains("NTRIP: no corrections")) << EventsLog().toStdString();
}

TEST_F(CorrectionsToReceiver, AGiveUpIsToldOnceInTheEventsLogAndTheStatusLineAndConnectTriesAgain) {
    casterPort_ = FreeLocalPort();
    ASSERT_NO_FATAL_FAILURE(Launch(Settings(casterPort_)));
    Client().ReconnectIntervalMs = 100;
    Client().MaxReconnectAttempts = 3;
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << MessageSink::RecordedTexts().join('|').toStdString();
    // The receiver has a fix, so the status line is drawn.
    QElapsedTimer sinceFix;
    const auto fixes = [&] {
        if (sinceFix.isValid() && sinceFix.elapsed() < 200) return;
        sinceFix.start();
        receiver_->Write(BuildGgaReportNow(41.0, 29.0, 10.0) + "\r\n");
    };
    const QByteArray told = "NTRIP: no corrections - gave up after 3 reconnect attempts (Failed to connect to 127.0.0.1)";
    ASSERT_TRUE(WaitFor([&] {
        fixes();
        return EventsLog().contains(told) && StatusLineText.find(" | NO CORRECTIONS") != std::string::npos;
    }, 30000)) << StatusLineText << "\n" << EventsLog().toStdString();
    QTest::qWait(1000);  // ten reconnect delays: nothing more is tried, nothing more is told
    EXPECT_EQ(EventsLog().count(told), 1) << EventsLog().toStdString();
    EXPECT_EQ(CountLog("Reconnect attempt 4/3"), 0);
    EXPECT_EQ(CountLog("Failed to connect to 127.0.0.1"), 4) << "the start-up connection and three retries";
    EXPECT_EQ(frmNTRIPSettings->windowTitle(), "Norvik NTRIP Client - No Corrections");

    // The surveyor presses Connect with the caster still down; it comes up a little later.
    // The limit stays three: the press must start a whole new round of attempts, counted
    // from the first again, or nothing more is tried.
    Client().ReconnectIntervalMs = 3000;
    EXPECT_EQ(frmNTRIPSettings->btnConnect->text(), "Connect");
    frmNTRIPSettings->btnConnect->click();
    EXPECT_EQ(Client().ReconnectAttempts(), 0) << "a new round";
    ASSERT_TRUE(WaitFor([&] { return CountLog("Failed to connect to 127.0.0.1") >= 5; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return CountLog("Reconnect attempt 1/3") >= 2; }, 30000))
        << "the Connect press is retried, from the first attempt of a new round";
    EXPECT_EQ(Client().MaxReconnectAttempts, 3);
    feeder_ = std::make_unique<StreamFeeder>([](uint32_t i) { return Chunk(i, 300); }, 150, 200u);
    ASSERT_TRUE(StartStr2strRelay(caster_, feeder_->Port(), casterPort_));
    ASSERT_TRUE(WaitFor([&] {
        fixes();
        return ChunksIn(atReceiver_).size() >= 5 && StatusLineText.find("NO CORRECTIONS") == std::string::npos;
    }, 60000)) << StatusLineText;
    EXPECT_FALSE(frmNTRIPSettings->CorrectionsGivenUp);
    EXPECT_EQ(EventsLog().count(told), 1) << "told once";
    ASSERT_NO_FATAL_FAILURE(DisconnectAndSettle());
    FNav->bRealtime->click();
}

// The 401 answer needs no real caster, only the answer: the scripted one says it every time.
class CasterRefuses : public ProgramFixture {
protected:
    CasterRefuses() : ProgramFixture("rtk401") {}
};

TEST_F(CasterRefuses, TenAttemptsAfterTheFirstRefusalThenNoMore) {
    TestCaster caster([](TestCaster& k, int fd, int) {
        k.ReadRequest(fd);
        TestCaster::SendAll(fd, "HTTP/1.0 401 Unauthorized\r\n\r\n");
        k.Drain(fd, 100);
    });
    PtyPort receiver(7);
    ASSERT_TRUE(receiver.ok());
    WriteSettings(Settings(caster.Port()));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    TNorvikNTRIPClient& client = *frmNTRIPSettings->NtripClient;
    // The reconnect delay is a setting of the client; fifty seconds of waiting prove nothing
    // more than half a second does. Set before the start-up connection, 500 ms away.
    client.ReconnectIntervalMs = 100;
    QStringList states;
    QObject::connect(frmNTRIPSettings, &QWidget::windowTitleChanged, [&](const QString& t) { states << t.mid(22); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return caster.Connections() >= 11 && client.State() == 0 && !client.ReconnectPending(); },
                                60000))
        << caster.Connections() << " connections";
    QTest::qWait(1000);  // ten delays: no eleventh attempt
    EXPECT_EQ(caster.Connections(), 11) << "the first connection and ten attempts";
    const QStringList log = frmNTRIPSettings->LogLines();
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(log.filter(QStringLiteral(" Reconnect attempt %1/10").arg(k)).size(), 1) << k;
    EXPECT_TRUE(log.filter(QStringLiteral("Reconnect attempt 11/")).isEmpty());
    EXPECT_EQ(log.filter(QStringLiteral(" 401 - Invalid username or password")).size(), 11);
    // Every attempt: connecting, error, then the wait for the next one, or the end of the round.
    QString rounds = "Connecting...|Error|Retrying (attempt 1 of 10, next in 1 s)";
    for (int k = 1; k < 10; ++k)
        rounds += QStringLiteral("|Connecting... (attempt %1 of 10)|Error|Retrying (attempt %2 of 10, next in 1 s)")
                      .arg(k)
                      .arg(k + 1);
    rounds += "|Connecting... (attempt 10 of 10)|Error|Disconnected";
    EXPECT_TRUE(states.join('|').contains(rounds)) << states.join('|').toStdString();
    EXPECT_EQ(states.join('|').count("Connecting..."), 11) << states.join('|').toStdString();
    EXPECT_EQ(receiver.Read(100), "");
    EXPECT_EQ(client.BytesNotDelivered(), 0);
}

class CorrectionOutputPortOverrun : public CorrectionsToReceiver {};

TEST_F(CorrectionOutputPortOverrun, NothingOlderThanFiveSecondsIsWrittenAndTheDropsAreTold) {
    // About 6.7 kB/s of corrections into a 9600-baud port (960 bytes a second).
    ASSERT_NO_FATAL_FAILURE(StartCaster(120, 1000));
    PtyPort radio(9);
    ASSERT_TRUE(radio.ok());
    ASSERT_TRUE(EnsureDataFolders());
    ASSERT_NO_FATAL_FAILURE(Launch(Settings(casterPort_, "OutputPort=COM9\nOutputBaud=1\nOutputEnabled=1\n")));
    ASSERT_TRUE(frmNTRIPSettings->OutputHandle.IsOpen());
    EXPECT_TRUE(HasLog("Output port opened: COM9 @ 9600"));

    // The radio's end, read as it comes: when each intact frame arrived.
    std::string atRadio;
    std::map<uint32_t, Clock::time_point> arrived;
    bool timing = true;  // frames read while the test itself held the event loop are not timed
    const auto readRadio = [&] {
        atRadio += radio.Read(0);
        const auto now = Clock::now();
        if (timing)
            for (uint32_t c : ChunksIn(atRadio)) arrived.emplace(c, now);
    };
    // Most of the stream through, or all of it sent: the relaying caster drops blocks for a
    // client that reads slowly (a sanitized build), so the count alone may never get there.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        readRadio();
        return Client().TotalBytesReceived() >= 110 * 1006 || feeder_->Sent() >= 120;
    }, 60000)) << Client().TotalBytesReceived();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        readRadio();
        return !frmNTRIPSettings->LogLines().filter(" Correction output port cannot keep up: ").isEmpty();
    }, 30000));
    EXPECT_EQ(frmNTRIPSettings->windowTitle(), "Norvik NTRIP Client - Corrections Not Delivered")
        << "a stream the radio does not get all of is not shown as received";
    // The user disconnects and switches the output off: what is queued is dropped and told.
    readRadio();
    timing = false;
    frmNTRIPSettings->btnConnect->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Client().WorkersEnding() == 0; }, 30000));
    frmNTRIPSettings->chkOutputPort->setChecked(false);
    const uint64_t written = frmNTRIPSettings->OutputHandle.BytesWritten();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        readRadio();
        return atRadio.size() >= written;
    }, 30000));
    EXPECT_EQ(atRadio.size(), written);
    ASSERT_FALSE(arrived.empty());

    // A chunk's age at the radio: from the moment the base handed it to the caster.
    double oldest = 0;
    for (const auto& [chunk, when] : arrived) {
        const auto released = feeder_->ReleasedAt(chunk);
        ASSERT_NE(released, Clock::time_point{}) << chunk;
        oldest = std::max(oldest, std::chrono::duration<double>(when - released).count());
    }
    // 5 s, and what a busy machine adds between the caster's socket and the program, and
    // between the radio's pty and this test (a sanitized build beside a parallel run has
    // taken over a second there). Without the limit the queue grows by some 5.7 kB a second
    // here and the last chunks written are over ten seconds late.
    EXPECT_LE(oldest, 7.5) << arrived.size() << " chunks reached the radio";
    EXPECT_GE(arrived.size(), 5u);
    const uint32_t lastChunk = arrived.rbegin()->first;
    EXPECT_GE(lastChunk, 60u) << "newer chunks kept going out; stale ones were dropped";

    // The loss is told, once while it went on and once more as a whole at closing, in the
    // window and in the Events log; the bytes add up.
    const QStringList told = frmNTRIPSettings->LogLines().filter(" Correction output port cannot keep up: ");
    EXPECT_EQ(told.size(), 2) << told.join('\n').toStdString();
    const int64_t lost = frmNTRIPSettings->BytesNotDelivered();
    EXPECT_GT(lost, 0);
    EXPECT_TRUE(told.last().contains(QStringLiteral(": %1 bytes").arg(lost))) << told.last().toStdString();
    EXPECT_EQ(static_cast<int64_t>(written) + lost, Client().TotalBytesReceived());
    EXPECT_EQ(frmNTRIPSettings->BytesDelivered(), static_cast<int64_t>(written));
    EXPECT_TRUE(EventsLog().contains(QStringLiteral("Correction output port cannot keep up: %1 bytes").arg(lost).toUtf8()));
    EXPECT_EQ(Client().BytesNotDelivered(), 0) << "nothing went to the receiver's own port";
}

}  // namespace
