/*
 * Turns the stored settings into one RealtimeInputs for the realtime loop. FromSettings starts
 * from a default-built struct, passes its two port blocks through ReadPort, then reads the other
 * values section by section. Numbers such as widths, offsets and datum values stay text, so
 * parsing and range checks are left to whoever uses them; switches and colours are converted here.
 * Nothing is cached or written back.
 */
#include "navigation/RealtimeInputs.h"

#include "navigation/DepthSentenceParser.h"
#include "platform/IniFile.h"

namespace nvs {

namespace {

// Fills a fresh struct and leaves def alone, because FromSettings passes the same field that it
// then assigns the result to. Both ports use the same keys; only the section differs.
ReceiverPortSettings ReadPort(const IniFile& ini, const char* section, const ReceiverPortSettings& def) {
    ReceiverPortSettings p;
    auto read = [&](const char* key, const QString& d) {
        // Empty stands for missing, so a key stored with nothing after it also falls back: a blank
        // Baud Rate gives def.baudRate, not an empty text.
        const std::string v = ini.ReadString(section, key, "");
        return v.empty() ? d : QString::fromStdString(v);
    };
    p.port = read("Port No", def.port);
    p.baudRate = read("Baud Rate", def.baudRate);
    p.dataWidth = read("Data Width", def.dataWidth);
    p.stopBits = read("Stop Bits", def.stopBits);
    p.parity = read("Parity", def.parity);
    p.priority = read("Priority", def.priority);
    p.delay = read("Delay", def.delay);
    p.nmeaLog = read("NMEA LOG", def.nmeaLog);
    p.logTime = read("Log Time", def.logTime);
    p.enableDTR = read("Enable DTR", def.enableDTR);
    p.enableRTS = read("Enable RTS", def.enableRTS);
    return p;
}

}  // namespace

RealtimeInputs RealtimeInputs::FromSettings(const IniFile& ini) {
    RealtimeInputs in;
    in.positionPort = ReadPort(ini, "GPS1 COMUNICATION SETTINGS", in.positionPort);
    in.sounderPort = ReadPort(ini, "SENSOR COMUNICATION SETTINGS", in.sounderPort);
    in.sounderEnabled = ini.ReadBool("SENSOR COMUNICATION SETTINGS", "Sensor Enabled", true);
    // Has to be read before the pattern, because both the default pattern and the check of the
    // stored one depend on this format.
    in.sounderFormat = ini.ReadString("SENSOR COMUNICATION SETTINGS", "cSBESMessage", "Norvik SMT");
    // A missing or misfit pattern is the format's own, as the settings window shows it.
    in.sounderPattern = DepthSentenceParser::PatternInUse(
        in.sounderFormat, ini.ReadString("SENSOR COMUNICATION SETTINGS", "eSBESFormat",
                                         std::string(DepthSentenceParser::DefaultPattern(in.sounderFormat))));
    in.gyroEnabled = ini.ReadBool("GYRO", "Gyro Enabled", true);

    const char* g = "GEODETIC_PARAMETERS";
    GeodeticTexts& t = in.geodetic;
    t.semiMajorAxis = ini.ReadString(g, "SemiMajorAxis", "6378137.0");
    // Despite the key's name, the default is the flattening itself, about 1/298.257, and not its
    // inverse. The text goes into the flattening field without conversion.
    t.flattening = ini.ReadString(g, "InverseFlattening", "0.0033528106647474");
    t.scalePpm = ini.ReadString(g, "Scale_PPM", "0");
    t.rotationX = ini.ReadString(g, "X_Rotation", "0");
    t.rotationY = ini.ReadString(g, "Y_Rotation", "0");
    t.rotationZ = ini.ReadString(g, "Z_Rotation", "0");
    t.shiftX = ini.ReadString(g, "X_Shift", "0");
    t.shiftY = ini.ReadString(g, "Y_Shift", "0");
    t.shiftZ = ini.ReadString(g, "Z_Shift", "0");
    t.centralMeridian = ini.ReadString(g, "Central_Meridian", "27");
    t.referenceLatitude = ini.ReadString(g, "Reference_Latitude", "0");
    t.scaleFactor = ini.ReadString(g, "Scale_Factor", "1");
    t.falseEasting = ini.ReadString(g, "False_Easting", "500000");
    t.falseNorthing = ini.ReadString(g, "False_Northing", "0");
    t.useLambert = ini.ReadBool(g, "cbUseLCCProjection", false);
    t.lambertOneParallel = ini.ReadBool(g, "cLambert1", false);
    t.lccParallel1 = ini.ReadString(g, "eLCCSP1", "40");
    t.lccParallel2 = ini.ReadString(g, "eLCCSP2", "50");
    t.lccScale = ini.ReadString(g, "eLCCSF", "1");
    t.lccOriginLatitude = ini.ReadString(g, "eLCCCP", "45");
    t.lccCentralMeridian = ini.ReadString(g, "eLCCM", "0");
    t.lccFalseEasting = ini.ReadString(g, "eLCCFE", "0");
    t.lccFalseNorthing = ini.ReadString(g, "eLCCFN", "0");

    const char* f = "SENSOR_FORWARD";
    // From here to the navigation settings the literals repeat the header's initialisers and
    // override them, so a default changed in one place must be changed in the other.
    in.forwardEnabled = ini.ReadBool(f, "Enabled", false);
    in.forwardUseUdp = ini.ReadBool(f, "UseUDP", true);
    in.forwardUdpIp = ini.ReadString(f, "UDPIP", "127.0.0.1");
    in.forwardUdpPort = ini.ReadString(f, "UDPPort", "10110");
    in.forwardSerialPort = ini.ReadString(f, "SerialPort", "COM1");
    in.forwardSerialBaud = ini.ReadString(f, "SerialBaud", "4800");
    in.forwardSensorSelect = ini.ReadString(f, "SensorSelect", "ALL");

    in.udpInputEnabled = ini.ReadBool("GPS_UDP", "Enabled", false);
    in.udpInputPort = ini.ReadString("GPS_UDP", "Port", "5000");
    in.udpInputAutoConnect = ini.ReadBool("GPS_UDP", "AutoConnect", false);

    const char* n = "NAVIGATION_SETTINGS";
    in.vesselWidth = ini.ReadString(n, "VesselWidth", "3");
    in.trackWidth = ini.ReadString(n, "TrackWidth", "3");
    in.trackDistance = ini.ReadString(n, "TrackDistance", "20");
    in.depthAlert = ini.ReadString(n, "edDepthAlert", "1");
    // The cast wraps a negative stored number instead of rejecting it: -1 becomes 0xFFFFFFFF with
    // a 32-bit unsigned.
    in.vesselColor = static_cast<unsigned>(ini.ReadInteger(n, "VesselColor", 0));
    // The key ending in 1 is the fix colour and the one ending in 0 the float colour.
    in.trackColorFix = static_cast<unsigned>(ini.ReadInteger(n, "ColorTracklines1", 0));
    in.trackColorFloat = static_cast<unsigned>(ini.ReadInteger(n, "ColorTracklines0", 0));
    in.mapColor = static_cast<unsigned>(ini.ReadInteger(n, "BackgroundColor", 0xFFFFFF));
    in.trackLines = ini.ReadBool(n, "cLineOrDot", true);

    const char* o = "ECHOSOUNDER_OFFSETS";
    // The header leaves these four texts empty, so the defaults exist only here; a RealtimeInputs
    // built without FromSettings has no sound velocity at all.
    in.draft = ini.ReadString(o, "Offset A", "0");
    in.antennaHeight = ini.ReadString(o, "Offset C", "0");
    in.soundVelocity = ini.ReadString(o, "SV", "1500");
    in.tideHeight = ini.ReadString(o, "Tide Height", "0");

    const char* v = "VESSEL_SHAPE";
    in.circleCount = ini.ReadString(v, "Number of circles", "2");
    // The odd spellings in this section are part of the lookup. Correcting one here alone would
    // miss the stored value and quietly give the default.
    in.circleRadius = ini.ReadString(v, "Radious of first circle", "10");
    in.circleInterval = ini.ReadString(v, "Cirecle offset interval", "10");
    in.sideArrow = ini.ReadString(v, "Left right offset of arrow", "10");
    in.bowArrow = ini.ReadString(v, "Arrow length to bow", "100");
    return in;
}

}  // namespace nvs
