#pragma once
// Everything the main window's realtime loop reads from the other windows' controls: port
// texts of the receiver and the sounder, sounder format, datum and projection texts,
// forwarding and UDP input, the navigation display settings, the offsets and the vessel
// symbol sizes.
//
// One struct, filled by one function, so the loop reads its inputs in one place. Until the
// settings, navigation settings, offsets and vessel shape windows expose their live
// controls, the values come from the sections those windows store in the settings file
// (FromSettings); once they do, TFNav::ReadRealtimeInputs is the one place to re-point.
// Plain C++ (IniFile only), no Qt widgets.
#include <string>

#include "gnss/ReceiverPortSettings.h"
#include "navigation/GridProjector.h"

namespace nvs {

class IniFile;

struct RealtimeInputs {
    ReceiverPortSettings positionPort;
    ReceiverPortSettings sounderPort;
    bool sounderEnabled = true;
    bool gyroEnabled = true;
    std::string sounderFormat = "Norvik SMT";
    std::string sounderPattern = "%*8s,%lf,%lf";

    GeodeticTexts geodetic;

    bool forwardEnabled = false;
    bool forwardUseUdp = true;
    std::string forwardUdpIp = "127.0.0.1";
    std::string forwardUdpPort = "10110";
    std::string forwardSerialPort = "COM1";
    std::string forwardSerialBaud = "4800";
    std::string forwardSensorSelect = "ALL";  // "ALL", "GPS" or a sensor point's short name

    bool udpInputEnabled = false;
    std::string udpInputPort = "5000";
    bool udpInputAutoConnect = false;

    // Navigation settings.
    std::string vesselWidth = "3", trackWidth = "3", trackDistance = "20", depthAlert = "1";
    unsigned vesselColor = 0, trackColorFix = 0, trackColorFloat = 0, mapColor = 0xFFFFFF;
    bool trackLines = true;  // cLineOrDot: lines, else points

    // Offsets and tide.
    std::string draft, soundVelocity, antennaHeight, tideHeight;

    // Vessel symbol (vessel shape window).
    std::string circleCount = "2", circleRadius = "10", circleInterval = "10", sideArrow = "10", bowArrow = "100";

    static RealtimeInputs FromSettings(const IniFile& ini);
};

}  // namespace nvs
