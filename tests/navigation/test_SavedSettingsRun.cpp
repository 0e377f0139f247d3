// What was saved is what runs at the next start, with the windows that hold the settings never
// opened: the program started on a settings file in a temporary home, Realtime pressed, and the
// survey checked where the surveyor would see it (datagrams at a real UDP socket, positions
// that came by UDP in the survey rows), then every value Start reads compared with the stored
// one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/GpsUdpInput.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/RealtimeInputs.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::Fields;
using nvs::test::FreeUdpPort;

// A UDP socket on 127.0.0.1 that counts what reaches it.
struct UdpSink {
    int fd = -1;
    int port = 0;
    UdpSink() {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~UdpSink() {
        if (fd >= 0) ::close(fd);
    }
    std::vector<std::string> Read() {
        std::vector<std::string> out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) break;
            out.emplace_back(buf, static_cast<size_t>(n));
        }
        return out;
    }
};

std::string Gga(int second, double lat, double lon) {
    char time[16];
    std::snprintf(time, sizeof time, "1000%02d.00", second);
    return nvs::test::WithChecksum(std::string("GNGGA,") + time + "," + nvs::test::NmeaMinutes(lat, false, 8) + ",N," +
                                   nvs::test::NmeaMinutes(lon, true, 8) + ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001");
}

class SavedSettingsRun : public nvs::test::RealtimeSurveyFixture {
protected:
    SavedSettingsRun() : RealtimeSurveyFixture("saved") {}
};

// The surveyor saved forwarding to a listener and NMEA by UDP in the settings window, closed the
// program and started it again. Without opening that window, the offsets window's Realtime
// starts a survey that listens on the saved port and forwards every GGA to the saved address.
TEST_F(SavedSettingsRun, ForwardingAndUdpInputRunAfterARestartWithTheSettingsWindowNeverShown) {
    UdpSink listener;
    ASSERT_NE(listener.port, 0);
    const int input = FreeUdpPort();
    // The serial receiver's page stays filled in, as a boat with both inputs has it.
    nvs::test::PtyPort serial(7), sounder(8);
    ASSERT_TRUE(serial.ok() && sounder.ok());

    // The first run: the settings typed in the settings window and saved with its lock box.
    WriteSettings(NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(1, 9600) "cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n" NVS_GEODESY_TM27
                  "[NAVIGATION_SETTINGS]\nBackgroundColor=16777215\n");
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    FGPS->show();
    FGPS->rbForwardUDP->setChecked(true);
    FGPS->edUDPIP->setText("127.0.0.1");
    FGPS->edUDPPort->setText(QString::number(listener.port));
    FGPS->cbEnableSensorForward->setChecked(true);
    FGPS->cbEnableTCP->setChecked(true);
    FGPS->edTCPPort->setText(QString::number(input));
    FGPS->cbTCPAutoConnect->setChecked(true);
    FGPS->LockStateCheck1->click();
    ASSERT_TRUE(FGPS->LockStateCheck1->isChecked()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    FGPS->hide();
    CloseProgram();
    listener.Read();  // whatever the first run's forwarding sent is not counted
    ASSERT_FALSE(nvs::GpsUdpListening);

    // The next start, the settings window never shown.
    nvs::InitSharedDefaults();
    nvs::SettingsFile::Main().Reload();
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    ASSERT_FALSE(FGPS->isVisible());
    nvs::test::TypeOffsetsAndPressRealtime();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_TRUE(nvs::GpsUdpListening);
    EXPECT_FALSE(FNav->ZGPS1->Active()) << "positions come by UDP, not from the serial receiver";
    EXPECT_NE(EventsLog().indexOf("UDP forwarding started: 127.0.0.1:" + QByteArray::number(listener.port)), -1)
        << EventsLog().toStdString();

    const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(input));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct Sent {
        std::string gga;
        double lat, lon, depth;
    };
    std::vector<Sent> sent;
    for (int i = 0; i < 5; ++i) {
        const Sent s{Gga(i, 41.01 + i * 1e-5, 28.99 + i * 1e-5), 41.01 + i * 1e-5, 28.99 + i * 1e-5, 5.0 + i / 10.0};
        const long long fixes = FNav->Position.State().validFixes;
        ASSERT_EQ(::sendto(out, (s.gga + "\r\n").data(), s.gga.size() + 2, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(s.gga.size() + 2));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == fixes + 1; }));
        const long long lines = FNav->SounderLines;
        char body[64];
        std::snprintf(body, sizeof body, "SDDPT,%.2f,0.0", s.depth);
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum(body) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == lines + 1; }));
        sent.push_back(s);
    }
    ::close(out);

    // Every GGA that came in was forwarded, as it came.
    std::vector<std::string> forwarded;
    ASSERT_TRUE(nvs::test::WaitFor([&] {
        for (std::string& d : listener.Read()) forwarded.push_back(std::move(d));
        return forwarded.size() >= sent.size();
    }, 10000)) << forwarded.size() << " datagrams";
    ASSERT_EQ(forwarded.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(forwarded[i], sent[i].gga + "\r\n");

    // Each depth's row carries the position that came by UDP just before it.
    FNav->bRealtime->click();
    QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
    csv.pop_back();
    ASSERT_EQ(csv.size(), static_cast<qsizetype>(sent.size()) + 1) << "one row per depth, and the header";
    for (size_t i = 0; i < sent.size(); ++i) {
        std::string row = csv[static_cast<qsizetype>(i) + 1].toStdString();
        if (!row.empty() && row.back() == '\r') row.pop_back();
        const std::vector<std::string> f = Fields(row);
        ASSERT_EQ(f.size(), 18u) << row;
        EXPECT_NEAR(std::stod(f[1]), sent[i].lat, 1e-9) << row;
        EXPECT_NEAR(std::stod(f[2]), sent[i].lon, 1e-9) << row;
        EXPECT_EQ(f[14], "4") << row;
    }
}

