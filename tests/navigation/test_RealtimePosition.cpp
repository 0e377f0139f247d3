// The realtime loop end to end: the program started offscreen in a temporary home, the
// position receiver's COM7 a pseudo-terminal, Realtime pressed, a scripted run of sentences
// written, and everything the surveyor relies on read back: sensor-point logs, forwarded
// sentences on real UDP sockets, the grid position against PROJ, the boat and the tracks on
// the map, the silence and disconnection messages, the Events log and closed files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

#include "RealtimeSurveyFixture.h"
#include "app/WindowTable.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/DecimalText.h"
#include "foundation/GeodesyPeer.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include "navigation/TFNav.h"
#include "tools/TNavset.h"
#include "tools/TFMsg.h"
#include <QPlainTextEdit>
#include "platform/MessageSink.h"
#include "support/FileOpenInThisProcess.h"
#include "support/PtyPort.h"
#include "support/TypeInto.h"
#include "support/SettingsText.h"
#include "support/TestSupport.h"
#include "support/ProgramFixture.h"
#include "support/UdpSinks.h"

namespace {

using nvs::test::FileOpenInThisProcess;
using nvs::test::UdpSinks;

std::string Minutes(double v, bool longitude) { return nvs::test::NmeaMinutes(v, longitude); }

std::string Gga(int second, double lat, double lon, int quality) {
    char time[16];
    std::snprintf(time, sizeof time, "1000%02d.00", second);
    return nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + Minutes(lat, false) + ",N," + Minutes(lon, true) +
                                   ",E," + std::to_string(quality) + ",14,0.7,31.250,M,36.800,M,1.0,0001");
}

// The gyro's heading: sensor points are placed along it, so an epoch that is to give their
// sentences brings one before its GGA.
std::string Heading() { return nvs::test::WithChecksum("HEHDT,45.0,T") + "\r\n"; }

class RealtimeProgram : public nvs::test::ProgramFixture {
protected:
    RealtimeProgram() : ProgramFixture("rt") {}
    void TearDown() override {
        ProgramFixture::TearDown();
        nvs::VesselSensors.clear();
    }
    void Start(const QByteArray& settings) { LaunchAndShowSettingsOnce(settings); }
};

// The port page's other fields, as the settings window stores them.
QByteArray Settings(int udpBase, const char* extra = "") {
    // The extra sections come first: the first of two equal keys is the one read.
    return QByteArray(extra) + QByteArray("[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
                      "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\n"
                      "Baud Rate      =9600\n" NVS_SERIAL_PORT_LINES
                      "[GYRO]\nGyro Enabled     =1\n"
                      "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378388.0\nInverseFlattening=0.0033670033670034\n"
                      "Scale_PPM=1.2\nX_Rotation=0.5\nY_Rotation=-0.3\nZ_Rotation=0.8\nX_Shift=-87.0\nY_Shift=-98.0\n"
                      "Z_Shift=-121.0\nCentral_Meridian=27\nReference_Latitude=0\nScale_Factor=0.9996\n"
                      "False_Easting=500000\nFalse_Northing=0\n"
                      "[SENSOR_FORWARD]\nEnabled=1\nUseUDP=1\nUDPIP=127.0.0.1\nUDPPort=") +
           QByteArray::number(udpBase) +
           "\nSensorSelect=ALL\n"
           "[NAVIGATION_SETTINGS]\nTrackDistance=5\nTrackWidth=2\nVesselColor=255\nColorTracklines1=65280\n"
           "ColorTracklines0=16711680\n";
}

