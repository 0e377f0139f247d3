// The depth side of realtime end to end: an echo sounder on a pseudo-terminal (COM7) read by a
// real receiver, the settings, offsets, sound-velocity, realtime, echogram, battery, message
// and navigation settings windows made as start-up makes them, and a scripted survey through
// every sounder format with a silence, bad lines and a depth above the alert. The survey
// files are read back and every row checked against corrections computed here from the
// formulas' inputs. A killed process keeps every row it finished.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FinishedField.h"
#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/DepthSentenceParser.h"
#include "navigation/RealtimeDepth.h"
#include "support/PtyPort.h"
#include "support/SoundVelocityCast.h"
#include "tools/NavigationHooks.h"
#include "tools/TFMsg.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfJoystick.h"
#include "tools/TfRealtime.h"
#include "tools/TfSVP.h"
#include "tools/TfWaterfal.h"
#include "tools/ToolWindowFixture.h"

namespace {

using nvs::RealtimeDepth;
using nvs::test::PtyPort;
using nvs::test::WaitFor;

constexpr int kProfileDepth = 40;

// The profile column from the cast's numbers, kept with two decimals.
std::vector<double> ExpectedColumn() {
    std::vector<double> column = nvs::test::SoundVelocityCastColumn(kProfileDepth);
    for (double& velocity : column) velocity = std::round(velocity * 100.0) / 100.0;
    return column;
}

QStringList Lines(const QString& path) {
    QString text = QString::fromUtf8(nvs::test::ReadAll(path));
    EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n")) << "a line is cut short";
    QStringList lines = text.split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

// What one scripted line should leave in the files (nothing when raw high is 0).
struct ExpectedRow {
    std::string format;
    double rawHigh = 0.0, rawLow = 0.0;
    double trueHigh = 0.0, trueLow = 0.0;
    double velocity = 0.0;
    bool xyz = true;
    double latitude = 0.0, longitude = 0.0, easting = 0.0, northing = 0.0;
    int fix = 0;
};

// A value typed into a field of the offsets window and finished with Enter, as the surveyor
// does: only a finished value is judged and put in force.
void TypeAndEnter(QLineEdit* edit, const char* text) {
    edit->setText(QString::fromLatin1(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

// A valid fix with its grid position, for the tests whose rows are about the depth.
nvs::PositionSnapshot AFix() {
    nvs::PositionSnapshot p;
    p.fixValid = true;
    p.hasGrid = true;
    p.latitude = 41.0;
    p.longitude = 29.0;
    p.easting = 665000.0;
    p.northing = 4542000.0;
    p.fixQuality = 4;
    return p;
}

class RealtimeDepthSurvey : public ToolWindowTest {
protected:
    // A window made in start-up order: constructed, its global pointer set, its creation handler run.
    template <class Window>
    static Window* StartUpWindow(Window*& global) {
        auto* window = new Window;
        global = window;
        window->FormCreate();
        return window;
    }

    void SetUp() override {
        ToolWindowTest::SetUp();
        nvs::EnsureDataFolders();
        gps_ = StartUpWindow(FGPS);
        offsets_ = StartUpWindow(Offsets);
        navset_ = StartUpWindow(Navset);
        realtime_ = StartUpWindow(fRealtime);
        waterfal_ = StartUpWindow(fWaterfal);
        joystick_ = StartUpWindow(fJoystick);
        msg_ = StartUpWindow(FMsg);
        // The sound-velocity window is given its carried-over folder before its creation handler.
        svp_ = new TfSVP;
        fSVP = svp_;
        svp_->CarriedOverFolder = nvs::test::MakeTempDir("program").toStdString();
        svp_->FormCreate();

        nvs::NavigationHooks::SetMapBackground = [this](unsigned c) { backgrounds_.push_back(c); };
        nvs::NavigationHooks::RepaintMainMap = [this] { ++repaints_; };
        nvs::RealtimeHooks::MapBackgroundColor = [] { return 0xC0FFC0u; };
    }
    void TearDown() override {
        FGPS = nullptr;
        Offsets = nullptr;
        Navset = nullptr;
        fRealtime = nullptr;
        fWaterfal = nullptr;
        fJoystick = nullptr;
        FMsg = nullptr;
        fSVP = nullptr;
        delete svp_;
        delete msg_;
        delete joystick_;
        delete waterfal_;
        delete realtime_;
        delete navset_;
        delete offsets_;
        delete gps_;
        ToolWindowTest::TearDown();
    }
    void BuildProfile() {
        const QString cast = root_ + "/casts/cast.txt";
        nvs::test::WriteAll(cast, nvs::test::kSoundVelocityCast);
        svp_->eMaxDepth->setText(QString::number(kProfileDepth));
        svp_->ChooseSourceFile = [cast] { return cast; };
        svp_->BitBtn1Click();
        svp_->bRawToSVVClick();
        svp_->bSVVtoAveragedSVClick();
        svp_->bAveragedSVtoSVPClick();
    }
    // The surveyor chooses the format from the list and, when the pattern differs from the
    // format's own, types it and finishes it with Enter.
    void ChooseFormat(const std::string& name, const std::string& pattern) {
        const int index = gps_->cSBESMessage->findText(QString::fromStdString(name));
        ASSERT_GE(index, 0);
        gps_->cSBESMessage->setCurrentIndex(index);
        emit gps_->cSBESMessage->activated(index);
        if (gps_->eSBESFormat->text().toStdString() == pattern) return;
        gps_->eSBESFormat->setText(QString::fromStdString(pattern));
        QTest::keyClick(gps_->eSBESFormat, Qt::Key_Return);
        ASSERT_EQ(gps_->SounderPatternInForce(), pattern);
    }

    TFGPS* gps_ = nullptr;
    TOffsets* offsets_ = nullptr;
    TNavset* navset_ = nullptr;
    TfRealtime* realtime_ = nullptr;
    TfWaterfal* waterfal_ = nullptr;
    TfJoystick* joystick_ = nullptr;
    TFMsg* msg_ = nullptr;
    TfSVP* svp_ = nullptr;
    std::vector<unsigned> backgrounds_;
    int repaints_ = 0;
};

TEST_F(RealtimeDepthSurvey, ScriptedSurveyThroughEveryFormatWritesOneRowPerDepth) {
    // Offsets, tide and the alert, typed into their windows.
    const double draft = 0.5, velocity = 1450.0, tide = 0.35, alert = 3.0;
    // The pole's three lengths (the draft in force once A + C agrees with B), the velocity, the tide.
    TypeAndEnter(offsets_->OffsetB, "2.5");
    TypeAndEnter(offsets_->OffsetC, "2");
    TypeAndEnter(offsets_->OffsetA, "0.5");
    TypeAndEnter(offsets_->SV, "1450");
    TypeAndEnter(offsets_->TideHt, "0.35");
    nvs::test::Finished(navset_->edDepthAlert1, "3");
    BuildProfile();
    ASSERT_TRUE(svp_->bSaveClose->isEnabled());
    const std::vector<double> column = ExpectedColumn();

    PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    TNorvikSerialGPS sounder;
    sounder.Port = 7;
    sounder.BaudRate = 115200;
    sounder.PollInterval = 10;

    nvs::PositionSnapshot position;
    RealtimeDepth depth;
    int handled = 0;
    depth.Position = [&] { return position; };
    depth.StartHeldDown = [] { return true; };
    depth.SounderPortOpen = [&] { return sounder.Active(); };
    QString statusText;
    depth.ShowSounderLine = [&](const QString& t) { statusText = t; };
    // The depth labels as the handler left them: the echogram timer runs in the same event
    // loop and may blank a label before the test reads it (a line without a high-frequency
    // depth shows its low depth only until the next tick).
    QString shownHigh, shownLow;
    sounder.OnNewCommand = [&](QObject*, const std::string& line) {
        depth.OnSounderLine(line);
        shownHigh = realtime_->lDepthHi->text();
        shownLow = realtime_->lDepthLo->text();
        ++handled;
    };
    // The main window's echogram timer, at the echogram window's interval.
    QTimer tEchogram;
    tEchogram.setInterval(RealtimeDepth::EchogramInterval(0));
    EXPECT_EQ(tEchogram.interval(), 50);
    QObject::connect(&tEchogram, &QTimer::timeout, &depth, [&] { depth.OnEchogramTick(); });

    sounder.Open();
    ASSERT_TRUE(sounder.Active()) << sounder.LastError().toStdString();
    tEchogram.start();
    depth.Start(true);
    waterfal_->resize(300, 150);

    std::vector<ExpectedRow> expected;
    int step = 0;
    // Writes one line, waits until it is handled and returns its expected row, when it has one.
    auto send = [&](const std::string& line) {
        ++step;
        position.latitude = 41.0 + step * 1.0e-5;
        position.longitude = 28.9 + step * 2.0e-5;
        position.easting = 665000.0 + step;
        position.northing = 4542000.0 + 2 * step;
        position.fixQuality = step % 2 ? 4 : 5;
        position.fixValid = true;
        position.hasGrid = true;
        position.hasRtk = true;
        position.rtkAntennaElevation = 1.25;
        position.rtkTide = 0.15;
        const int before = handled;
        ASSERT_TRUE(pty.Write(line + "\r\n"));
        ASSERT_TRUE(WaitFor([&] { return handled == before + 1; }, 30000)) << line;
    };
    auto correct = [&](double raw, bool profile, double* sv) {
        if (raw <= 0.0001) return 0.0;
        *sv = profile ? column[size_t(std::trunc(raw + 0.5))] : velocity;
        return raw * *sv / 1500.0 + draft;
    };
    auto expect = [&](const std::string& format, double rawHigh, double rawLow, bool profile) {
        ExpectedRow r;
        r.format = format;
        r.rawHigh = rawHigh;
        r.rawLow = rawLow;
        double svHigh = velocity, svLow = 0.0;
        r.trueHigh = correct(rawHigh, profile, &svHigh);
        r.trueLow = correct(rawLow, profile, &svLow);
        r.velocity = profile && r.trueLow > 0 ? svLow : svHigh;
        r.latitude = position.latitude;
        r.longitude = position.longitude;
        r.easting = position.easting;
        r.northing = position.northing;
        r.fix = position.fixQuality;
        if (rawHigh != 0.0 || rawLow != 0.0) expected.push_back(r);
    };

    // --- The single sound velocity -------------------------------------------------------
    ChooseFormat("Norvik SMT", "%*8s,%lf,%lf");
    send("$SMT0001,12.34,87.5");
    expect("Norvik SMT", 12.34, 0.0, false);
    EXPECT_EQ(joystick_->pBattery->text(), "87.50");
    EXPECT_EQ(statusText, "$SMT0001,12.34,87.5");
    EXPECT_EQ(realtime_->lDepthHi->text(),
              QString::fromStdString(nvs::FixedText(12.34 * velocity / 1500.0 + draft, 2)));
    EXPECT_TRUE(waterfal_->isVisible());
    // A depth below the alert: the map keeps its own colour.
    ASSERT_FALSE(backgrounds_.empty());
    EXPECT_EQ(backgrounds_.back(), 0xC0FFC0u);

    ChooseFormat("NMEA DPT", "%*6s,%lf");
    send("$SDDPT,7.25,0.5");
    expect("NMEA DPT", 7.25, 0.0, false);
    // A bad sentence: corrupt, no depth, no row (no depth was read before the failure).
    send("$SDDPT,abc,0.5*1C");
    EXPECT_EQ(statusText, "[CORRUPT] $SDDPT,abc,0.5*1C");
    EXPECT_EQ(realtime_->lDepthHi->text(), "--.--");
    EXPECT_EQ(depth.TrueDepthHigh(), 0.0);
    // A GGA line on the sounder port has no marker: nothing changes.
    send(nvs::test::WithChecksum("GPGGA,101500.00,4100.0000,N,02854.0000,E,4,12,0.8,10.0,M,36.0,M,,"));
    EXPECT_EQ(statusText, "[CORRUPT] $SDDPT,abc,0.5*1C");

    ChooseFormat("NMEA DBT", "%*6s,%*lf,%*1s,%lf");
    send("$SDDBT,27.4,f,8.35,M,4.5,F");
    expect("NMEA DBT", 8.35, 0.0, false);
    // Above the alert depth: the map turns red at once.
    send("$SDDBT,6.6,f,2.01,M,1.1,F");
    expect("NMEA DBT", 2.01, 0.0, false);
    ASSERT_LE(depth.TrueDepthHigh(), alert);
    EXPECT_EQ(backgrounds_.back(), RealtimeDepth::kAlertBackground);
    send("$SDDBT,27.4,f,8.40,M,4.5,F");
    expect("NMEA DBT", 8.40, 0.0, false);
    EXPECT_EQ(backgrounds_.back(), 0xC0FFC0u);
    EXPECT_GE(repaints_, 3);

    // The echogram draws the depths it was given (water colour in its image).
    ASSERT_TRUE(WaitFor([&] { return !waterfal_->EchogramImage().isNull(); }, 30000));
    const QImage image = waterfal_->EchogramImage();
    bool water = false;
    for (int y = 0; y < image.height() && !water; ++y)
        for (int x = 0; x < image.width() && !water; ++x) water = image.pixel(x, y) == qRgb(0x64, 0xB4, 0xFF);
    EXPECT_TRUE(water);

    // --- Sounder silence ---------------------------------------------------------------------
    ASSERT_TRUE(WaitFor([&] { return depth.SounderTimeoutReported(); }, 60000));
    EXPECT_FALSE(waterfal_->isVisible());
    EXPECT_EQ(realtime_->lDepthHi->text(), "--.--");
    EXPECT_EQ(depth.TrueDepthHigh(), 0.0);
    EXPECT_TRUE(msg_->Msg->toPlainText().contains("Sensor TimeOut."));
    EXPECT_EQ(nvs::LastEventMessage, "Sensor TimeOut.");
    EXPECT_TRUE(nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())).contains("Sensor TimeOut."));
    QTest::qWait(300);
    EXPECT_EQ(msg_->Msg->toPlainText().count("Sensor TimeOut."), 1) << "reported once per silence";

    // --- The profile in use -----------------------------------------------------------------
    svp_->cUseSVP->setChecked(true);
    ASSERT_NE(svp_->ProfileInUse(), nullptr);
    ChooseFormat("Norvik XDR HI", "%*8s,%lf");
    send("$XDHI000,15.20");
    expect("Norvik XDR HI", 15.20, 0.0, true);
    EXPECT_FALSE(depth.SounderTimeoutReported());
    ASSERT_TRUE(WaitFor([&] { return waterfal_->isVisible(); }, 30000)) << "the next depth brings it back";

    ChooseFormat("Norvik XDR LO", "%*8s,%*lf,%*8s,%lf");
    send("$XDHI000,15.20,$XDLO000,16.10");  // the format's depth is the low-frequency one: a row
    expect("Norvik XDR LO", 0.0, 16.10, true);
    expected.back().xyz = false;  // the XYZ file holds high-frequency soundings
    EXPECT_EQ(shownHigh, "--.--");
    EXPECT_EQ(shownLow, QString::fromStdString(nvs::FixedText(16.10 * column[16] / 1500.0 + draft, 2)));
    // The next echogram tick finds no high-frequency depth: the echogram goes and both labels
    // show that no depth is known.
    ASSERT_TRUE(WaitFor([&] { return realtime_->lDepthLo->text() == "--.--"; }, 30000));
    EXPECT_EQ(realtime_->lDepthHi->text(), "--.--");
    EXPECT_FALSE(waterfal_->isVisible());

    ChooseFormat("Norvik XDR H/L", "%*8s,%lf,%*8s,%lf");
    send("$XDHI000,12.49,$XDLO000,12.50");  // lines 12 and 13 of the column
    expect("Norvik XDR H/L", 12.49, 12.50, true);

    ChooseFormat("ODC HI", "%*42s,%lf");
    std::string odc = "$ODC,B,20261212,101500";
    odc.resize(42, 'x');
    send(odc + ",9.87");
    expect("ODC HI", 9.87, 0.0, true);

    ChooseFormat("OTHER", "#DEP,%lf");
    send("#DEP,11.11");
    expect("OTHER", 11.11, 0.0, true);

    // A corrupt line whose depth was read before the failure: the row records the raw depth
    // with no true depth; the XYZ file gets no false sounding at the tide height.
    ChooseFormat("Norvik SMT", "%*8s,%lf,%lf");
    send("$SMT0001,12.00");
    {
        ExpectedRow r;
        r.format = "Norvik SMT";
        r.rawHigh = 12.0;
        r.velocity = velocity;  // the offsets window's velocity: the line was not corrected
        r.xyz = false;
        r.latitude = position.latitude;
        r.longitude = position.longitude;
        r.easting = position.easting;
        r.northing = position.northing;
        r.fix = position.fixQuality;
        expected.push_back(r);
    }
    tEchogram.stop();
    depth.Stop();
    sounder.Close();

    // --- The files, read back --------------------------------------------------------------
    const QStringList csv = Lines(QString::fromStdString(nvs::SurveyCsvPath));
    const QStringList xyz = Lines(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv"));
    ASSERT_EQ(csv.size(), int(expected.size()) + 1);
    EXPECT_EQ(csv[0] + "\r\n", QString::fromStdString(nvs::SurveyRow::CsvHeader()));
    EXPECT_EQ(xyz[0], "Easting,Northing,Elevation");
    int xyzLine = 1;
    QString lastTime;
    for (size_t i = 0; i < expected.size(); ++i) {
        const ExpectedRow& e = expected[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << e.format << " " << e.rawHigh);
        const QStringList c = csv[int(i) + 1].split(',');
        ASSERT_EQ(c.size(), 18);
        EXPECT_TRUE(c[0].startsWith(QString::fromStdString(nvs::DateFolderName())));
        EXPECT_GE(c[0], lastTime) << "in order";
        lastTime = c[0];
        EXPECT_EQ(c[1].toStdString(), nvs::FixedText(e.latitude, 10));
        EXPECT_EQ(c[2].toStdString(), nvs::FixedText(e.longitude, 10));
        EXPECT_EQ(c[3].toDouble(), e.easting);
        EXPECT_EQ(c[4].toDouble(), e.northing);
        EXPECT_NEAR(c[5].toDouble(), tide - e.trueHigh, 0.0051);
        EXPECT_NEAR(c[6].toDouble(), tide - e.trueLow, 0.0051);
        EXPECT_NEAR(c[7].toDouble(), e.trueHigh, 0.0051);
        EXPECT_NEAR(c[8].toDouble(), e.trueLow, 0.0051);
        EXPECT_EQ(c[9].toDouble(), e.rawHigh);
        EXPECT_EQ(c[10].toDouble(), e.rawLow);
        EXPECT_EQ(c[11].toStdString(), e.format);
        EXPECT_NEAR(c[12].toDouble(), e.velocity, 0.0051);
        EXPECT_EQ(c[13], "0.50");
        EXPECT_EQ(c[14].toInt(), e.fix);
        EXPECT_EQ(c[15], "1.25");
        EXPECT_EQ(c[16], "0.35");
        EXPECT_EQ(c[17], "0.15");
        if (!e.xyz) continue;
        ASSERT_LT(xyzLine, xyz.size());
        const QStringList z = xyz[xyzLine++].split(',');
        ASSERT_EQ(z.size(), 3);
        EXPECT_EQ(z[0].toDouble(), e.easting);
        EXPECT_EQ(z[1].toDouble(), e.northing);
        EXPECT_NEAR(z[2].toDouble(), tide - e.trueHigh, 0.0051);
    }
    EXPECT_EQ(xyzLine, xyz.size()) << "no XYZ line beyond the depths";
    EXPECT_EQ(depth.CsvRowsWritten(), int64_t(expected.size()));
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
}

// The silence rule on its own clock: a sounder that never sends is reported once 5000 ms after
// Start, one that stops once 5000 ms after its last line; a line clears the report.
TEST_F(RealtimeDepthSurvey, SilenceIsReportedOncePerSilence) {
    std::int64_t now = 1000;
    RealtimeDepth depth;
    depth.MonotonicMs = [&] { return now; };
    depth.SounderPortOpen = [] { return true; };
    depth.FormatName = [] { return std::string("NMEA DPT"); };
    depth.Pattern = [] { return std::string("%*6s,%lf"); };
    depth.Start(true);
    now += 5000;
    depth.OnEchogramTick();
    EXPECT_FALSE(depth.SounderTimeoutReported());
    now += 1;
    depth.OnEchogramTick();
    EXPECT_TRUE(depth.SounderTimeoutReported());
    now += 20000;
    depth.OnEchogramTick();
    EXPECT_EQ(msg_->Msg->toPlainText().count("Sensor TimeOut."), 1);

    depth.OnSounderLine("$SDDPT,7.25,0.5");
    EXPECT_FALSE(depth.SounderTimeoutReported());
    EXPECT_TRUE(depth.DepthDataSeen());
    now += 5000;
    depth.OnEchogramTick();
    EXPECT_FALSE(depth.SounderTimeoutReported());
    now += 1;
    depth.OnEchogramTick();
    EXPECT_TRUE(depth.SounderTimeoutReported());
    EXPECT_FALSE(depth.DepthDataSeen());
    EXPECT_EQ(msg_->Msg->toPlainText().count("Sensor TimeOut."), 2);

    // Stopped: nothing is watched.
    depth.Stop();
    now += 100000;
    depth.OnEchogramTick();
    EXPECT_EQ(msg_->Msg->toPlainText().count("Sensor TimeOut."), 2);
}

// A sounder whose every line is refused, on the unit's own clock: lines of another format
// (the marker missing) and lines the pattern cannot read. Reported once when no line has been
// read for 5 s, with the format, the pattern and the first refused line; lines read again end
// the spell, and a new spell is reported again.
TEST_F(RealtimeDepthSurvey, SounderWhoseLinesAreAllRefusedIsReportedOnce) {
    struct Case {
        const char* name;
        const char* format;
        const char* pattern;
        const char* refused;  // a line the format refuses
        const char* read;     // a line it reads
    };
    const Case cases[] = {
        {"SMT lines, format DPT", "NMEA DPT", "%*6s,%lf", "$SMT0001,12.34,87.5", "$SDDPT,7.25,0.5"},
        {"SMT lines, pattern of one number", "Norvik SMT", "%*8s,%lf", "$SMT0001,12.34,87.5", nullptr},
        {"DPT lines, damaged", "NMEA DPT", "%*6s,%lf", "$SDDPT,abc,0.5", "$SDDPT,7.25,0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        msg_->Msg->clear();
        std::int64_t now = 1000;
        RealtimeDepth depth;
        depth.MonotonicMs = [&] { return now; };
        depth.SounderPortOpen = [] { return true; };
        const std::string format = c.format, pattern = c.pattern;
        depth.FormatName = [&] { return format; };
        depth.Pattern = [&] { return pattern; };
        depth.Start(true);
        const auto reports = [this] { return msg_->Msg->toPlainText().count("No sounder line has been read"); };
        const qsizetype eventsBefore =
            nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())).count("No sounder line has been read");
        for (int i = 0; i < 5; ++i, now += 1000) depth.OnSounderLine(c.refused);
        EXPECT_EQ(reports(), 0);  // 4 s of refusals
        depth.OnSounderLine(c.refused);  // 5 s
        ASSERT_EQ(reports(), 1);
        const QString text = msg_->Msg->toPlainText();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.format))) << text.toStdString();
        EXPECT_TRUE(text.contains("\"" + QString::fromLatin1(c.pattern) + "\"")) << text.toStdString();
        EXPECT_TRUE(text.contains("\"" + QString::fromLatin1(c.refused) + "\"")) << text.toStdString();
        // Recorded with every other loss in the day's Events log.
        const QByteArray events = nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath()));
        EXPECT_EQ(events.count("No sounder line has been read"), eventsBefore + 1) << events.toStdString();
        EXPECT_TRUE(events.contains(QByteArray("\"") + c.refused + "\""));
        for (int i = 0; i < 20; ++i, now += 1000) depth.OnSounderLine(c.refused);
        EXPECT_EQ(reports(), 1);
        ASSERT_TRUE(nvs::test::WaitFor([] { return !nvs::MessageSink::Recorded().isEmpty(); }));
        EXPECT_EQ(nvs::MessageSink::Recorded().size(), 1);
        if (c.read != nullptr) {
            depth.OnSounderLine(c.read);
            EXPECT_GT(depth.TrueDepthHigh(), 0.0);
            for (int i = 0; i < 6; ++i, now += 1000) depth.OnSounderLine(c.refused);
            EXPECT_EQ(reports(), 2);
        }
        depth.Stop();
    }
}

