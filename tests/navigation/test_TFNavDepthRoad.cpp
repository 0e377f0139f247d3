// The depth road end to end: the program offscreen in a temporary home, the position receiver
// on COM7 and the sounder on COM8 (both pseudo-terminals), offsets typed into the offsets
// window, Realtime pressed, position sentences and sounder lines of each format written with a
// corrupt line, a depth beyond the alert and a silence in between. Read back: one survey CSV
// row and one XYZ line per depth, in order, with the position, corrections and corrected
// depth computed here from the formulas' inputs; the echogram drawn; the silence message; the
// alert colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include "platform/Application.h"
#include "support/TmGridPeer.h"
#include <optional>
#include <memory>
#include <algorithm>
#include <QElapsedTimer>

#include "RealtimeSurveyFixture.h"
#include "app/WindowTable.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/DecimalText.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TOffsets.h"
#include "tools/TfWaterfal.h"
#include "tools/TFMsg.h"
#include <QPlainTextEdit>
#include "tools/TfJoystick.h"
#include "tools/TfRealtime.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramFixture.h"
#include <QGroupBox>
#include <QLabel>

namespace {

using nvs::test::Fields;

const char* kSettings = NVS_DPT_SURVEY_SETTINGS(3);

std::string Gga(int second, double lat, double lon) {
    char body[160];
    const double la = std::fabs(lat), lo = std::fabs(lon);
    std::snprintf(body, sizeof body, "GPGGA,1100%02d.00,%02d%09.6f,N,%03d%09.6f,E,4,12,0.8,10.0,M,30.0,M,,", second,
                  static_cast<int>(la), (la - static_cast<int>(la)) * 60, static_cast<int>(lo),
                  (lo - static_cast<int>(lo)) * 60);
    return nvs::test::WithChecksum(body);
}

class TFNavDepthRoad : public nvs::test::ProgramFixture {
protected:
    TFNavDepthRoad() : ProgramFixture("depth") {}
    // The offsets window's Realtime button: the pole lengths must add up and the survey be
    // named; it stores the values and presses Start.
    void AcceptOffsetsAndStart() {
        const double a = Offsets->OffsetA->text().toDouble(), c = Offsets->OffsetC->text().toDouble();
        Offsets->OffsetB->setText(QString::number(a + c));
        Offsets->Location->setText("Harbour");
        Offsets->SurveyBoat->setText("Launch 2");
        Offsets->Surveyor->setText("A. Surveyor");
        Offsets->BitBtn1->click();
    }
};

TEST_F(TFNavDepthRoad, EveryDepthIsOneRowWithItsCorrections) {
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    WriteSettings(kSettings);
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());  // showing the main window shows the offsets window too
    ASSERT_TRUE(Offsets->isVisible());
    // Offsets typed while the window is open: the sound velocity counts from Start on.
    Offsets->OffsetA->setText("0.45");
    Offsets->OffsetC->setText("2.0");
    Offsets->SV->setText("1462");
    Offsets->TideHt->setText("0.30");
    const double draft = 0.45, sv = 1462, tide = 0.30;

