// The receiver on real pseudo-terminals linked as COMn in the test home, driven by the event loop.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <memory>
#include <thread>

#include "gnss/NorvikSerialGPS.h"
#include "support/FileSizeLimit.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::PtyPort;
using nvs::test::WaitFor;
using nvs::test::WithChecksum;

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
const std::string kVtg = "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48";

// A GGA whose latitude minutes carry the sentence number, so every sentence is a new position.
std::string NumberedGga(int i) {
    char body[128];
    std::snprintf(body, sizeof body, "GNGGA,120000.00,41%02d.%06d,N,02900.000000,E,4,12,0.8,%d.25,M,36.1,M,1.0,0001",
                  i / 1000000 % 60, i % 1000000, i % 1000);
    return WithChecksum(body);
}

// Records every event of one receiver.
struct Recorder {
    std::vector<std::string> lines;
    std::vector<std::array<double, 3>> positions;
    std::vector<double> speeds;
    std::vector<std::string> sent;
    int connects = 0, disconnects = 0, idles = 0;
    int lastPort = 0;
    // Getter values seen while OnNewCommand runs.
    std::vector<double> latitudeDuringCommand;

    void Bind(TNorvikSerialGPS& gps) {
        gps.OnConnect = [this](QObject*, TNGPSCommPort port) { ++connects; lastPort = port; };
        gps.OnDisconnect = [this](QObject*, TNGPSCommPort port) { ++disconnects; lastPort = port; };
        gps.OnIdle = [this](QObject*) { ++idles; };
        gps.OnNewCommand = [this, &gps](QObject* sender, const std::string& line) {
            EXPECT_EQ(sender, &gps);
            lines.push_back(line);
            latitudeDuringCommand.push_back(gps.GetLatitude());
        };
        gps.OnPosition3DChange = [this](QObject*, double lat, double lon, double alt) {
            positions.push_back({lat, lon, alt});
        };
        gps.OnSpeedChange = [this](QObject*, double v) { speeds.push_back(v); };
        gps.OnSend = [this](QObject*, const std::string& text) { sent.push_back(text); };
    }
};

std::string LogPath(const char* hint) { return (nvs::test::MakeTempDir(hint) + "/NVS_GNSS_V3.log").toStdString(); }