// A survey folder that cannot be made: the rows are refused visibly, once, and the next good
// line after the folder is mended is written again.
TEST_F(RealtimeDepthSurvey, FailingSurveyFileIsWarnedOnce) {
    RealtimeDepth depth;
    depth.FormatName = [] { return std::string("NMEA DPT"); };
    depth.Pattern = [] { return std::string("%*6s,%lf"); };
    const std::string csvPath = nvs::SurveyCsvPath;
    nvs::test::WriteAll(root_ + "/blocker", "a file where a folder must be");
    nvs::SurveyCsvPath = (root_ + "/blocker/LOG/survey.csv").toStdString();
    depth.Start(true);
    for (int i = 0; i < 5; ++i) depth.OnSounderLine("$SDDPT,7.25,0.5");
    ASSERT_TRUE(nvs::test::WaitFor([] { return !nvs::MessageSink::Recorded().isEmpty(); }, 10000));
    ASSERT_EQ(nvs::MessageSink::Recorded().size(), 1);
    EXPECT_EQ(nvs::MessageSink::Recorded()[0].kind, nvs::MessageKind::Warning);
    EXPECT_TRUE(nvs::MessageSink::Recorded()[0].text.startsWith("Survey rows cannot be written"));
    EXPECT_EQ(depth.CsvRowsWritten(), 0);
    depth.Stop();
    nvs::SurveyCsvPath = csvPath;
}