TEST_F(RealtimeProgram, ScriptedRunFromPressToClose) {
    UdpSinks<3> sinks;  // the receiver's own GGA and two sensor points
    ASSERT_NE(sinks.base, 0);
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start(Settings(sinks.base));
    nvs::VesselSensors.resize(2);
    nvs::VesselSensors[0].Name = "Transducer";
    nvs::VesselSensors[0].OffsetY = -3.0;
    nvs::VesselSensors[1].Name = "transom";
    nvs::VesselSensors[1].OffsetX = 1.5;

    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("\n").toStdString()
                                         << FNav->MessageLines.join("\n").toStdString();
    EXPECT_TRUE(FNav->ZGPS1->Active());
    EXPECT_TRUE(FNav->bRealtime->isChecked());
    EXPECT_EQ(FNav->bRealtime->text(), "Stop");
    FNav->MainTracklining = true;
    const std::string log0 = nvs::LogFolder + nvs::DateFolderName() + ".TRA.log";
    const std::string log1 = nvs::LogFolder + nvs::DateFolderName() + ".TRA-1.log";
    EXPECT_TRUE(FileOpenInThisProcess(log0));
    EXPECT_TRUE(FileOpenInThisProcess(log1));

    // The run: a boat going north-east at about 8 m per second, fix classes changing.
    struct Epoch {
        int quality;
        bool valid;
    };
    const Epoch epochs[] = {{1, true}, {1, true}, {2, true}, {5, true}, {5, true}, {4, true},
                            {4, true}, {0, false}, {4, true}, {4, true}, {4, true}};
    double lat = 41.0123456, lon = 28.9876543;
    std::vector<std::string> sentGga;
    int second = 0, valid = 0;
    for (const Epoch& e : epochs) {
        lat += 0.00005;
        lon += 0.00005;
        const std::string gga = Gga(second, lat, lon, e.quality);
        std::string burst = Heading() + gga + "\r\n" + nvs::test::WithChecksum("GNVTG,45.0,T,,M,15.5,N,28.7,K,A") + "\r\n";
        ASSERT_TRUE(pty.Write(burst));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().ggaTimeText.substr(6) == (second < 10 ? "0" : "") + std::to_string(second) && nvs::SpeedKnots == 15.5; }));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().heading == 45.0; }));
        if (e.valid) {
            sentGga.push_back(gga);
            ++valid;
        }
        EXPECT_EQ(FNav->Position.State().fixValid, e.valid);
        EXPECT_TRUE(FNav->tMap.isActive());
        FNav->tMapTimer();
        if (!e.valid) EXPECT_EQ(nvs::StatusLineText, "*** EMPTY GGA - NO POSITION ***");
        ++second;
    }
    EXPECT_EQ(nvs::StatusLineText.rfind("RTK Fix | Spd: 15.5 kn | SV: 14 | Ant: 68.05 m", 0), 0u) << nvs::StatusLineText;
    EXPECT_NE(nvs::StatusLineText.find(" | Trk: GPS"), std::string::npos);

    // What the program shows of the last fix, read while it is current: PROJ, run next, may
    // take longer than that on a busy machine.
    const QString shownPosition = FNav->StatusPanelText(0), shownGrid = FNav->StatusPanelText(1);
    const double easting = nvs::FixEasting, northing = nvs::FixNorthing;
    // The grid position of the last fix against PROJ.
    char in[96];
    std::snprintf(in, sizeof in, "%.10f %.10f 0 0\n", nvs::CanvasFixLongitude, nvs::CanvasFixLatitude);
    const auto peer = nvs::test::RunCct(
        QStringLiteral("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=WGS84 "
                       "+step +inv +proj=helmert +x=-87 +y=-98 +z=-121 +rx=0.5 +ry=-0.3 +rz=0.8 +s=1.2 "
                       "+convention=coordinate_frame +exact +step +inv +proj=cart +a=6378388 +rf=297 "
                       "+step +proj=tmerc +lat_0=0 +lon_0=27 +k=0.9996 +x_0=500000 +y_0=0 +a=6378388 +rf=297"),
        in, 6);
    ASSERT_TRUE(peer.ok) << peer.error.toStdString();
    EXPECT_NEAR(std::fabs(nvs::CanvasFixLatitude - lat), 0, 2e-8);
    EXPECT_NEAR(easting, peer.rows[0][0], 0.001);
    EXPECT_NEAR(northing, peer.rows[0][1], 0.001);
    EXPECT_EQ(shownGrid.toStdString(), "E" + nvs::FixedText(easting, 2) + ", N" + nvs::FixedText(northing, 2));
    EXPECT_TRUE(shownPosition.endsWith("\"E")) << shownPosition.toStdString();

    // The boat and its tracks on the map.
    TNorvikCanvas* map = FNav->fcad;
    EXPECT_GE(map->GetLayerShapeNumbers(FNav->MainVesselLayerId).size(), 5u + 2u);
    const auto count = [&](const char* layer) { return map->GetLayerShapeNumbers(map->FindLayer(layer)).size(); };
    EXPECT_GE(count("track_nofix"), 1u);
    EXPECT_GE(count("track_float"), 1u);
    EXPECT_GE(count("track_fix"), 2u);
    EXPECT_EQ(map->GetLayerColor(map->FindLayer("track_fix")), 65280u);
    EXPECT_NEAR(map->Speed, 15.5, 1e-9);

    // Silence: the idle report, the map timer stopped; the next sentence brings it back. Only
    // now is the idle interval made short: a fix is current for no longer than it, and the run
    // above must not see its fixes age however slowly a sanitized build handles them.
    FNav->ZGPS1->IdleInterval = 400;
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->MessageLines.contains("GPS is idle!"); }, 60000));
    EXPECT_FALSE(FNav->tMap.isActive());
    EXPECT_TRUE(nvs::FixInvalid);
    lat += 0.00005;
    const std::string last = Gga(second, lat, lon, 4);
    sentGga.push_back(last);
    ++valid;
    const long long fixesBefore = FNav->Position.State().validFixes;
    ASSERT_TRUE(pty.Write(Heading() + last + "\r\n"));
    // The heading before it already restarts the map timer: the fix is waited for too, or Stop
    // could come between the two and the fix never be handed on (nor forwarded).
    ASSERT_TRUE(nvs::test::WaitFor(
        [&] { return FNav->tMap.isActive() && FNav->Position.State().validFixes == fixesBefore + 1; }));

    // Stop: every file and socket closed, the disconnection heard of.
    QTest::mouseClick(FNav->bRealtime, Qt::LeftButton);
    EXPECT_FALSE(FNav->RealtimeRunning());
    EXPECT_FALSE(FNav->bRealtime->isChecked());
    EXPECT_EQ(FNav->bRealtime->text(), "Start");
    EXPECT_TRUE(nvs::SensorLogFiles.empty());
    EXPECT_EQ(nvs::SensorForwardSocket, -1);
    EXPECT_FALSE(FileOpenInThisProcess(log0));
    EXPECT_FALSE(FileOpenInThisProcess(log1));
    EXPECT_TRUE(FNav->MessageLines.contains("Disconnected from GPS on COM7"));

    // Forwarded: the receiver's own valid GGA as received, each sensor point's on its port.
    const std::vector<std::string> own = sinks.Read(0);
    ASSERT_EQ(own.size(), sentGga.size());
    for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(own[i], sentGga[i] + "\r\n");
    const std::vector<std::string> first = sinks.Read(1), second2 = sinks.Read(2);
    EXPECT_EQ(first.size(), static_cast<size_t>(valid));
    EXPECT_EQ(second2.size(), static_cast<size_t>(valid));
    for (const std::string& d : first) EXPECT_EQ(d.rfind("$TRGGA,", 0), 0u) << d;

    // Sensor-point logs: one line per valid fix, stamped, each point in its own file.
    for (const std::string& path : {log0, log1}) {
        const QList<QByteArray> lines = nvs::test::ReadAll(QString::fromStdString(path)).split('\n');
        ASSERT_EQ(lines.size(), valid + 1) << path;  // the last line end leaves an empty piece
        for (int i = 0; i < valid; ++i) {
            EXPECT_TRUE(lines[i].endsWith("\r")) << path;
            EXPECT_EQ(lines[i].mid(23, 2), " $") << lines[i].toStdString();
            EXPECT_TRUE(lines[i].contains("GGA,1000")) << lines[i].toStdString();
        }
        // The first point's sentences equal the forwarded ones.
        if (path == log0)
            for (int i = 0; i < valid; ++i) EXPECT_EQ(lines[i].mid(24).toStdString() + "\n", first[static_cast<size_t>(i)]);
    }

    const QByteArray events = EventsLog();
    for (const char* line : {"Realtime STARTED", "Realtime STOPPED", "Connected to GPS on COM7",
                             "Disconnected from GPS on COM7", "GPS is idle!", "UDP forwarding started: 127.0.0.1:"})
        EXPECT_TRUE(events.contains(line)) << line;
    EXPECT_LT(events.indexOf("Realtime STARTED"), events.indexOf("Realtime STOPPED"));
}