std::string ExpectedLog(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// What a test sets before opening the receiver; a zero or null keeps the receiver's default.
struct Opening {
    int baud = 0;
    int pollMs = 0;
    const char* logHint = nullptr;  // an NMEA log in a fresh temp folder named after the hint
};

// Sets the receiver to COM<port> and the opening's settings, opens it, and says whether it came up.
::testing::AssertionResult OpenOn(TNorvikSerialGPS& gps, int port, const Opening& opening = {}) {
    gps.Port = port;
    if (opening.baud != 0) gps.BaudRate = opening.baud;
    if (opening.pollMs != 0) gps.PollInterval = opening.pollMs;
    if (opening.logHint != nullptr) {
        gps.LogEnabled = true;
        gps.LogFileName = LogPath(opening.logHint);
    }
    gps.Open();
    if (gps.Active()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "COM" << port << " did not open: " << gps.LastError().toStdString();
}

// A receiver on its own pseudo-terminal linked as COM<port>, every event recorded. Made and
// gone in the order a test needs: the port first and last, the recorder bound to the receiver.
struct Receiver {
    explicit Receiver(int port) : port(port), pty(port) { rec.Bind(gps); }
    ::testing::AssertionResult Open(const Opening& opening = {}) {
        if (!pty.ok()) return ::testing::AssertionFailure() << "no pseudo-terminal for COM" << port;
        return OpenOn(gps, port, opening);
    }
    // The NMEA log as it stands on disk.
    std::string Log() const { return nvs::test::ReadAll(QString::fromStdString(gps.LogFileName)).toStdString(); }
    const int port;
    PtyPort pty;
    TNorvikSerialGPS gps;
    Recorder rec;
};

TEST(NorvikSerialGPS, StartsClosedWithItsDefaults) {
    TNorvikSerialGPS gps;
    EXPECT_FALSE(gps.Active());
    EXPECT_EQ(gps.Handle(), -1);
    EXPECT_FALSE(gps.PortHandle());
    EXPECT_EQ(gps.Port, 1);
    EXPECT_EQ(gps.BaudRate, 9600);
    EXPECT_EQ(gps.DataBits, 4);
    EXPECT_EQ(gps.Parity, 0);
    EXPECT_EQ(gps.PollInterval, 50);
    QString reason;
    EXPECT_EQ(gps.LineSettings(&reason).dataBits, 8);
    EXPECT_TRUE(reason.isEmpty());
}

TEST(NorvikSerialGPS, SentencesBecomeLinesEventsValuesAndLog) {
    Receiver receiver(7);
    ASSERT_TRUE(receiver.Open({.baud = 115200, .pollMs = 10, .logHint = "log"}));
    EXPECT_GE(receiver.gps.Handle(), 0);
    EXPECT_EQ(receiver.rec.connects, 1);
    EXPECT_EQ(receiver.rec.lastPort, 7);

    ASSERT_TRUE(receiver.pty.Write(kGga + "\r\n" + kRmc + "\r\n" + kVtg + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return receiver.rec.lines.size() == 3; }));
    EXPECT_EQ(receiver.rec.lines, (std::vector<std::string>{kGga, kRmc, kVtg}));
    ASSERT_EQ(receiver.rec.positions.size(), 1u);
    EXPECT_NEAR(receiver.rec.positions[0][0], 48.1173, 1e-9);
    EXPECT_NEAR(receiver.rec.positions[0][1], 11.516666666666667, 1e-9);
    EXPECT_EQ(receiver.rec.positions[0][2], 545.4);
    // RMC's 22.4 knots, then VTG's 10.2 km/h.
    ASSERT_EQ(receiver.rec.speeds.size(), 2u);
    EXPECT_NEAR(receiver.rec.speeds[0], 22.4 * 1.852, 1e-12);
    EXPECT_EQ(receiver.rec.speeds[1], 10.2);
    EXPECT_EQ(receiver.gps.GetSpeed(), 10.2);
    EXPECT_EQ(receiver.gps.GetCourse(), 54.7);
    EXPECT_EQ(receiver.gps.GetFixQuality(), 1);
    EXPECT_EQ(receiver.gps.GetSatellites(), 8);
    // The handler of the GGA line still saw the values from before it.
    EXPECT_EQ(receiver.rec.latitudeDuringCommand[0], 0.0);

    // The same GGA again is no new position.
    ASSERT_TRUE(receiver.pty.Write(kGga + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return receiver.rec.lines.size() == 4; }));
    EXPECT_EQ(receiver.rec.positions.size(), 1u);

    receiver.gps.Close();
    EXPECT_EQ(receiver.rec.disconnects, 1);
    EXPECT_FALSE(receiver.gps.Active());
    EXPECT_EQ(receiver.gps.GetFixQuality(), 0);
    EXPECT_EQ(receiver.gps.GetLatitude(), 0.0);
    EXPECT_EQ(receiver.gps.GetSpeed(), 0.0);
    EXPECT_EQ(receiver.Log(), ExpectedLog({kGga, kRmc, kVtg, kGga}));
}

TEST(NorvikSerialGPS, TimeStampedLogLines) {
    Receiver receiver(8);
    receiver.gps.LogTimeStamp = true;
    ASSERT_TRUE(receiver.Open({.pollMs = 5, .logHint = "stamp"}));
    ASSERT_TRUE(receiver.pty.Write(kVtg + "\n"));
    ASSERT_TRUE(WaitFor([&] { return receiver.rec.lines.size() == 1; }));
    receiver.gps.Close();
    const QString log = QString::fromLatin1(nvs::test::ReadAll(QString::fromStdString(receiver.gps.LogFileName)));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ") +
                                   QRegularExpression::escape(QString::fromStdString(kVtg)) + "\r\n$")
                    .match(log)
                    .hasMatch())
        << log.toStdString();
}