    // Accepted with the window's Realtime button, which stores them and starts.
    AcceptOffsetsAndStart();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    ASSERT_TRUE(FNav->ZSENSOR->Active());
    ASSERT_TRUE(gps.Write(Gga(1, 41.0, 28.99) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->Position.State().validFixes == 1; }));
    FNav->tMapTimer();
    ASSERT_NE(nvs::FixEasting, 0.0);
    EXPECT_TRUE(FNav->bRealtime->isChecked());

    struct Line {
        const char* format;
        std::string text;
        double rawHigh;  // 0: no row expected
        double rawLow;
        int lines = 1;   // lines the program sees in it
    };
    const Line lines[] = {
        {"NMEA DPT", nvs::test::WithChecksum("SDDPT,7.25,0.5"), 7.25, 0},
        {"NMEA DPT", "$SDDPT,7.26,0.5*00", 0, 0},  // its checksum fails: corrupt, no row
        {"NMEA DPT", nvs::test::WithChecksum("SDDPT,12.5,0.5"), 12.5, 0},
        {"NMEA DPT", "$SDDPT,abc*00", 0, 0},                     // corrupt: no row
        {"NMEA DPT", nvs::test::WithChecksum("GPGGA,x"), 0, 0},  // another sentence: ignored
        {"NMEA DBT", nvs::test::WithChecksum("SDDBT,27.4,f,8.35,M,4.5,F"), 8.35, 0},
        {"Norvik SMT", "$SMT0001,2.10,87.5", 2.10, 0},  // shallower than the alert
        {"Norvik XDR H/L", "$XDHI001,10.5,$XDLO001,11.25", 10.5, 11.25},
        // Binary bytes before the sentence, without a line end: the depth still comes through.
        {"NMEA DPT", std::string("\xb5\x62\x01\x30\x8a") + nvs::test::WithChecksum("SDDPT,8.5,0.5"), 8.5, 0, 2},
        {"NMEA DPT", nvs::test::WithChecksum("SDDPT,9.75,0.5"), 9.75, 0},
    };
    int rows = 0;
    std::vector<const Line*> expected;
    bool alertSeen = false;
    for (const Line& l : lines) {
        SCOPED_TRACE(l.text);
        FGPS->cSBESMessage->setCurrentText(QString::fromLatin1(l.format));
        FGPS->cSBESMessageChange();
        // The boat lies still; its receiver goes on sending, so each depth has a current fix.
        const long long fixesBefore = FNav->Position.State().validFixes;
        ASSERT_TRUE(gps.Write(Gga(1, 41.0, 28.99) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == fixesBefore + 1; }));
        const long long before = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(l.text + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + l.lines; }));
        if (l.rawHigh > 0) {
            ++rows;
            expected.push_back(&l);
            const double expectHigh = l.rawHigh * sv / 1500 + draft;
            EXPECT_NEAR(FNav->TrueDepthHigh, expectHigh, 1e-9);
            EXPECT_EQ(fRealtime->lDepthHi->text().toStdString(), nvs::FixedText(expectHigh, 2));
            EXPECT_FALSE(fRealtime->DepthFrameHi->isHidden());
            FNav->tEchogramTimer();
            if (expectHigh <= 3.0) {
                EXPECT_EQ(FNav->fcad->BackgroundColor, 0x0000FFu);  // the alert colours the map
                alertSeen = true;
            } else {
                EXPECT_EQ(FNav->fcad->BackgroundColor, 0xFFFFFFu);
            }
        }
    }
    EXPECT_TRUE(alertSeen);
    bool drawn = false;
    for (double d : fWaterfal->Echogram.Depths()) drawn = drawn || d > 0;
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(fWaterfal->isVisible());
    // The echogram window's stored interval of 0, held at its least, runs the main window's timer.
    EXPECT_EQ(FNav->tEchogram.interval(), 50);
    EXPECT_EQ(FNav->StatusPanelText(5).left(10), "$SDDPT,9.7");

    // Silence of the sounder: reported once, depths cleared, the echogram window hidden.
    const auto timeouts = [] { return FMsg->Msg->toPlainText().count("Sensor TimeOut."); };
    const qsizetype earlier = timeouts();
    ASSERT_TRUE(nvs::test::WaitFor(
        [&] {
            FNav->tEchogramTimer();
            return timeouts() > earlier;
        },
        60000));
    EXPECT_EQ(FNav->TrueDepthHigh, 0.0);
    EXPECT_FALSE(fWaterfal->isVisible());
    EXPECT_EQ(fRealtime->lDepthHi->text(), "--.--");
    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());

    // The survey CSV: header, then one row per depth, in order.
    const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
    ASSERT_EQ(csv.size(), rows + 2);
    EXPECT_TRUE(csv[0].startsWith("Date,Lat,Lon,Easting,Northing,Elevation (Hi)"));
    const QList<QByteArray> xyz =
        nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv")).split('\n');
    ASSERT_EQ(xyz.size(), rows + 2);
    EXPECT_EQ(xyz[0], "Easting,Northing,Elevation\r");
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        const Line& l = *expected[static_cast<size_t>(i)];
        std::string row = csv[i + 1].toStdString();
        ASSERT_EQ(row.back(), '\r');
        row.pop_back();
        const std::vector<std::string> f = Fields(row);
        ASSERT_EQ(f.size(), 18u);
        const double high = l.rawHigh * sv / 1500 + draft;
        const double low = l.rawLow > 0 ? l.rawLow * sv / 1500 + draft : 0;
        EXPECT_EQ(f[3], nvs::FixedText(nvs::FixEasting, 2));
        EXPECT_EQ(f[4], nvs::FixedText(nvs::FixNorthing, 2));
        EXPECT_EQ(f[5], nvs::FixedText(tide - high, 2));
        EXPECT_EQ(f[7], nvs::FixedText(high, 2));
        EXPECT_EQ(f[8], nvs::FixedText(low, 2));
        EXPECT_EQ(std::stod(f[9]), l.rawHigh);
        EXPECT_EQ(f[11], l.format);
        EXPECT_EQ(f[12], nvs::FixedText(sv, 2));
        EXPECT_EQ(f[13], nvs::FixedText(draft, 2));
        EXPECT_EQ(f[14], "4");
        EXPECT_EQ(f[15], "40.00");  // RTK antenna elevation: 10.0 + 30.0
        EXPECT_EQ(f[16], nvs::FixedText(tide, 2));
        EXPECT_EQ(f[17], "38.00");  // RTK tide: 40.0 - 2.0
        EXPECT_EQ(xyz[i + 1].toStdString(), nvs::FixedText(nvs::FixEasting, 2) + "," + nvs::FixedText(nvs::FixNorthing, 2) +
                                                "," + nvs::FixedText(tide - high, 2) + "\r");
    }
}