// Every value Start reads from a window, stored with something other than its default: from a
// fresh start, no window opened by the user, Start reads exactly what was stored.
TEST_F(SavedSettingsRun, EveryStoredValueIsWhatStartReadsWithNoWindowOpened) {
    using In = nvs::RealtimeInputs;
    struct Row {
        const char* name;
        const char* section;
        const char* key;  // as the windows store it
        const char* stored;
        std::function<std::string(const In&)> read;
        std::string expected;
    };
    const auto yes = [](bool b) { return std::string(b ? "1" : "0"); };
    const Row rows[] = {
        {"sounder enabled", "SENSOR COMUNICATION SETTINGS", "Sensor Enabled     ", "0",
         [&](const In& i) { return yes(i.sounderEnabled); }, "0"},
        {"sounder format", "SENSOR COMUNICATION SETTINGS", "cSBESMessage", "NMEA DPT",
         [](const In& i) { return i.sounderFormat; }, "NMEA DPT"},
        {"sounder pattern", "SENSOR COMUNICATION SETTINGS", "eSBESFormat", "%*6s,%lf",
         [](const In& i) { return i.sounderPattern; }, "%*6s,%lf"},
        {"gyro", "GYRO", "Gyro Enabled     ", "0", [&](const In& i) { return yes(i.gyroEnabled); }, "0"},
        {"semi-major axis", "GEODETIC_PARAMETERS", "SemiMajorAxis", "6378388.0",
         [](const In& i) { return i.geodetic.semiMajorAxis; }, "6378388.0"},
        {"datum shift X", "GEODETIC_PARAMETERS", "X_Shift", "-87.0", [](const In& i) { return i.geodetic.shiftX; },
         "-87.0"},
        {"central meridian", "GEODETIC_PARAMETERS", "Central_Meridian", "33",
         [](const In& i) { return i.geodetic.centralMeridian; }, "33"},
        {"scale factor", "GEODETIC_PARAMETERS", "Scale_Factor", "0.9996",
         [](const In& i) { return i.geodetic.scaleFactor; }, "0.9996"},
        {"false easting", "GEODETIC_PARAMETERS", "False_Easting", "400000",
         [](const In& i) { return i.geodetic.falseEasting; }, "400000"},
        {"forwarding on", "SENSOR_FORWARD", "Enabled", "1", [&](const In& i) { return yes(i.forwardEnabled); }, "1"},
        {"forwarding by serial port", "SENSOR_FORWARD", "UseUDP", "0",
         [&](const In& i) { return yes(i.forwardUseUdp); }, "0"},
        {"forwarding address", "SENSOR_FORWARD", "UDPIP", "10.0.0.7", [](const In& i) { return i.forwardUdpIp; },
         "10.0.0.7"},
        {"forwarding port", "SENSOR_FORWARD", "UDPPort", "20110", [](const In& i) { return i.forwardUdpPort; },
         "20110"},
        {"forwarding serial port", "SENSOR_FORWARD", "SerialPort", "COM5",
         [](const In& i) { return i.forwardSerialPort; }, "COM5"},
        {"forwarding baud rate", "SENSOR_FORWARD", "SerialBaud", "38400",
         [](const In& i) { return i.forwardSerialBaud; }, "38400"},
        {"forwarded sensor", "SENSOR_FORWARD", "SensorSelect", "GPS",
         [](const In& i) { return i.forwardSensorSelect; }, "GPS"},
        {"UDP input", "GPS_UDP", "Enabled", "1", [&](const In& i) { return yes(i.udpInputEnabled); }, "1"},
        {"UDP input port", "GPS_UDP", "Port", "5123", [](const In& i) { return i.udpInputPort; }, "5123"},
        {"UDP input started by Start", "GPS_UDP", "AutoConnect", "1",
         [&](const In& i) { return yes(i.udpInputAutoConnect); }, "1"},
        {"vessel pen width", "NAVIGATION_SETTINGS", "VesselWidth", "5", [](const In& i) { return i.vesselWidth; }, "5"},
        {"track pen width", "NAVIGATION_SETTINGS", "TrackWidth", "4", [](const In& i) { return i.trackWidth; }, "4"},
        {"track spacing", "NAVIGATION_SETTINGS", "TrackDistance", "7.5", [](const In& i) { return i.trackDistance; },
         "7.5"},
        {"depth alert", "NAVIGATION_SETTINGS", "edDepthAlert", "2.5", [](const In& i) { return i.depthAlert; }, "2.5"},
        {"vessel colour", "NAVIGATION_SETTINGS", "VesselColor", "255",
         [](const In& i) { return std::to_string(i.vesselColor); }, "255"},
        {"track colour with a fixed solution", "NAVIGATION_SETTINGS", "ColorTracklines1", "65280",
         [](const In& i) { return std::to_string(i.trackColorFix); }, "65280"},
        {"track colour otherwise", "NAVIGATION_SETTINGS", "ColorTracklines0", "16711680",
         [](const In& i) { return std::to_string(i.trackColorFloat); }, "16711680"},
        {"map background", "NAVIGATION_SETTINGS", "BackgroundColor", "12632256",
         [](const In& i) { return std::to_string(i.mapColor); }, "12632256"},
        {"tracks as points", "NAVIGATION_SETTINGS", "cLineOrDot", "0", [&](const In& i) { return yes(i.trackLines); },
         "0"},
        {"draft", "ECHOSOUNDER_OFFSETS", "Offset A", "0.45", [](const In& i) { return i.draft; }, "0.45"},
        {"sound velocity", "ECHOSOUNDER_OFFSETS", "SV", "1480", [](const In& i) { return i.soundVelocity; }, "1480"},
        {"antenna height", "ECHOSOUNDER_OFFSETS", "Offset C", "2.1", [](const In& i) { return i.antennaHeight; }, "2.1"},
        {"tide", "ECHOSOUNDER_OFFSETS", "Tide Height", "0.3", [](const In& i) { return i.tideHeight; }, "0.3"},
        {"circles", "VESSEL_SHAPE", "Number of circles", "3", [](const In& i) { return i.circleCount; }, "3"},
        {"first circle", "VESSEL_SHAPE", "Radious of first circle", "12.5",
         [](const In& i) { return i.circleRadius; }, "12.5"},
        {"circle interval", "VESSEL_SHAPE", "Cirecle offset interval", "7.5",
         [](const In& i) { return i.circleInterval; }, "7.5"},
        {"side arrow", "VESSEL_SHAPE", "Left right offset of arrow", "15", [](const In& i) { return i.sideArrow; },
         "15"},
        {"bow arrow", "VESSEL_SHAPE", "Arrow length to bow", "120", [](const In& i) { return i.bowArrow; }, "120"},
    };
    // The file as the windows write it: sections in one piece.
    QByteArray settings;
    std::string section;
    for (const Row& r : rows) {
        if (r.section != section) {
            section = r.section;
            settings += "[" + QByteArray(r.section) + "]\n";
        }
        settings += QByteArray(r.key) + "=" + r.stored + "\n";
    }
    // Each stored value differs from what the windows show before they read the file.
    const In defaults;
    for (const Row& r : rows) EXPECT_NE(r.read(defaults), r.expected) << r.name << ": not a stored non-default value";

    WriteSettings(settings);
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    ASSERT_FALSE(FGPS->isVisible());
    const In& taken = FNav->ReadRealtimeInputs();
    for (const Row& r : rows) EXPECT_EQ(r.read(taken), r.expected) << r.name;
}

}  // namespace