struct SplitCase {
    const char* name;
    size_t piece;      // bytes per write
    int pauseMs;       // pause between writes (longer than a poll interval cuts sentences across ticks)
    const char* ends;  // line ends used in turn
};

class NorvikSerialGPSSplit : public ::testing::TestWithParam<SplitCase> {};

// However the bytes arrive, every sentence comes out once, whole and in order.
TEST_P(NorvikSerialGPSSplit, NothingLostNothingDoubled) {
    const SplitCase& c = GetParam();
    Receiver receiver(9);
    ASSERT_TRUE(receiver.Open({.pollMs = 3, .logHint = "split"}));

    std::vector<std::string> sentences;
    std::string stream;
    const std::string ends = c.ends;
    for (int i = 0; i < 12; ++i) {
        sentences.push_back(i % 3 == 2 ? kVtg : NumberedGga(i));
        const char e = ends[static_cast<size_t>(i) % ends.size()];
        stream += sentences.back() + (e == 'n' ? "\n" : e == 'r' ? "\r" : "\r\n");
    }
    for (size_t i = 0; i < stream.size(); i += c.piece) {
        ASSERT_TRUE(receiver.pty.Write(stream.substr(i, c.piece)));
        if (c.pauseMs > 0) QTest::qWait(c.pauseMs);
    }
    ASSERT_TRUE(WaitFor([&] { return receiver.rec.lines.size() >= sentences.size(); }));
    QTest::qWait(20);
    EXPECT_EQ(receiver.rec.lines, sentences);
    EXPECT_EQ(receiver.rec.positions.size(), 8u);
    receiver.gps.Close();
    EXPECT_EQ(receiver.Log(), ExpectedLog(sentences));
}