TEST_F(RealtimeProgram, UnpluggedReceiverGarbageAndImpossibleValues) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start(Settings(9, "[SENSOR_FORWARD]\nEnabled=0\n"));
    nvs::VesselSensors.resize(1);
    nvs::VesselSensors[0].Name = "Transducer";
    FNav->ZGPS1->IdleInterval = 300;
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    const std::string log = nvs::LogFolder + nvs::DateFolderName() + ".TRA.log";

    // Two good fixes, logged.
    ASSERT_TRUE(pty.Write(Heading() + Gga(1, 41.01, 28.99, 4) + "\r\n" + Heading() + Gga(2, 41.0101, 28.99, 4) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 2; }));
    // A flood of garbage: binary noise, endless lines, broken checksums, impossible values.
    std::string flood;
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) flood.push_back(static_cast<char>(rng() & 0xFF));
    flood += "\r\n$GPGGA," + std::string(10000, '9') + "\r\n";
    flood += "$GPGGA,100003.00,4100.000,N,02900.000,E,4,12,0.8,1.0,M,1.0,M,,*00\r\n";  // wrong checksum
    flood += Gga(4, 95.0, 28.99, 4) + "\r\n";                                          // latitude 95
    flood += nvs::test::WithChecksum("GPGGA,256100.00,4100.000,N,02900.000,E,4,12,0.8,1.0,M,1.0,M,,") + "\r\n";
    flood += nvs::test::WithChecksum("GPRMC,100005.00,A,4100.000,N,02900.000,E,-3,45.0,121226,,,A") + "\r\n";
    // Written by a thread of its own, as a receiver sends: the flood comes as fast as the
    // program takes it, so no pause of the writer (the GUI thread busy with the garbage, on a
    // slow build) can pass for a silent receiver.
    bool written = false;
    std::thread writer([&] { written = pty.Write(flood); });
    const bool handled =
        nvs::test::WaitFor([&] { return FNav->ZGPS1->ReceiveBuffer().empty() && nvs::GgaTimeText == "10:00:04"; });
    writer.join();
    ASSERT_TRUE(written);
    ASSERT_TRUE(handled);
    FNav->tMapTimer();
    EXPECT_FALSE(FNav->Position.State().fixValid);
    EXPECT_EQ(nvs::StatusLineText, "*** EMPTY GGA - NO POSITION ***");
    EXPECT_GE(nvs::SpeedKnots, 0.0);
    EXPECT_NEAR(nvs::CanvasFixLatitude, 41.0101, 1e-9);  // the last real fix, not 95 or 0

    // A good fix again, then unplugged: the port is lost at once (well within the idle
    // interval), reported with its reason once, and the fix ends with it; the window stays live.
    FNav->ZGPS1->IdleInterval = 60000;
    ASSERT_TRUE(pty.Write(Heading() + Gga(5, 41.0102, 28.99, 4) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().fixValid; }));
    pty.CloseMaster();
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->MessageLines.contains("Disconnected from GPS on COM7"); }, 60000));
    EXPECT_FALSE(FNav->MessageLines.contains("GPS is idle!"));
    int lost = 0;
    for (const auto& m : nvs::MessageSink::Recorded())
        if (m.text.startsWith("The position receiver was lost")) ++lost;
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(FNav->Position.State().fixValid);
    EXPECT_FALSE(FNav->ZGPS1->Active());
    EXPECT_FALSE(FNav->bRealtime->isChecked());
    FNav->tMapTimer();
    EXPECT_EQ(nvs::StatusLineText, "*** EMPTY GGA - NO POSITION ***");
    EXPECT_TRUE(FNav->isVisible());

    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());
    // Every sentence logged before the fault is still there.
    const QList<QByteArray> lines = nvs::test::ReadAll(QString::fromStdString(log)).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("$TRGGA,100001.00,"));
    EXPECT_TRUE(lines[1].contains("$TRGGA,100002.00,"));
    EXPECT_TRUE(lines[2].contains("$TRGGA,100005.00,"));
}