// Lines that must not become soundings, and values typed halfway: each case is one line
// through the unit with the offsets window open; checked are the row count, the XYZ count and
// the true depth.
TEST_F(RealtimeDepthSurvey, BadDepthsAndHalfTypedFieldsNeverCostOrFakeARow) {
    // The pole's three lengths (the draft in force once A + C agrees with B), the velocity, the tide.
    TypeAndEnter(offsets_->OffsetB, "2.5");
    TypeAndEnter(offsets_->OffsetC, "2");
    TypeAndEnter(offsets_->OffsetA, "0.5");
    TypeAndEnter(offsets_->SV, "1450");
    TypeAndEnter(offsets_->TideHt, "0.35");
    RealtimeDepth depth;
    depth.Position = AFix;
    depth.FormatName = [] { return std::string("NMEA DPT"); };
    depth.Pattern = [] { return std::string("%*6s,%lf"); };
    depth.Start(true);
    struct Case {
        const char* name;
        const char* line;
        const char* svText;  // typed into the offsets window before the line (null: as it is)
        int csvRows, xyzRows;
        double trueHigh;
    } cases[] = {
        {"good depth", "$SDDPT,10.00,0.5", nullptr, 1, 1, 10.0 * 1450 / 1500 + 0.5},
        {"nan is no number", "$SDDPT,nan,0.5", nullptr, 0, 0, 0.0},
        {"inf is no number", "$SDDPT,inf,0.5", nullptr, 0, 0, 0.0},
        {"beyond double range", "$SDDPT,1e999,0.5", nullptr, 0, 0, 0.0},
        {"negative depth: recorded, no sounding", "$SDDPT,-1.5,0.5", nullptr, 1, 0, 0.0},
        {"no depth limit", "$SDDPT,0.0001,0.5", nullptr, 1, 0, 0.0},
        {"velocity half typed", "$SDDPT,10.00,0.5", "14", 1, 1, 10.0 * 1450 / 1500 + 0.5},
        {"velocity emptied", "$SDDPT,10.00,0.5", "", 1, 1, 10.0 * 1450 / 1500 + 0.5},
        {"velocity typed wrong", "$SDDPT,10.00,0.5", "1450x", 1, 1, 10.0 * 1450 / 1500 + 0.5},
        {"velocity mended", "$SDDPT,10.00,0.5", "1500", 1, 1, 10.5},
    };
    // Typed and not finished, a value changes nothing; the mended one is finished with Enter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.svText != nullptr) {
            if (std::string(c.name) == "velocity mended")
                TypeAndEnter(offsets_->SV, c.svText);
            else
                offsets_->SV->setText(c.svText);
        }
        const auto csv = depth.CsvRowsWritten(), xyz = depth.XyzRowsWritten();
        depth.OnSounderLine(c.line);
        EXPECT_EQ(depth.CsvRowsWritten() - csv, c.csvRows);
        EXPECT_EQ(depth.XyzRowsWritten() - xyz, c.xyzRows);
        EXPECT_NEAR(depth.TrueDepthHigh(), c.trueHigh, 1e-9);
    }
    depth.Stop();
}