INSTANTIATE_TEST_SUITE_P(Cases, NorvikSerialGPSSplit,
                         ::testing::Values(SplitCase{"whole_crlf", 100000, 0, "b"},
                                           SplitCase{"byte_at_a_time", 1, 0, "b"},
                                           SplitCase{"cut_across_ticks", 37, 8, "b"},
                                           SplitCase{"mixed_line_ends", 23, 4, "nrbbnr"},
                                           SplitCase{"cr_then_lf_in_next_tick", 1, 1, "b"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A megabyte of sentences written at once (faster than any tick can keep pace with): every one
// arrives, in order, once, and the log holds them byte for byte.
TEST(NorvikSerialGPS, MegabyteBurst) {
    PtyPort pty(10);
    ASSERT_TRUE(pty.ok());
    TNorvikSerialGPS gps;
    size_t count = 0;
    bool inOrder = true;
    std::vector<std::string> sentences;
    std::string stream;
    for (int i = 0; stream.size() < (1u << 20); ++i) {
        sentences.push_back(NumberedGga(i));
        stream += sentences.back() + "\r\n";
    }
    size_t positions = 0;
    gps.OnNewCommand = [&](QObject*, const std::string& line) {
        if (count >= sentences.size() || line != sentences[count]) inOrder = false;
        ++count;
    };
    gps.OnPosition3DChange = [&](QObject*, double, double, double) { ++positions; };
    ASSERT_TRUE(OpenOn(gps, 10, {.baud = 115200, .logHint = "burst"}));
    std::thread writer([&] { pty.Write(stream); });
    const bool done = WaitFor([&] { return count >= sentences.size(); }, 60000);
    writer.join();
    ASSERT_TRUE(done) << count << " of " << sentences.size();
    QTest::qWait(60);
    EXPECT_EQ(count, sentences.size());
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(positions, sentences.size());
    gps.Close();
    EXPECT_TRUE(nvs::test::ReadAll(QString::fromStdString(gps.LogFileName)).toStdString() == stream);
}

// Noise around good sentences: garbage, broken checksums, an overlong run without a line end,
// NUL bytes, empty fields. Nothing crashes, the good sentences still count, the log keeps
// everything that arrived as lines.
TEST(NorvikSerialGPS, BadInputAroundGoodSentences) {
    Receiver receiver(11);
    ASSERT_TRUE(receiver.Open({.pollMs = 5, .logHint = "bad"}));

    const std::string good1 = NumberedGga(1);
    const std::string corrupted = "$GPGGA,123519,4907.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";  // 48 -> 49
    const std::string badRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,099.9,084.4,230394,003.1,W*6A";
    const std::string noFix = WithChecksum("GNGGA,123520.00,,,,,0,00,99.99,,,,,,");
    const std::string emptyVtg = WithChecksum("GPVTG,,T,,M,,N,,K");
    const std::string good2 = NumberedGga(2);
    std::string overlong(5000, '#');
    const std::string garbage = std::string("\x01\xff\xfe$$$,,**\x7f", 12);

    std::string stream = good1 + "\r\n" + garbage + "\r\n" + corrupted + "\r\n" + badRmc + "\r\n";
    stream += overlong;  // no line end: bounded, then ended by the next CR LF
    stream += "\r\n" + noFix + "\r\n" + emptyVtg + "\r\n";
    std::string withNul = good2;
    withNul.insert(10, 1, '\0');
    withNul.insert(20, 2, '\0');
    stream += withNul + "\r\n";
    ASSERT_TRUE(receiver.pty.Write(stream));
    ASSERT_TRUE(WaitFor([&] { return !receiver.rec.lines.empty() && receiver.rec.lines.back() == good2; }));

    // The binary bytes are a line of their own; the '$' behind them starts the next one.
    const std::string binaryPart = "\xff\xfe";
    const std::string dollars = std::string("$$$,,**\x7f", 8);
    const std::string overlongTail(2048 + 903, '#');
    const std::vector<std::string> expected = {good1,  binaryPart,   dollars,  corrupted, badRmc,
                                               overlongTail, noFix, emptyVtg, good2};
    EXPECT_EQ(receiver.rec.lines, expected);
    EXPECT_EQ(receiver.gps.BadChecksumCount(), 2);
    // good1, then the no-fix GGA (0, 0), then good2; the corrupted GGA moved nothing.
    ASSERT_EQ(receiver.rec.positions.size(), 3u);
    EXPECT_EQ(receiver.rec.positions[1][0], 0.0);
    EXPECT_EQ(receiver.rec.positions[1][1], 0.0);
    EXPECT_EQ(receiver.rec.positions[1][2], receiver.rec.positions[0][2]) << "an empty altitude keeps the last one";
    EXPECT_NEAR(receiver.rec.positions[2][0], 41 + 0.000002 / 60, 1e-12);
    // The corrupted RMC's 99.9 knots never became the speed.
    EXPECT_TRUE(receiver.rec.speeds.empty());
    EXPECT_EQ(receiver.gps.GetSpeed(), 0.0);
    receiver.gps.Close();
    EXPECT_EQ(receiver.Log(), ExpectedLog(expected));
}

// The receiver unplugged: the hang-up is a lost port at once (not an idle report after the
// idle interval), said in LastError, with the port closed and OnDisconnect raised; the event
// loop stays live, and the receiver opens again on a new device.
TEST(NorvikSerialGPS, UnpluggedIsALostPortAtOnceThenReopenedOnNewDevice) {
    auto pty = std::make_unique<PtyPort>(12);
    ASSERT_TRUE(pty->ok());
    TNorvikSerialGPS gps;
    Recorder rec;
    rec.Bind(gps);
    gps.IdleInterval = 20000;  // far beyond the wait below: only the hang-up can end it
    ASSERT_TRUE(OpenOn(gps, 12));
    ASSERT_TRUE(pty->Write(kGga + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return rec.lines.size() == 1; }));

    ASSERT_TRUE(pty->Write(kRmc + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return rec.lines.size() == 2; }));
    pty->CloseMaster();
    int loopTicks = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] { ++loopTicks; });
    window.start(10);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] { return rec.disconnects == 1; }, 60000));
    EXPECT_LT(clock.elapsed(), gps.IdleInterval / 2) << "noticed at once, not after an idle interval";
    // The event loop keeps running after the hang-up (a busy machine may run the 10 ms timer
    // late, so the ticks are waited for, not a time).
    const int ticksAtHangUp = loopTicks;
    ASSERT_TRUE(WaitFor([&] { return loopTicks > ticksAtHangUp + 20; }, 60000)) << "the event loop kept running";
    window.stop();
    EXPECT_EQ(rec.lines.size(), 2u);
    EXPECT_EQ(rec.idles, 0);
    EXPECT_EQ(rec.disconnects, 1);
    EXPECT_FALSE(gps.Active());
    EXPECT_EQ(gps.Handle(), -1);
    EXPECT_EQ(gps.GetFixQuality(), 0);
    EXPECT_TRUE(gps.LastError().contains("COM12")) << gps.LastError().toStdString();

    gps.Close();  // the owner's Stop: nothing more happens
    EXPECT_EQ(rec.disconnects, 1);
    pty = std::make_unique<PtyPort>(12);  // plugged in again: a new device behind the same name
    ASSERT_TRUE(pty->ok());
    gps.Open();
    ASSERT_TRUE(gps.Active()) << gps.LastError().toStdString();
    EXPECT_EQ(rec.connects, 2);
    ASSERT_TRUE(pty->Write(NumberedGga(5) + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return rec.lines.size() == 3; }));
    EXPECT_EQ(rec.lines[2], NumberedGga(5));
    ASSERT_EQ(rec.positions.size(), 2u);
}