TEST_F(RealtimeProgram, AFailedStartSaysWhyAndLeavesNothingOpen) {
    // A regular file linked as COM12: it exists and opens, but is no serial device.
    const QString fake = root_ + "/not-a-port";
    nvs::test::WriteAll(fake, "x");
    QDir().mkpath(root_ + "/config/Norvik/NVS/ports");
    QFile::link(fake, root_ + "/config/Norvik/NVS/ports/COM12");
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start(Settings(9, "[SENSOR_FORWARD]\nEnabled=0\n"));
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* reason;
    };
    const Case cases[] = {
        {"receiver port missing", [] { FGPS->Port->setCurrentText("COM200"); }, "field \"Port No\": COM200 is not connected to this computer"},
        {"sounder port missing",
         [] {
             FGPS->SensorEnabled->setChecked(true);
             FGPS->SPort->setCurrentText("COM201");
         },
         "field \"Port No\": COM201 is not connected to this computer"},
    };
    const auto reset = [] {
        FGPS->Port->setCurrentText("COM7");
        FGPS->BaudRate->setCurrentText("115200");
        FGPS->cbEnableSensorForward->setChecked(false);
        FGPS->edUDPIP->setText("127.0.0.1");
        FGPS->SensorEnabled->setChecked(false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.set();
        nvs::VesselSensors.assign(1, nvs::VesselSensor{"Transducer"});
        nvs::MessageSink::ClearRecorded();
        FNav->bRealtime->click();
        EXPECT_FALSE(FNav->RealtimeRunning());
        ASSERT_GE(nvs::MessageSink::Recorded().size(), 1);
        bool named = false;
        for (const auto& m : nvs::MessageSink::Recorded()) named = named || m.text.contains(c.reason);
        EXPECT_TRUE(named) << nvs::MessageSink::RecordedTexts().join(" | ").toStdString();
        EXPECT_FALSE(FNav->ZGPS1->Active());
        EXPECT_FALSE(FNav->ZSENSOR->Active());
        EXPECT_TRUE(nvs::SensorLogFiles.empty());
        EXPECT_EQ(nvs::SensorForwardSocket, -1);
        EXPECT_EQ(nvs::SensorForwardPort, -1);
        EXPECT_EQ(FNav->bRealtime->text(), "Start");
        EXPECT_FALSE(EventsLog().contains("Realtime STARTED"));
        EXPECT_FALSE(EventsLog().contains("Connected to GPS on COM200"));
    }
    // And a good start after the failures.
    reset();
    FNav->bRealtime->click();
    EXPECT_TRUE(FNav->RealtimeRunning());
    FNav->bRealtime->click();
    // A baud rate typed half ("96OO") is refused as it is finished, naming the list, long
    // before Start; Start then runs at the rate in force, never at a fallback.
    nvs::MessageSink::ClearRecorded();
    nvs::test::TypeAndEnter(FGPS->BaudRate->lineEdit(), QStringLiteral("96OO"));
    ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].startsWith("GPS Baud Rate: '96OO' is not a number"))
        << nvs::MessageSink::RecordedTexts()[0].toStdString();
    EXPECT_EQ(FGPS->BaudRate->currentText(), "115200");
    FNav->bRealtime->click();
    EXPECT_TRUE(FNav->RealtimeRunning());
    EXPECT_EQ(FNav->ZGPS1->BaudRate, 115200);
    FNav->bRealtime->click();
}