// The velocity stored in the settings corrects the first line after Start, before the offsets
// window exists and before any position sentence arrived.
TEST_F(RealtimeDepthSurvey, StoredSoundVelocityCorrectsFromTheFirstLine) {
    StoreSettings("[ECHOSOUNDER_OFFSETS]\r\nOffset A=0.25\r\nSV=1470\r\nTide Height=0.1\r\n");
    Offsets = nullptr;
    RealtimeDepth depth;
    depth.FormatName = [] { return std::string("NMEA DPT"); };
    depth.Pattern = [] { return std::string("%*6s,%lf"); };
    depth.Start(true);
    depth.OnSounderLine("$SDDPT,20.00,0.5");
    EXPECT_NEAR(depth.TrueDepthHigh(), 20.0 * 1470 / 1500 + 0.25, 1e-9);
    depth.Stop();
    Offsets = offsets_;
}

// A process killed in the middle of a survey keeps every row it finished, in order, none
// doubled, and no row cut short.
TEST_F(RealtimeDepthSurvey, KilledProcessKeepsEveryFinishedRow) {
    const std::string csvPath = nvs::SurveyCsvPath;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No windows in the child: the unit alone, as fast as it can.
        fRealtime = nullptr;
        fWaterfal = nullptr;
        fJoystick = nullptr;
        FMsg = nullptr;
        fSVP = nullptr;
        Offsets = nullptr;
        Navset = nullptr;
        FGPS = nullptr;
        nvs::NavigationHooks::Clear();
        nvs::RealtimeHooks::Clear();
        RealtimeDepth depth;
        depth.Position = AFix;
        depth.FormatName = [] { return std::string("NMEA DPT"); };
        depth.Pattern = [] { return std::string("%*6s,%lf"); };
        depth.Start(true);
        for (long i = 1;; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "$SDDPT,%ld.%02ld,0.5", i / 100, i % 100);
            depth.OnSounderLine(line);
        }
    }
    const QString path = QString::fromStdString(csvPath);
    ASSERT_TRUE(WaitFor([&] { return nvs::test::ReadAll(path).count('\n') > 2000; }, 10000));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const QByteArray bytes = nvs::test::ReadAll(path);
    ASSERT_TRUE(bytes.endsWith("\r\n")) << "no row is cut short";
    QList<QByteArray> rows = bytes.split('\n');
    rows.pop_back();
    ASSERT_GT(rows.size(), 2000);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> c = rows[i].trimmed().split(',');
        ASSERT_EQ(c.size(), 18) << i;
        ASSERT_EQ(std::lround(c[9].toDouble() * 100), long(i)) << "row " << i << " lost or doubled";
    }
    const QList<QByteArray> xyz =
        nvs::test::ReadAll(QString::fromStdString(nvs::XyzFolder + nvs::StartDateText + " Simple XYZ.csv")).split('\n');
    // Header and the empty piece after the last line feed; the XYZ row follows its CSV row.
    const qsizetype csvRows = rows.size() - 1, xyzRows = xyz.size() - 2;
    EXPECT_LE(xyzRows, csvRows);
    EXPECT_GE(xyzRows, csvRows - 1);
}