TEST(NorvikSerialGPS, IdleOncePerSilence) {
    Receiver receiver(13);
    // Long enough that the writes below, 40 ms apart, stay well inside it on a loaded machine;
    // the gaps between them are measured and the bound they must keep is checked.
    receiver.gps.IdleInterval = 1000;
    ASSERT_TRUE(receiver.Open({.pollMs = 5}));
    ASSERT_TRUE(WaitFor([&] { return receiver.rec.idles == 1; }, 10000));
    QTest::qWait(1500);  // one and a half idle intervals more of silence
    EXPECT_EQ(receiver.rec.idles, 1);
    // Data comes back for a while, then stops again: one more report.
    QElapsedTimer sinceWrite;
    qint64 longestGap = 0;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) longestGap = std::max(longestGap, sinceWrite.elapsed());
        ASSERT_TRUE(receiver.pty.Write(kVtg + "\r\n"));
        sinceWrite.start();
        QTest::qWait(40);
    }
    ASSERT_LT(longestGap, 800) << "the writes came often enough to keep the port from being idle";
    EXPECT_EQ(receiver.rec.idles, 1);
    ASSERT_TRUE(WaitFor([&] { return receiver.rec.idles == 2; }, 10000));
    QTest::qWait(1500);
    EXPECT_EQ(receiver.rec.idles, 2);
}

// A silence is reported once it has lasted the idle interval, wherever it begins: not on a
// fixed tick that a silence starting just after one would outlast by most of a period.
TEST(NorvikSerialGPS, IdleComesOneIntervalAfterTheLastByte) {
    Receiver receiver(13);
    receiver.gps.IdleInterval = 3000;
    ASSERT_TRUE(receiver.Open());
    // Sentences for 1.1 intervals, so the silence begins a tenth into the second interval.
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    QElapsedTimer sinceLast;
    while (sinceOpen.elapsed() < 3300) {
        ASSERT_TRUE(receiver.pty.Write(kVtg + "\r\n"));
        sinceLast.start();
        QTest::qWait(50);
    }
    EXPECT_EQ(receiver.rec.idles, 0);
    ASSERT_TRUE(WaitFor([&] { return receiver.rec.idles == 1; }, 20000));
    const qint64 silence = sinceLast.elapsed();
    // Never before the interval has passed since the last byte (read after it was written);
    // well before the 5.7 s a tick every interval would take.
    EXPECT_GE(silence, 3000);
    EXPECT_LT(silence, 4500);
}