// Forwarding is a side output: one that cannot open (a serial port that is a file name or no
// terminal, a host that does not resolve) never stops the survey. Start goes on, says what
// failed and that the survey runs without it, and nothing is left open for it.
TEST_F(RealtimeProgram, AForwardingThatCannotOpenIsReportedAndTheSurveyStarts) {
    const QString fake = root_ + "/not-a-port";
    nvs::test::WriteAll(fake, "x");
    QDir().mkpath(root_ + "/config/Norvik/NVS/ports");
    QFile::link(fake, root_ + "/config/Norvik/NVS/ports/COM12");
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start(Settings(9, "[SENSOR_FORWARD]\nEnabled=0\n"));
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* reason;
    };
    const Case cases[] = {
        {"forwarding to a file name",
         [] {
             FGPS->rbForwardSerial->setChecked(true);
             FGPS->cbSerialPort->setCurrentText("/tmp/anything");
         },
         "Serial forwarding not started: Forwarding port"},
        {"forwarding to a port that is no terminal",
         [] {
             FGPS->rbForwardSerial->setChecked(true);
             FGPS->cbSerialPort->setCurrentText("COM12");
         },
         "Serial forwarding not started:"},
        {"forwarding to no address",
         [] {
             FGPS->rbForwardUDP->setChecked(true);
             FGPS->edUDPIP->setText("no.such.host.invalid");
         },
         "UDP forwarding not started: Forwarding address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FGPS->Port->setCurrentText("COM7");
        FGPS->BaudRate->setCurrentText("115200");
        FGPS->SensorEnabled->setChecked(false);
        FGPS->cbEnableSensorForward->setChecked(true);
        FGPS->edUDPIP->setText("127.0.0.1");
        c.set();
        nvs::MessageSink::ClearRecorded();
        FNav->bRealtime->click();
        ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join(" | ").toStdString();
        EXPECT_TRUE(FNav->ZGPS1->Active());
        const QStringList said = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
        EXPECT_TRUE(said[0].startsWith(c.reason)) << said[0].toStdString();
        EXPECT_TRUE(said[0].endsWith("Realtime runs without it.")) << said[0].toStdString();
        EXPECT_TRUE(FMsg->Msg->toPlainText().contains(said[0]));
        EXPECT_TRUE(EventsLog().contains(said[0].toUtf8()));
        EXPECT_EQ(nvs::SensorForwardSocket, -1);
        EXPECT_EQ(nvs::SensorForwardPort, -1);
        EXPECT_EQ(FNav->bRealtime->text(), "Stop");
        // Sentences still come in; the failed side output sends nothing and says nothing more.
        const long long fixes = FNav->Position.State().validFixes;
        ASSERT_TRUE(pty.Write(nvs::test::WithChecksum("GPGGA,100001.00,4100.0000,N,02900.0000,E,4,12,0.8,10.0,M,30.0,M,,") +
                              "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == fixes + 1; }));
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
        FNav->bRealtime->click();
        EXPECT_FALSE(FNav->RealtimeRunning());
    }
}

TEST_F(RealtimeProgram, NmeaByUdpTakesTheSameRoadAsSerialLines) {
    // A free port for the listener.
    const int port = nvs::test::FreeUdpPort();
    Start(Settings(9, ("[SENSOR_FORWARD]\nEnabled=0\n[GPS_UDP]\nEnabled=1\nAutoConnect=1\nPort=" + std::to_string(port) + "\n").c_str()));
    nvs::VesselSensors.assign(1, nvs::VesselSensor{"Transducer"});
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    EXPECT_FALSE(FNav->ZGPS1->Active());
    EXPECT_TRUE(nvs::GpsUdpListening);
    EXPECT_TRUE(FNav->tMap.isActive());

    const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto send = [&](const std::string& d) {
        ::sendto(out, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    // Two sentences in one datagram with CR LF ends and the start of a third, which the next
    // datagram completes (with LF-only ends); a datagram of binary noise between them is
    // dropped whole without costing the waiting start.
    const std::string a = Gga(1, 41.01, 28.99, 4), b = Gga(2, 41.0101, 28.99, 5), c = Gga(3, 41.0102, 28.99, 4);
    send(Heading() + a + "\r\n" + b + "\r\n" + c.substr(0, 20));
    send(std::string("\x01\x02\xff$GPGGA\x00", 9));
    send(c.substr(20) + "\n" + nvs::test::WithChecksum("GPVTG,10.0,T,,M,3.5,N,6.5,K,A") + "\n");
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 3; }));
    EXPECT_NEAR(nvs::SpeedKnots, 3.5, 1e-12);
    FNav->tMapTimer();
    EXPECT_NE(nvs::FixEasting, 0.0);
    EXPECT_EQ(nvs::StatusLineText.rfind("RTK Fix", 0), 0u);
    ::close(out);

    FNav->bRealtime->click();
    EXPECT_FALSE(nvs::GpsUdpListening);
    EXPECT_EQ(nvs::GpsUdpSocket, -1);
    const QList<QByteArray> lines =
        nvs::test::ReadAll(QString::fromStdString(nvs::LogFolder + nvs::DateFolderName() + ".TRA.log")).split('\n');
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(RealtimeProgram, HalfTypedNumbersAreReportedOnceAndTheLastGoodValueKept) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start(Settings(9, "[SENSOR_FORWARD]\nEnabled=0\n[NAVIGATION_SETTINGS]\nTrackDistance=5\n"));
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    ASSERT_TRUE(pty.Write(Gga(1, 41.01, 28.99, 4) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 1; }));
    FNav->tMapTimer();
    // Half-typed fields of the navigation settings: that window keeps their last good values,
    // so the map goes on with them.
    Navset->VesselWidth->setText("-");
    Navset->TrackDistance->setText("5.");
    nvs::MessageSink::ClearRecorded();
    for (int i = 0; i < 20; ++i) FNav->tMapTimer();
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_EQ(FNav->fcad->GetLayerPenWidth(FNav->MainVesselLayerId), Navset->VesselWidthValue());
    // A half-typed central meridian while running: the survey's projection holds, so the
    // next fix is projected as every fix before it and nothing is reported.
    const double first = nvs::FixEasting;
    FGPS->edCM->setText("2x");
    ASSERT_TRUE(pty.Write(Gga(2, 41.01, 28.98, 4) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 2; }));
    for (int i = 0; i < 5; ++i) FNav->tMapTimer();
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_NEAR(nvs::FixEasting, first - 0.01 * 84000, 50);  // a hundredth of a degree west, on meridian 27
    // Started again with the field still being typed: the value in force is the survey's
    // projection (a text not finished reaches nothing), and nothing is said.
    FNav->bRealtime->click();
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    ASSERT_TRUE(pty.Write(Gga(3, 41.02, 28.99, 4) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 3; }));
    for (int i = 0; i < 5; ++i) FNav->tMapTimer();
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_NEAR(nvs::FixEasting, first, 50);  // the first fix's longitude a hundredth of a degree north, on 27
    // Finished, the bad text is refused once, named, and the meridian in force shown again.
    const auto finish = [](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    finish(FGPS->edCM, QStringLiteral("2x"));
    ASSERT_EQ(nvs::MessageSink::Recorded().size(), 1) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_TRUE(nvs::MessageSink::Recorded()[0].text.startsWith("TM Central Meridian: '2x' is not a number"))
        << nvs::MessageSink::Recorded()[0].text.toStdString();
    EXPECT_EQ(FGPS->edCM->text(), "27");
    const double before = nvs::FixEasting;
    // Corrected, the new meridian counts from the next Start.
    finish(FGPS->edCM, QStringLiteral("29"));
    FNav->tMapTimer();
    EXPECT_EQ(nvs::FixEasting, before);
    FNav->bRealtime->click();
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    ASSERT_TRUE(pty.Write(Gga(4, 41.02, 28.99, 4) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 4; }));
    FNav->tMapTimer();
    EXPECT_NEAR(nvs::FixEasting, 500000 + (28.99 - 29) * 84000, 200);
    FNav->bRealtime->click();
}