// Sounder sentences that carry a checksum: a damaged one (a recorded 018.98 m arriving as
// 018.93 m) is a corrupt line, never a depth or a row; one that matches, or carries none, is a
// depth as before.
TEST_F(RealtimeDepthSurvey, DepthWithAFailingChecksumIsCorruptNeverASounding) {
    RealtimeDepth depth;
    depth.FormatName = [] { return std::string("NMEA DPT"); };
    depth.Pattern = [] { return std::string("%*6s,%lf"); };
    QStringList shown;
    depth.ShowSounderLine = [&](const QString& t) { shown << t; };
    depth.Start(true);
    const std::string good = nvs::test::WithChecksum("SDDPT,018.98,0.5");
    std::string damaged = good;
    damaged.replace(damaged.find("018.98"), 6, "018.93");
    struct Case {
        const char* name;
        std::string line;
        int rows;
        double trueHigh;
        bool corrupt;
    } cases[] = {
        {"checksum matches", good, 1, 18.98, false},
        {"digit damaged on the way", damaged, 0, 0.0, true},
        {"checksum not hexadecimal", "$SDDPT,12.5,0.5*G1", 0, 0.0, true},
        {"no checksum", "$SDDPT,12.5,0.5", 1, 12.5, false},
    };
    TypeAndEnter(offsets_->OffsetA, "0");
    TypeAndEnter(offsets_->SV, "1500");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = depth.CsvRowsWritten();
        depth.OnSounderLine("$SDDPT,7.0,0.5");  // a depth before, so the case must clear it
        depth.OnSounderLine(c.line);
        EXPECT_EQ(depth.CsvRowsWritten() - rows, 1 + c.rows);
        EXPECT_NEAR(depth.TrueDepthHigh(), c.trueHigh, 1e-9);
        EXPECT_EQ(shown.back().startsWith("[CORRUPT] "), c.corrupt) << shown.back().toStdString();
        EXPECT_EQ(realtime_->lDepthHi->text() == "--.--", c.corrupt);
    }
    depth.Stop();
    for (const QString& row : Lines(QString::fromStdString(nvs::SurveyCsvPath)))
        EXPECT_FALSE(row.contains(",18.93,")) << row.toStdString();
}