// A moving boat surveyed as at sea: GGA and depth interleaved at 10 Hz, the position changing
// with every GGA; a 5 s silence of the receiver, a full disk, the receiver unplugged, Stop and
// Start with the receiver plugged in again. Every row is checked against the GGA that preceded
// its depth: latitude and longitude as sent, easting and northing as PROJ (cct) computes them
// from that latitude and longitude, to 1 cm. A fix is current for 1 s here (2.5 intervals of
// 100 ms are less): a depth that came more than that after the last GGA (within the silence,
// long before it is reported as idle), after the unplug or before the first GGA after Start
// has a row with fix 0, empty positions and no XYZ line; one that came within it carries that
// GGA. Each depth is one row, none lost but those the full disk took, which are counted and
// reported once; none doubled; no row cut short.
TEST_F(TFNavDepthRoad, MovingBoatEveryRowCarriesTheGgaBeforeItsDepth) {
    nvs::PrepareProcess();  // as the program's start does: a full file is an error, not a signal
    auto gps = std::make_unique<nvs::test::PtyPort>(7);
    nvs::test::PtyPort sounder(8);
    ASSERT_TRUE(gps->ok() && sounder.ok());
    WriteSettings(kSettings);
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    Offsets->OffsetA->setText("0.45");
    Offsets->OffsetC->setText("2.0");
    Offsets->SV->setText("1462");
    Offsets->TideHt->setText("0.30");
    const double draft = 0.45, sv = 1462, tide = 0.30;
    FNav->ZGPS1->IdleInterval = 1500;  // the receiver's silence is reported after 1.5 to 3 s
    AcceptOffsetsAndStart();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    // The boat: 41°N 28°59.4'E and on, about 5 m/s to the north-east; positions in whole
    // micro-minutes, so the sentence text and the expected degrees are the same numbers.
    struct Fix {
        long long latMicro, lonMicro;  // micro-minutes
        double Lat() const { return static_cast<double>(latMicro) / 60e6; }
        double Lon() const { return static_cast<double>(lonMicro) / 60e6; }
    };
    int epoch = 0;
    auto ggaFor = [](int e, const Fix& f) {
        const int tenths = e, secs = tenths / 10;
        char body[160];
        std::snprintf(body, sizeof body, "GPGGA,11%02d%02d.%d0,%02lld%02lld.%06lld,N,%03lld%02lld.%06lld,E,4,12,0.8,10.0,M,30.0,M,,",
                      secs / 60, secs % 60, tenths % 10, f.latMicro / 60000000, f.latMicro / 1000000 % 60,
                      f.latMicro % 1000000, f.lonMicro / 60000000, f.lonMicro / 1000000 % 60, f.lonMicro % 1000000);
        return nvs::test::WithChecksum(body);
    };
    struct Depth {
        int n;                  // raw depth = 5 + n / 100: the row's own number
        std::optional<Fix> gga;  // the GGA before it; none: no fix
        bool either = false;     // came while that GGA was ageing: either is right
        bool diskFull = false;
    };
    std::vector<Depth> depths;
    std::vector<Fix> fixes;
    // When each GGA was written, when the program was seen to have taken it (test clock,
    // monotonic like the program's) and how long it keeps it current.
    struct FixTimes {
        qint64 wrote, handled, bound;
    };
    std::vector<FixTimes> fixTimes;
    bool fixEnded = false;  // the port was lost or restarted since the last GGA
    int n = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 due = 0;
    // 10 Hz: each step waits for its slot, then for the program to have handled its line.
    auto pace = [&] {
        due += 100;
        ASSERT_TRUE(nvs::test::WaitFor([&] { return clock.elapsed() >= due; }, 1000));
    };
    auto sendGga = [&](nvs::test::PtyPort& port) {
        ++epoch;
        const Fix f{41LL * 60000000 + epoch * 270LL, 28LL * 60000000 + 59400000 + epoch * 180LL};
        const long long before = FNav->Position.State().validFixes;
        const qint64 wrote = clock.elapsed();
        ASSERT_TRUE(port.Write(ggaFor(epoch, f) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == before + 1; }));
        fixes.push_back(f);
        fixTimes.push_back({wrote, clock.elapsed(), FNav->OwnFixAge.CurrentForMs()});
        fixEnded = false;
    };
    // The row a depth must have follows from its times and the last GGA's: within the bound
    // for certain, beyond it for certain, or in between (either is right).
    auto sendDepth = [&](bool diskFull = false) {
        ++n;
        char body[64];
        std::snprintf(body, sizeof body, "SDDPT,%.2f,0.5", 5.0 + n / 100.0);
        const long long before = FNav->SounderLines;
        const qint64 wrote = clock.elapsed();
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum(body) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
        const qint64 handled = clock.elapsed();
        Depth d{n, std::nullopt, false, diskFull};
        if (!fixEnded && !fixes.empty()) {
            const auto [ggaWrote, ggaHandled, bound] = fixTimes.back();
            // 2 ms for the two clocks' whole milliseconds.
            if (handled - ggaWrote < bound - 2)
                d.gga = fixes.back();
            else if (wrote - ggaHandled < bound + 2)
                d.gga = fixes.back(), d.either = true;
        }
        depths.push_back(d);
    };
    const auto idles = [] { return FNav->MessageLines.count("GPS is idle!"); };

    // Under way.
    for (int i = 0; i < 30; ++i) {
        sendGga(*gps);
        sendDepth();
        pace();
    }
    // The receiver falls silent for 5 s; the sounder goes on at 10 Hz. The last GGA is the
    // fix for 1 s; after that there is none, well before the silence is reported.
    const qsizetype idleBefore = idles();
    const size_t firstInSilence = depths.size();
    const qint64 silenceStart = clock.elapsed();
    while (clock.elapsed() - silenceStart < 5000) {
        sendDepth();
        pace();
    }
    ASSERT_GT(idles(), idleBefore) << "the 5 s silence was reported";
    EXPECT_TRUE(std::any_of(depths.begin() + static_cast<std::ptrdiff_t>(firstInSilence), depths.end(),
                            [](const Depth& d) { return !d.gga && !d.either; }));
    // 1 s at 10 Hz; the idle interval of 1.5 s would bound it on a machine too slow for 10 Hz.
    EXPECT_GE(fixTimes.back().bound, 1000);
    EXPECT_LE(fixTimes.back().bound, 1500);
    // Under way again.
    for (int i = 0; i < 20; ++i) {
        sendGga(*gps);
        sendDepth();
        pace();
    }
    // The disk fills up: the survey file may grow by little more than one row.
    const std::string csvPath = nvs::SurveyCsvPath;
    const QByteArray csvBefore = nvs::test::ReadAll(QString::fromStdString(csvPath));
    nvs::test::FileSizeLimit full(static_cast<rlim_t>(csvBefore.size() + 200));
    ASSERT_TRUE(full.ok());
    for (int i = 0; i < 5; ++i) {
        sendGga(*gps);
        sendDepth(true);
    }
    ASSERT_TRUE(full.Lift());  // space again
    for (int i = 0; i < 10; ++i) {
        sendGga(*gps);
        sendDepth();
        pace();
    }
    // The receiver is unplugged: the lost port ends the fix at once.
    gps->CloseMaster();
    ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->MessageLines.contains("Disconnected from GPS on COM7"); }, 60000));
    fixEnded = true;
    for (int i = 0; i < 10; ++i) {
        sendDepth();
        pace();
    }
    // Stop, the receiver plugged in again, Start: no old depth is shown, and a depth before
    // the first GGA has no fix.
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
    EXPECT_EQ(FNav->TrueDepthHigh, 0.0);
    gps = std::make_unique<nvs::test::PtyPort>(7);
    ASSERT_TRUE(gps->ok());
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_EQ(FNav->TrueDepthHigh, 0.0);
    FNav->tEchogramTimer();
    EXPECT_EQ(fRealtime->lDepthHi->text(), "--.--");
    fixEnded = true;
    sendDepth();
    for (int i = 0; i < 20; ++i) {
        sendGga(*gps);
        sendDepth();
        pace();
    }
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());

    // The full disk is reported once, with the number of rows it cost.
    QStringList again;
    for (const auto& m : nvs::MessageSink::Recorded())
        if (m.text.startsWith("Survey rows are written again.")) again << m.text;
    ASSERT_EQ(again.size(), 1) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    const int told = again[0].section(' ', 5, 5).toInt();
    EXPECT_GE(told, 1);

    // Independent grid positions of every GGA sent.
    const auto peer = nvs::test::PeerTmGrid(fixes, 27);
    ASSERT_EQ(peer.size(), fixes.size());
    auto gridOf = [&](const Fix& f) {
        for (size_t i = 0; i < fixes.size(); ++i)
            if (fixes[i].latMicro == f.latMicro && fixes[i].lonMicro == f.lonMicro)
                return peer[i];
        ADD_FAILURE() << "no such GGA";
        return std::pair<double, double>(0, 0);
    };

    // The survey CSV: whole rows, one per depth, in order.
    const QByteArray bytes = nvs::test::ReadAll(QString::fromStdString(csvPath));
    ASSERT_TRUE(bytes.endsWith("\r\n")) << "a row is cut short";
    QList<QByteArray> csv = bytes.split('\n');
    csv.pop_back();
    ASSERT_GE(csv.size(), 2);
    struct XyzLine {
        double e, n;
        std::string elevation;
        bool optional;  // its row was lost to the full disk: its XYZ line may be there or not
    };
    std::vector<XyzLine> expectedXyz;
    size_t next = 0;
    int lost = 0;
    for (qsizetype r = 1; r < csv.size(); ++r) {
        std::string row = csv[r].toStdString();
        ASSERT_EQ(row.back(), '\r') << r;
        row.pop_back();
        const std::vector<std::string> f = Fields(row);
        ASSERT_EQ(f.size(), 18u) << "row " << r << " cut or glued: " << row;
        const int rowN = static_cast<int>(std::lround((std::stod(f[9]) - 5.0) * 100));
        // Depths missing before this row: only the full disk may have taken them.
        while (next < depths.size() && depths[next].n < rowN) {
            EXPECT_TRUE(depths[next].diskFull) << "depth " << depths[next].n << " lost";
            ++lost;
            if (depths[next].gga) {
                const auto [e, nn] = gridOf(*depths[next].gga);
                const double h = (5.0 + depths[next].n / 100.0) * sv / 1500 + draft;
                expectedXyz.push_back({e, nn, nvs::FixedText(tide - h, 2), true});
            }
            ++next;
        }
        ASSERT_LT(next, depths.size());
        ASSERT_EQ(depths[next].n, rowN) << "row " << r << " doubled or out of order";
        const Depth& d = depths[next++];
        SCOPED_TRACE(d.n);
        const double raw = 5.0 + d.n / 100.0;
        const double high = raw * sv / 1500 + draft;
        EXPECT_EQ(f[7], nvs::FixedText(high, 2));
        EXPECT_EQ(f[5], nvs::FixedText(tide - high, 2));
        bool withFix = d.gga.has_value();
        if (d.either) withFix = f[14] != "0";
        if (withFix) {
            ASSERT_TRUE(d.gga.has_value());
            EXPECT_NEAR(std::stod(f[1]), d.gga->Lat(), 1e-10);
            EXPECT_NEAR(std::stod(f[2]), d.gga->Lon(), 1e-10);
            const auto [e, nn] = gridOf(*d.gga);
            EXPECT_NEAR(std::stod(f[3]), e, 0.01);
            EXPECT_NEAR(std::stod(f[4]), nn, 0.01);
            EXPECT_EQ(f[14], "4");
            expectedXyz.push_back({e, nn, nvs::FixedText(tide - high, 2), false});
        } else {
            for (int c = 1; c <= 4; ++c) EXPECT_EQ(f[static_cast<size_t>(c)], "") << c;
            EXPECT_EQ(f[14], "0");
        }
    }
    for (; next < depths.size(); ++next) ADD_FAILURE() << "depth " << depths[next].n << " has no row";
    EXPECT_EQ(lost, told);

    // The XYZ file: one line per row with a fix, in order (a row the full disk kept out of
    // the survey CSV may still have its XYZ line).
    QList<QByteArray> xyz =
        nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv")).split('\n');
    ASSERT_TRUE(xyz.back().isEmpty());
    xyz.pop_back();
    ASSERT_EQ(xyz[0], "Easting,Northing,Elevation\r");
    auto matches = [](const XyzLine& x, const std::vector<std::string>& f) {
        return f.size() == 3u && std::fabs(std::stod(f[0]) - x.e) <= 0.01 && std::fabs(std::stod(f[1]) - x.n) <= 0.01 &&
               f[2] == x.elevation;
    };
    size_t k = 0;
    for (qsizetype i = 1; i < xyz.size(); ++i) {
        const std::vector<std::string> f = Fields(xyz[i].chopped(1).toStdString());
        while (k < expectedXyz.size() && expectedXyz[k].optional && !matches(expectedXyz[k], f)) ++k;
        ASSERT_LT(k, expectedXyz.size()) << "XYZ line " << i << " has no row";
        EXPECT_TRUE(matches(expectedXyz[k], f)) << "XYZ line " << i << ": " << xyz[i].toStdString();
        ++k;
    }
    while (k < expectedXyz.size() && expectedXyz[k].optional) ++k;
    EXPECT_EQ(k, expectedXyz.size()) << "XYZ lines missing";
}