TEST_F(RealtimeProgram, ALoadedProjectRenumberingLayersDoesNotMisdirectTheBoat) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    // A saved project holding a boat symbol, its layers in another order.
    {
        TNorvikCanvas other;
        other.AddLayer("survey lines");
        const int v = other.AddLayer("~~Norvik Vessel");
        other.AddLine(0, 0, 10, 10, v);
        other.AddLine(5, 5, 6, 6, other.AddLayer("track_fix"));
        ASSERT_TRUE(other.SaveDrawing((root_ + "/job.nvpx").toStdString(), false));
    }
    Start(Settings(9, ("[SENSOR_FORWARD]\nEnabled=0\n[FILE]\nLast File Saved=" + (root_ + "/job.nvpx").toStdString() + "\n").c_str()));
    TNorvikCanvas* map = FNav->fcad;
    ASSERT_EQ(nvs::CurrentProjectFile, (root_ + "/job.nvpx").toStdString());
    ASSERT_EQ(map->LayerById(FNav->MainVesselLayerId)->Name, "~~Norvik Vessel");
    EXPECT_TRUE(map->GetLayerShapeNumbers(FNav->MainVesselLayerId).empty());  // the saved boat is gone
    EXPECT_EQ(map->GetLayerShapeNumbers(map->FindLayer("track_fix")).size(), 1u);
    FNav->bRealtime->click();
    ASSERT_TRUE(pty.Write(Heading() + Gga(1, 41.01, 28.99, 4) + "\r\n"));
    ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == 1; }));
    FNav->tMapTimer();
    EXPECT_GE(map->GetLayerShapeNumbers(FNav->MainVesselLayerId).size(), 5u);
    // The project loaded again mid-survey: every layer id changes.
    ASSERT_TRUE(map->LoadDrawing((root_ + "/job.nvpx").toStdString(), false));
    const int lines = map->FindLayer("survey lines");
    FNav->tMapTimer();
    EXPECT_TRUE(map->GetLayerShapeNumbers(lines).empty());
    EXPECT_EQ(map->LayerById(FNav->MainVesselLayerId)->Name, "~~Norvik Vessel");
    EXPECT_GE(map->GetLayerShapeNumbers(FNav->MainVesselLayerId).size(), 5u);
    FNav->bRealtime->click();
}