// Stop forgets the depths: after a new Start the first echogram tick neither shows nor draws
// the depth of the last survey.
TEST_F(RealtimeDepthSurvey, StopForgetsTheDepths) {
    RealtimeDepth depth;
    depth.FormatName = [] { return std::string("NMEA DPT"); };
    depth.Pattern = [] { return std::string("%*6s,%lf"); };
    depth.SounderPortOpen = [] { return true; };
    depth.Start(true);
    depth.OnSounderLine("$SDDPT,23.5,0.5");
    EXPECT_GT(depth.TrueDepthHigh(), 0.0);
    depth.Stop();
    EXPECT_EQ(depth.TrueDepthHigh(), 0.0);
    EXPECT_EQ(depth.TrueDepthLow(), 0.0);
    EXPECT_FALSE(depth.NewDepthReady());

    depth.Start(true);
    waterfal_->show();
    const auto before = waterfal_->Echogram.Depths();
    depth.OnEchogramTick();
    EXPECT_EQ(waterfal_->Echogram.Depths(), before) << "an old depth was drawn";
    EXPECT_FALSE(waterfal_->isVisible());
    EXPECT_EQ(realtime_->lDepthHi->text(), "--.--");
    depth.Stop();
}

// A tide or draft typed in the open offsets window is not in force until it is accepted: the
// rows keep the values in force when their depth arrived, and take the typed ones once the
// field is finished or the window is closed (the draft with an antenna height that agrees).
TEST_F(RealtimeDepthSurvey, OffsetsTypedInTheOpenWindowCountOnceAccepted) {
    StoreSettings("[ECHOSOUNDER_OFFSETS]\r\nOffset A=0.25\r\nOffset B=2.25\r\nOffset C=2\r\nSV=1500\r\n"
                  "Tide Height=0.10\r\n");
    offsets_->LoadFromSettings();
    offsets_->show();  // shows the stored values
    RealtimeDepth depth;
    depth.FormatName = [] { return std::string("NMEA DPT"); };
    depth.Pattern = [] { return std::string("%*6s,%lf"); };
    depth.Start(true);
    struct Step {
        const char* name;
        std::function<void()> act;
        double tide, draft;
    } steps[] = {
        {"stored values", [] {}, 0.10, 0.25},
        {"tide half typed", [&] { offsets_->TideHt->setText("0.3"); }, 0.10, 0.25},
        {"draft typed", [&] { offsets_->OffsetA->setText("0.5"); }, 0.10, 0.25},
        {"tide typed whole, not finished", [&] { offsets_->TideHt->setText("0.35"); }, 0.10, 0.25},
        {"antenna height typed", [&] { offsets_->OffsetC->setText("1.75"); }, 0.10, 0.25},
        {"window closed: accepted", [&] { offsets_->close(); }, 0.35, 0.5},
        {"tide finished, window open",
         [&] {
             offsets_->show();
             TypeAndEnter(offsets_->TideHt, "0.4");
         },
         0.40, 0.5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        depth.OnSounderLine("$SDDPT,10.0,0.5");
        const QStringList rows = Lines(QString::fromStdString(nvs::SurveyCsvPath));
        const QStringList f = rows.back().split(',');
        ASSERT_EQ(f.size(), 18);
        EXPECT_EQ(f[16].toStdString(), nvs::FixedText(step.tide, 2));   // Manual Tide
        EXPECT_EQ(f[13].toStdString(), nvs::FixedText(step.draft, 2));  // Transducer Draft
        EXPECT_EQ(f[7].toStdString(), nvs::FixedText(10.0 + step.draft, 2));
        EXPECT_EQ(f[5].toStdString(), nvs::FixedText(step.tide - (10.0 + step.draft), 2));
    }
    depth.Stop();
}

}  // namespace