struct RefusalCase {
    const char* name;
    int port;
    int baud;
    int dataBits;
    int stopBits;
    int parity;
    const char* reasonPart;
};

class NorvikSerialGPSRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Settings a port cannot honour are refused with a reason; nothing opens at other settings.
TEST_P(NorvikSerialGPSRefusal, RefusedWithReason) {
    const RefusalCase& c = GetParam();
    Receiver receiver(14);
    ASSERT_TRUE(receiver.pty.ok());
    receiver.gps.Port = c.port;
    receiver.gps.BaudRate = c.baud;
    receiver.gps.DataBits = c.dataBits;
    receiver.gps.StopBits = c.stopBits;
    receiver.gps.Parity = c.parity;
    receiver.gps.Open();
    EXPECT_FALSE(receiver.gps.Active());
    EXPECT_EQ(receiver.rec.connects, 0);
    EXPECT_EQ(receiver.gps.Handle(), -1);
    EXPECT_TRUE(receiver.gps.LastError().contains(QString::fromLatin1(c.reasonPart)))
        << receiver.gps.LastError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, NorvikSerialGPSRefusal,
                         ::testing::Values(RefusalCase{"port_zero", 0, 9600, 4, 1, 0, "1 to 256"},
                                           RefusalCase{"port_257", 257, 9600, 4, 1, 0, "1 to 256"},
                                           RefusalCase{"baud_zero", 14, 0, 4, 1, 0, "baud"},
                                           RefusalCase{"data_code_5", 14, 9600, 5, 1, 0, "data width"},
                                           RefusalCase{"parity_code_7", 14, 9600, 4, 1, 7, "parity code"},
                                           RefusalCase{"one_and_half_stop_8_bits", 14, 9600, 4, 2, 0, "1.5 stop bits"},
                                           // A pseudo-terminal has no parity: the device refuses it.
                                           RefusalCase{"odd_parity_on_pty", 14, 9600, 4, 1, 1, "cannot run with"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NorvikSerialGPS, PortNumbersUpTo256) {
    EXPECT_EQ(TNorvikSerialGPS::PortNumberFromName("COM25"), 25);
    EXPECT_EQ(TNorvikSerialGPS::PortNumberFromName("com256"), 256);
    EXPECT_EQ(TNorvikSerialGPS::PortNumberFromName("7"), 7);
    EXPECT_EQ(TNorvikSerialGPS::PortNumberFromName("COMX"), cpNone);
    EXPECT_EQ(TNorvikSerialGPS::PortNumberFromName("COM257"), cpNone);
    EXPECT_EQ(TNorvikSerialGPS::PortNameFromNumber(35), "COM35");
    EXPECT_EQ(TNorvikSerialGPS::ValidBaudRate(56000), 56000);
    EXPECT_EQ(TNorvikSerialGPS::ValidBaudRate(256000), 256000);
    EXPECT_EQ(TNorvikSerialGPS::ValidBaudRate(9601), 9601);
    EXPECT_EQ(TNorvikSerialGPS::ValidBaudRate(0), 0);

    // COM25 opens COM25, never COM20.
    PtyPort p25(25), p20(20);
    ASSERT_TRUE(p25.ok() && p20.ok());
    TNorvikSerialGPS gps;
    Recorder rec;
    rec.Bind(gps);
    ASSERT_TRUE(OpenOn(gps, TNorvikSerialGPS::PortNumberFromName("COM25"), {.pollMs = 5}));
    EXPECT_EQ(rec.lastPort, 25);
    ASSERT_TRUE(p20.Write(kVtg + "\r\n"));
    ASSERT_TRUE(p25.Write(kGga + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return !rec.lines.empty(); }));
    QTest::qWait(30);
    EXPECT_EQ(rec.lines, std::vector<std::string>{kGga});
}

TEST(NorvikSerialGPS, NonStandardBaudOpens) {
    PtyPort pty(15);
    ASSERT_TRUE(pty.ok());
    for (int baud : {56000, 128000, 256000}) {
        TNorvikSerialGPS gps;
        gps.Port = 15;
        gps.BaudRate = baud;
        gps.Open();
        EXPECT_TRUE(gps.Active()) << baud << " " << gps.LastError().toStdString();
        gps.Close();
    }
}

TEST(NorvikSerialGPS, WriteStringReachesThePortAndRaisesOnSend) {
    Receiver receiver(16);
    ASSERT_TRUE(receiver.pty.ok());
    receiver.gps.WriteString("<A+010>\n");  // closed: nothing written, nothing raised
    EXPECT_TRUE(receiver.rec.sent.empty());
    ASSERT_TRUE(receiver.Open());
    receiver.gps.WriteString("<A+010>\n");
    EXPECT_EQ(receiver.pty.Read(1000), "<A+010>\n");
    EXPECT_EQ(receiver.rec.sent, std::vector<std::string>{"<A+010>\n"});
}

// The NTRIP worker writes corrections through the shared port object from its own thread;
// closing the receiver revokes it first, so no byte reaches the closed descriptor.
TEST(NorvikSerialGPS, SharedPortRevokedOnClose) {
    PtyPort pty(17);
    ASSERT_TRUE(pty.ok());
    TNorvikSerialGPS gps;
    ASSERT_TRUE(OpenOn(gps, 17));
    nvs::SharedPortHandle handle = gps.PortHandle();
    ASSERT_TRUE(handle);
    std::atomic<bool> stop{false};
    std::atomic<long> written{0};
    std::thread worker([&] {
        while (!stop) {
            if (handle->Write("\xd3\x00\x00", 3) > 0) ++written;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(WaitFor([&] { return written > 5; }));
    gps.Close();
    const long atClose = written;
    QTest::qWait(30);
    stop = true;
    worker.join();
    EXPECT_EQ(written.load(), atClose);
    EXPECT_FALSE(handle->IsOpen());
    EXPECT_FALSE(gps.PortHandle());
}

TEST(NorvikSerialGPS, DestroyingOpenReceiverRaisesNoDisconnect) {
    PtyPort pty(18);
    ASSERT_TRUE(pty.ok());
    Recorder rec;
    nvs::SharedPortHandle handle;
    {
        TNorvikSerialGPS gps;
        rec.Bind(gps);
        ASSERT_TRUE(OpenOn(gps, 18));
        handle = gps.PortHandle();
    }
    EXPECT_EQ(rec.disconnects, 0);
    EXPECT_FALSE(handle->IsOpen());
}

// A handler that closes the receiver in the middle of a read: the rest of that read is not
// handed on, and nothing touches the closed port.
TEST(NorvikSerialGPS, HandlerMayCloseMidRead) {
    PtyPort pty(19);
    ASSERT_TRUE(pty.ok());
    TNorvikSerialGPS gps;
    int lines = 0;
    gps.OnNewCommand = [&](QObject*, const std::string&) {
        if (++lines == 2) gps.Close();
    };
    ASSERT_TRUE(OpenOn(gps, 19, {.pollMs = 5}));
    ASSERT_TRUE(pty.Write(kGga + "\r\n" + kRmc + "\r\n" + kVtg + "\r\n"));
    ASSERT_TRUE(WaitFor([&] { return !gps.Active(); }));
    QTest::qWait(30);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(gps.GetSpeed(), 0.0);
}

// A receiver that mixes binary frames with NMEA on one port, with no line end between a frame
// and the next sentence: every GGA gives its position, and the NMEA log keeps every sentence
// as it came.
TEST(NorvikSerialGPS, SentencesBehindBinaryFramesAreDecodedAndLogged) {
    Receiver receiver(13);
    ASSERT_TRUE(receiver.Open({.baud = 115200, .logHint = "binary"}));
    std::vector<std::string> sentences;
    for (int i = 1; i <= 40; ++i) {
        std::string frame = "\xb5\x62\x01\x07\x5c";
        for (int k = 0; k < 20 + i; ++k) frame.push_back(static_cast<char>((k * 37 + i) & 0x7F ? 0x80 | k : 0x81));
        sentences.push_back(NumberedGga(i));
        ASSERT_TRUE(receiver.pty.Write(frame + sentences.back() + "\r\n"));
    }
    ASSERT_TRUE(WaitFor([&] { return receiver.rec.positions.size() == 40; })) << receiver.rec.positions.size();
    for (int i = 1; i <= 40; ++i) EXPECT_NEAR(receiver.rec.positions[size_t(i - 1)][0], 41.0 + i / 1e6 / 60.0, 1e-12);
    receiver.gps.Close();
    const std::string log = receiver.Log();
    size_t at = 0;
    for (const std::string& s : sentences) {
        const size_t found = log.find(s + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << s;
        at = found + s.size();
    }
}

}  // namespace

namespace {

// The disk fills while the receiver logs: the line cut by the full disk is taken out again,
// no line is glued to another, the lines lost are counted and told once when the log can be
// written again, and the failure itself is told once, not at every line. The full disk is a
// file-size limit on this process (a write past it fails as on a full disk).
TEST(NorvikSerialGPS, FullDiskLeavesWholeLogLinesAndTellsTheLinesLost) {
    Receiver receiver(7);
    std::vector<std::string> problems;
    receiver.gps.OnLogProblem = [&](QObject* sender, const std::string& text) {
        EXPECT_EQ(sender, &receiver.gps);
        problems.push_back(text);
    };
    ASSERT_TRUE(receiver.Open({.baud = 115200, .logHint = "full"}));
    // Sentences of one length (numbers 100 to 999), each handled before the next is sent.
    int next = 100;
    std::vector<std::string> logged;
    const auto send = [&](bool expectLogged) {
        const std::string s = NumberedGga(next++);
        const size_t before = receiver.rec.lines.size();
        ASSERT_TRUE(receiver.pty.Write(s + "\r\n"));
        ASSERT_TRUE(WaitFor([&] { return receiver.rec.lines.size() == before + 1; }, 30000));
        if (expectLogged) logged.push_back(s);
    };
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(send(true));
    const std::string path = receiver.gps.LogFileName;
    const size_t lineSize = logged.front().size() + 2;
    {
        // Room for half a line more: the fourth line is cut by the disk.
        nvs::test::FileSizeLimit full(static_cast<rlim_t>(3 * lineSize + lineSize / 2));
        ASSERT_TRUE(full.ok());
        for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(send(false));
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("The NMEA log of COM7 cannot be written"), std::string::npos) << problems[0];
        EXPECT_EQ(nvs::test::ReadAll(QString::fromStdString(path)).toStdString(), ExpectedLog(logged));
        ASSERT_TRUE(full.Lift());  // room again
    }
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(send(true));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[1].find("The NMEA log of COM7 is written again. 5 line(s) could not be written"),
              std::string::npos)
        << problems[1];
    EXPECT_NE(problems[1].find(path), std::string::npos) << problems[1];
    receiver.gps.Close();
    EXPECT_EQ(nvs::test::ReadAll(QString::fromStdString(path)).toStdString(), ExpectedLog(logged));
}

}  // namespace