// Closing the program keeps the map: it is saved under the automatic name in the day's
// project folder, recorded as the last file and logged, and the next start opens it again
// (without a boat symbol or grid shapes from the saved map).
TEST_F(RealtimeProgram, CloseSavesTheProjectAndTheNextStartReopensIt) {
    Start(Settings(9, "[SENSOR_FORWARD]\nEnabled=0\n"));
    TNorvikCanvas* map = FNav->fcad;
    const int lines = map->AddLayer("survey lines");
    map->AddLine(500000.25, 4500000.5, 500100.75, 4500050.125, lines);
    map->AddLine(0, 0, 1, 1, FNav->MainVesselLayerId);
    const std::string expected = TFNav::AutomaticProjectName();
    FNav->close();
    nvs::DestroyWindows(table_);
    ASSERT_EQ(FNav, nullptr);

    const std::string saved = nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", "");
    // The name carries the minute of saving; a save that crossed a minute gives the next one.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.substr(0, nvs::ProjectFolder.size()), nvs::ProjectFolder);
    EXPECT_TRUE(saved == expected || saved.size() == expected.size()) << saved;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(saved)));
    EXPECT_TRUE(EventsLog().contains(QByteArray("Auto-saved: ") + QByteArray::fromStdString(saved)));

    nvs::SettingsFile::Main().Reload();
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    EXPECT_EQ(nvs::CurrentProjectFile, saved);
    TNorvikCanvas* again = FNav->fcad;
    const int reopened = again->FindLayer("survey lines");
    ASSERT_GE(reopened, 0);
    EXPECT_EQ(again->GetLayerShapeNumbers(reopened).size(), 1u);
    EXPECT_TRUE(again->GetLayerShapeNumbers(FNav->MainVesselLayerId).empty());
}