// An SMT sounder on a settings file that names no sounder format or pattern, or one whose
// stored pattern reads one number where the format has two: the pattern in use is the
// format's own, every line gives its true depth in the survey CSV, and a replaced stored
// pattern is said.
TEST_F(TFNavDepthRoad, SmtSounderWithoutAFittingStoredPatternGivesTrueDepths) {
    struct Case {
        const char* name;
        const char* sounderKeys;
        bool replacedIsSaid;
        const char* typedBeforeStart = nullptr;  // typed into the shown pattern field
    };
    const Case cases[] = {
        {"no format and no pattern stored", "", false},
        {"a pattern of one number stored for SMT", "cSBESMessage=Norvik SMT\neSBESFormat=%*8s,%lf\n", true},
        {"a pattern of one number typed before Start", "", false, "%*8s,%lf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        nvs::test::PtyPort gps(7), sounder(8);
        ASSERT_TRUE(gps.ok() && sounder.ok());
        const std::string settings = std::string(NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(1, 9600)) + c.sounderKeys +
                                     NVS_GEODESY_TM27 "[NAVIGATION_SETTINGS]\nedDepthAlert=0\nBackgroundColor=16777215\n"
                                     "[ECHOGRAM]\nDataWidth=500\nInterval=0\n";
        WriteSettings(settings.c_str());
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        EXPECT_EQ(FGPS->cSBESMessage->currentText(), "Norvik SMT");
        EXPECT_EQ(FGPS->eSBESFormat->text(), "%*8s,%lf,%lf");
        const QStringList said = nvs::MessageSink::RecordedTexts();
        EXPECT_EQ(said.filter("cannot read").size(), c.replacedIsSaid ? 1 : 0) << said.join("|").toStdString();
        if (c.typedBeforeStart != nullptr) FGPS->eSBESFormat->setText(c.typedBeforeStart);
        Offsets->OffsetA->setText("0.5");
        Offsets->OffsetC->setText("2.0");
        Offsets->SV->setText("1480");
        Offsets->TideHt->setText("0");
        AcceptOffsetsAndStart();
        ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        // A misfit pattern in the field at Start gives way there too, said, and the field shows it.
        EXPECT_EQ(FGPS->eSBESFormat->text(), "%*8s,%lf,%lf");
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().filter("cannot read the values of the format Norvik SMT").size(),
                  c.typedBeforeStart != nullptr ? 1 : 0);
        ASSERT_TRUE(gps.Write(Gga(1, 41.0, 28.99) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->Position.State().validFixes == 1; }));
        FNav->tMapTimer();
        EXPECT_TRUE(FMsg->Msg->toPlainText().contains("Sounder lines are read as Norvik SMT with the pattern \"%*8s,%lf,%lf\""));

        const double raws[] = {12.34, 7.5};
        for (const double raw : raws) {
            const long long before = FNav->SounderLines;
            ASSERT_TRUE(sounder.Write("$SMT0001," + nvs::FixedText(raw, 2) + ",87.5\r\n"));
            ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == before + 1; }));
            EXPECT_NEAR(FNav->TrueDepthHigh, raw * 1480 / 1500 + 0.5, 1e-9);
        }
        EXPECT_EQ(fJoystick->pBattery->text(), "87.50");
        FNav->bRealtime->click();
        const QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
        ASSERT_EQ(csv.size(), 4);  // header, two rows, the end
        for (int i = 0; i < 2; ++i) {
            const std::vector<std::string> f = Fields(csv[i + 1].trimmed().toStdString());
            ASSERT_EQ(f.size(), 18u);
            EXPECT_EQ(f[7], nvs::FixedText(raws[i] * 1480 / 1500 + 0.5, 2));
            EXPECT_EQ(f[11], "Norvik SMT");
        }
        CloseProgram();
        std::remove(nvs::SurveyCsvPath.c_str());
    }
}

}  // namespace
