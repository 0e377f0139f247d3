#pragma once
// What the program-level survey tests share: settings-file sections for receivers and a sounder
// on pseudo-terminals and for a Transverse Mercator grid, a survey row split into its fields,
// a free local UDP port, and the program started for a survey with the offsets a surveyor types
// before pressing Realtime.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "tools/TOffsets.h"

// The line settings every serial port section carries. Macros, so that they join the string
// literals a test's settings text is made of.
#define NVS_SERIAL_LINE_FIELDS                                                                       \
    "Data Width     =8\nStop Bits      =1\nParity         =None\nPriority       =Normal\n"          \
    "Delay          =5\nNMEA LOG       =False\nLog Time       =False\nEnable DTR     =True\n" \
    "Enable RTS     =True\n"

// The position receiver on COM7 at 115200 baud.
#define NVS_GPS_ON_COM7 \
    "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" NVS_SERIAL_LINE_FIELDS

// The sounder on COM8, switched on (1) or off (0), at the given baud rate.
#define NVS_SOUNDER_ON_COM8(enabled, baud)                                                             \
    "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =" #enabled "\nPort No         =COM8\nBaud Rate      =" #baud \
    "\n" NVS_SERIAL_LINE_FIELDS

// WGS84 without a datum shift, on a Transverse Mercator grid with central meridian 27.
#define NVS_GEODESY_TM27                                                                            \
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474\nScale_PPM=0\n" \
    "X_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\nCentral_Meridian=27\n"   \
    "Reference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\nFalse_Northing=0\n"

// The position receiver on COM7 and an NMEA DPT sounder on COM8 at 9600 baud, the grid above,
// the given depth alert (0: none) and the echogram's defaults.
#define NVS_DPT_SURVEY_SETTINGS(depthAlert)                                                   \
    NVS_GPS_ON_COM7 NVS_SOUNDER_ON_COM8(1, 9600) "cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n" \
    NVS_GEODESY_TM27 "[NAVIGATION_SETTINGS]\nedDepthAlert=" #depthAlert "\nBackgroundColor=16777215\n" \
    "[ECHOGRAM]\nDataWidth=500\nInterval=0\n"

namespace nvs::test {

// A survey row (or any comma-separated line) split into its fields, empty ones kept.
inline std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        const size_t c = row.find(',', start);
        f.push_back(row.substr(start, c - start));
        if (c == std::string::npos) break;
        start = c + 1;
    }
    return f;
}

// A UDP port on 127.0.0.1 that nothing listens on now.
inline int FreeUdpPort() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    ::close(probe);
    return port;
}

// The surveyor fills in the offsets window (draft 0.5 m, poles 2.5 and 2.0 m, 1500 m/s, no
// tide, the survey named) and presses its Realtime button, which stores them and starts.
inline void TypeOffsetsAndPressRealtime() {
    Offsets->OffsetA->setText("0.5");
    Offsets->OffsetB->setText("2.5");
    Offsets->OffsetC->setText("2.0");
    Offsets->SV->setText("1500");
    Offsets->TideHt->setText("0");
    Offsets->Location->setText("Harbour");
    Offsets->SurveyBoat->setText("Launch 2");
    Offsets->Surveyor->setText("A. Surveyor");
    Offsets->BitBtn1->click();
}

// The whole program on a settings file, started for a survey the way the surveyor starts one:
// the offsets typed and Realtime pressed in the offsets window.
class RealtimeSurveyFixture : public ProgramFixture {
protected:
    using ProgramFixture::ProgramFixture;

    void LaunchAndStartSurvey(const char* settings) {
        WriteSettings(settings);
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        TypeOffsetsAndPressRealtime();  // stores the offsets and presses Start
        ASSERT_TRUE(FNav->RealtimeRunning()) << MessageSink::RecordedTexts().join("|").toStdString();
    }
};

}  // namespace nvs::test