// Sensor points deleted and added mid-survey: each point's sentences go to its own log,
// never to the log of the point that used to stand at its place in the list.
TEST_F(RealtimeProgram, SensorLogsFollowTheirPointWhenPointsComeAndGo) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start(Settings(9, "[SENSOR_FORWARD]\nEnabled=0\n"));
    nvs::VesselSensors.resize(2);
    nvs::VesselSensors[0].Name = "Transducer";
    nvs::VesselSensors[1].Name = "Bow";
    nvs::VesselSensors[1].OffsetY = 12;
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    const std::string day = nvs::LogFolder + nvs::DateFolderName();
    auto send = [&](int second) {
        const long long before = FNav->Position.State().validFixes;
        ASSERT_TRUE(pty.Write(Heading() + Gga(second, 41.0 + second * 1e-5, 28.99, 4) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == before + 1; }));
    };
    send(1);
    nvs::VesselSensors.erase(nvs::VesselSensors.begin());  // the transducer point deleted
    send(2);
    nvs::VesselSensors.insert(nvs::VesselSensors.begin(), nvs::VesselSensor{"Stern", 0, -8});  // a point added
    send(3);
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());

    struct Expected {
        const char* file;
        const char* talker;
        std::vector<int> seconds;
    } logs[] = {{".TRA.log", "$TRGGA", {1}}, {".BOW.log", "$BOGGA", {1, 2, 3}}, {".STE.log", "$STGGA", {3}}};
    for (const Expected& e : logs) {
        SCOPED_TRACE(e.file);
        QList<QByteArray> lines = nvs::test::ReadAll(QString::fromStdString(day + e.file)).split('\n');
        ASSERT_FALSE(lines.isEmpty());
        lines.pop_back();
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(e.seconds.size()));
        for (size_t i = 0; i < e.seconds.size(); ++i) {
            const QByteArray sentence = lines[static_cast<qsizetype>(i)].mid(24);
            EXPECT_TRUE(sentence.startsWith(QByteArray(e.talker) + ",10000" + QByteArray::number(e.seconds[i]) + ".00,"))
                << sentence.toStdString();
        }
    }
}

// A hand-edited Count past the limit with two points stored: the program reads those two,
// says so, and Start opens one sensor log each.
TEST_F(RealtimeProgram, ACountPastTheLimitReadsOnlyThePointsStored) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start(Settings(9, "[SENSOR_FORWARD]\nEnabled=0\n[VESSEL_SENSORS]\nCount=1000\n"
                      "[SENSOR_0]\nName=Transducer\n[SENSOR_1]\nName=Bow\nOffsetY=12\n"));
    ASSERT_EQ(nvs::VesselSensors.size(), 2u);
    EXPECT_EQ(nvs::VesselSensors[1].Name, "Bow");
    const QStringList said = nvs::MessageSink::RecordedTexts().filter("sensor points");
    EXPECT_EQ(said, QStringList{"The settings file lists 1000 sensor points; at most 100 are kept. 2 sensor points were "
                                "read: those stored in a section of their own."});
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    EXPECT_EQ(nvs::SensorLogFiles.size(), 2u);
    const QStringList logs = QDir(QString::fromStdString(nvs::LogFolder))
                                 .entryList({QString::fromStdString(nvs::DateFolderName()) + ".*.log"}, QDir::Files);
    EXPECT_EQ(logs.size(), 2) << logs.join(" ").toStdString();
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
}

}  // namespace
