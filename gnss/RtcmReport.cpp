/*
 * Turns one snapshot of correction bytes into report text in two steps: the scan folds what each
 * frame carries into a single Collected, then the sections are printed from that state in a fixed
 * order. Because printing waits for the scan, a later frame's value replaces an earlier one, and
 * several sections drop out when nothing fed them. BuildRtcmReport also compares the decoded
 * station with the caller's BaseStationMemory and updates it, so repeated reports note an
 * unchanged station once. The remaining functions format clock and zone, build the dated path and
 * write the lines to disk.
 */
#include "gnss/RtcmReport.h"

#include <cerrno>
#include <cstring>

#include "gnss/EcefToGeodetic.h"
#include "gnss/FixedText.h"
#include "gnss/RtcmFrameScanner.h"
#include "gnss/RtcmMessages.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace nvs {

namespace {

// Running state of one scan, shared by all its frames. Zero and empty defaults mean "not
// received", and printing relies on that: station ID, ITRF year, setup ID and antenna height
// appear only above 0, texts only when not empty. The Indicator flags come from the station
// message, the plain system and band flags from the observation message numbers seen.
struct Collected {
    int stationId = 0;
    int itrfYear = 0;
    bool gpsIndicator = false, glonassIndicator = false, galileoIndicator = false;
    bool haveStationFrame = false;
    bool computedStation = false;
    double x = 0, y = 0, z = 0;
    double antennaHeight = 0;
    bool positionDecoded = false;
    double latitude = 0, longitude = 0, height = 0;
    std::string antennaType, antennaSerial, receiverType, receiverFirmware, receiverSerial;
    int setupId = 0;
    bool gps = false, gpsL1 = false, gpsL2 = false, gpsL5 = false;
    bool glonass = false, glonassG1 = false, glonassG2 = false;
    bool galileo = false, galileoE1 = false, galileoE5 = false;
    bool beidou = false, beidouB1 = false, beidouB2 = false;
    bool qzss = false, sbas = false, navic = false;
};

// A counted text at payload position pos: count byte c, then c characters. Taken when
// 1 <= c <= 31 and the characters lie in the payload; returns the next field's position.
int ReadCountedText(const uint8_t* payload, int length, int pos, std::string& out) {
    // The caller must ensure pos < length, as the count byte is read unchecked. A count of 0,
    // above 31 or running past the payload leaves out unchanged and steps over the count byte
    // alone. With pos 3 and count 5 the text is bytes 4 to 8 and 9 is returned, which needs a
    // length of at least 9.
    int count = payload[pos];
    if (count >= 1 && count <= 31 && pos + 1 + count <= length) {
        out.assign(reinterpret_cast<const char*>(payload + pos + 1), static_cast<size_t>(count));
        return pos + 1 + count;
    }
    return pos + 1;
}

void DecodeDescriptor(const RtcmFrame& frame, Collected& c) {
    const uint8_t* p = frame.Payload();
    int length = frame.payloadLength;
    int m = frame.messageNumber;
    // The station ID ends at bit 23, so three bytes must be present before it is read.
    if (length < 3) return;
    c.stationId = static_cast<int>(RtcmBits(p, 12, 12));
    if (m == 1007 || m == 1008) {
        if (length < 4) return;
        int n = p[3];
        if (n >= 1 && n <= 31 && length >= n + 4) {
            c.antennaType.assign(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(n));
            // With n = 20 the type fills bytes 4 to 23, byte 24 is stepped over, the serial's
            // count is byte 25 and its text starts at 26. The test against length keeps the read
            // of the count inside the payload.
            if (m == 1008 && 5 + n < length) {
                int serialCount = p[5 + n];
                if (serialCount >= 1 && serialCount <= 31 && 6 + n + serialCount <= length)
                    c.antennaSerial.assign(reinterpret_cast<const char*>(p + 6 + n), static_cast<size_t>(serialCount));
            }
        }
        return;
    }
    // 1033: antenna type, setup ID, antenna serial, receiver type, firmware, serial.
    int pos = 3;
    if (pos >= length) return;
    pos = ReadCountedText(p, length, pos, c.antennaType);
    if (pos >= length) return;
    c.setupId = p[pos++];
    std::string* texts[] = {&c.antennaSerial, &c.receiverType, &c.receiverFirmware, &c.receiverSerial};
    // Each text starts where the previous one ended, so the array order must match the order in
    // the payload. A payload that ends early keeps the texts read so far.
    for (std::string* text : texts) {
        if (pos >= length) return;
        pos = ReadCountedText(p, length, pos, *text);
    }
}

// Goes by the message number alone; the payload is not consulted. Flags are set and never cleared,
// so the result is the union over the scan: 1002 gives L1, 1004 gives L1 and L2, and 1074 gives
// L1, L2 and L5 whatever signals it actually holds.
void SetSignalFlags(int m, Collected& c) {
    if (m >= 1001 && m <= 1004) {
        c.gps = c.gpsL1 = true;
        if (m >= 1003) c.gpsL2 = true;
    } else if (m >= 1071 && m <= 1077) {
        c.gps = c.gpsL1 = c.gpsL2 = c.gpsL5 = true;
    } else if (m >= 1009 && m <= 1012) {
        c.glonass = c.glonassG1 = true;
        if (m >= 1011) c.glonassG2 = true;
    } else if (m >= 1081 && m <= 1087) {
        c.glonass = c.glonassG1 = c.glonassG2 = true;
    } else if (m >= 1091 && m <= 1097) {
        c.galileo = c.galileoE1 = c.galileoE5 = true;
    } else if (m >= 1121 && m <= 1127) {
        c.beidou = c.beidouB1 = c.beidouB2 = true;
    } else if (m >= 1101 && m <= 1107) {
        c.sbas = true;
    } else if (m >= 1111 && m <= 1117) {
        c.qzss = true;
    } else if (m >= 1131 && m <= 1137) {
        c.navic = true;
    }
}

// The rule is as long as the title. Passing first leaves out the blank separator, for a caller
// that has just added one itself.
void Heading(std::vector<std::string>& lines, const std::string& title, bool first = false) {
    if (!first) lines.emplace_back();
    lines.push_back(title);
    lines.push_back(std::string(title.size(), '-'));
}

std::string LocalTimeText(std::chrono::system_clock::time_point now) {
    time_t t = std::chrono::system_clock::to_time_t(now);
    tm local{};
    // localtime_r fills the local struct, so calls on several threads do not share the static
    // result that localtime returns.
    localtime_r(&t, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string LocalDateText(std::chrono::system_clock::time_point now) {
    time_t t = std::chrono::system_clock::to_time_t(now);
    tm local{};
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

}  // namespace

// bias is what must be added to local time to reach UTC, so its sign is the reverse of the printed
// offset: -330 gives 5 hours and 30 minutes, "GMT+05:30". In the second format the minus sign
// takes one of the three places of %03d, so 300 prints as "-05".
std::string ZoneText(int bias) {
    int hours = -bias / 60;
    int minutes = std::abs(bias) % 60;
    char buffer[32];
    if (bias <= 0)
        std::snprintf(buffer, sizeof buffer, "GMT+%02d:%02d", hours, minutes);
    else
        std::snprintf(buffer, sizeof buffer, "GMT%03d:%02d", hours, minutes);
    return buffer;
}

int LocalStandardBiasMinutes() {
    // tzset loads the zone rules into the global timezone, which must happen before it is read.
    // Three hours east of UTC gives -10800 seconds, hence -180.
    tzset();
    return static_cast<int>(timezone / 60);  // seconds west of UTC, standard time
}

RtcmReportResult BuildRtcmReport(const RtcmReportInput& input, BaseStationMemory& memory) {
    RtcmReportResult result;
    const size_t n = input.bytes.size();
    // An RTCM 3 frame has three header and three CRC bytes, so 5 bytes cannot hold even an empty
    // one. The result keeps built false and memory is not touched.
    if (n <= 5) return result;
    result.built = true;
    std::vector<std::string>& lines = result.lines;
    lines.push_back("Norvik Vesta Sounder - RTCM Message Parser v1.0");
    lines.push_back(LocalTimeText(input.now) + " " + ZoneText(input.standardBiasMinutes));
    lines.push_back("Buffer size: " + std::to_string(n) + " bytes");
    lines.push_back(std::string(48, '='));
    lines.emplace_back();

    Collected c;
    const auto* data = reinterpret_cast<const uint8_t*>(input.bytes.data());
    RtcmFrameScanner::ScanBlock(data, n, [&](const RtcmFrame& frame) {
        int m = frame.messageNumber;
        if ((m == 1005 || m == 1006) && frame.payloadLength >= 19) {
            auto s = DecodeStationPosition(frame.Payload(), frame.payloadLength);
            if (s) {
                c.stationId = s->stationId;
                c.itrfYear = s->itrfYear;
                c.gpsIndicator = s->gps;
                c.glonassIndicator = s->glonass;
                c.galileoIndicator = s->galileo;
                c.haveStationFrame = true;
                c.computedStation = s->computedStation;
                c.x = s->x;
                c.y = s->y;
                c.z = s->z;
                // A 1005 carries no height, so it must not wipe the one an earlier 1006 gave.
                if (s->hasAntennaHeight) c.antennaHeight = s->antennaHeight;
                // A warning is added during the scan and therefore stands above the first heading.
                // Unless some frame passes this test, positionDecoded stays false, which leaves
                // out the coordinates, vessel and distance sections and keeps memory as it was.
                if (!IsPlausibleStationRadius(s->x, s->y, s->z)) {
                    lines.push_back("  WARNING: ECEF magnitude invalid - parsing may be incorrect!");
                } else {
                    GeodeticPosition g = EcefToGeodetic(s->x, s->y, s->z);
                    c.positionDecoded = true;
                    c.latitude = g.latitude;
                    c.longitude = g.longitude;
                    c.height = g.height;
                }
            }
        } else if (m == 1007 || m == 1008 || m == 1033) {
            DecodeDescriptor(frame, c);
        }
        // Runs for every frame, also for types not decoded above, so totalFrames equals the sum of
        // messageCounts.
        SetSignalFlags(m, c);
        ++result.messageCounts[m];
        ++result.totalFrames;
    });

    Heading(lines, "ANTENNA REFERENCE POINT (ARP)", true);
    if (c.stationId > 0) lines.push_back("Station ID: " + std::to_string(c.stationId));
    // The field counts years from 2000: 14 prints as 2014, and 0 prints nothing.
    if (c.itrfYear > 0) lines.push_back("ITRF Realization: " + std::to_string(2000 + c.itrfYear));
    {
        std::string systems;
        if (c.gpsIndicator) systems += "GPS ";
        if (c.glonassIndicator) systems += "GLONASS ";
        if (c.galileoIndicator) systems += "Galileo ";
        if (!systems.empty()) {
            // Each name was added with a trailing blank; the last one is removed here.
            systems.pop_back();
            lines.push_back("Station Systems: " + systems);
        }
    }
    // computedStation is false by default, so without haveStationFrame a stream with no 1005 or
    // 1006 would be reported as a physical station.
    if (c.haveStationFrame && !c.computedStation) lines.push_back("Reference Station: Physical (not virtual)");
    if (c.positionDecoded) {
        lines.emplace_back();
        lines.push_back("ECEF Coordinates:");
        lines.push_back("  X: " + FixedText(c.x, 4) + " m");
        lines.push_back("  Y: " + FixedText(c.y, 4) + " m");
        lines.push_back("  Z: " + FixedText(c.z, 4) + " m");
        lines.emplace_back();
        lines.push_back("Geographic Coordinates (WGS84):");
        lines.push_back("  Latitude:  " + FixedText(c.latitude, 8) + " deg");
        lines.push_back("  Longitude: " + FixedText(c.longitude, 8) + " deg");
        lines.push_back("  Altitude:  " + FixedText(c.height, 3) + " m");
    }
    if (c.antennaHeight > 0) {
        lines.emplace_back();
        lines.push_back("Antenna Height (ARP to marker): " + FixedText(c.antennaHeight, 4) + " m");
    }
    if (!c.antennaType.empty() || !c.antennaSerial.empty()) {
        Heading(lines, "ANTENNA DESCRIPTOR");
        if (!c.antennaType.empty()) lines.push_back("Antenna Type: " + c.antennaType);
        if (!c.antennaSerial.empty()) lines.push_back("Antenna Serial: " + c.antennaSerial);
        if (c.setupId > 0) lines.push_back("Setup ID: " + std::to_string(c.setupId));
    }
    if (!c.receiverType.empty() || !c.receiverFirmware.empty() || !c.receiverSerial.empty()) {
        Heading(lines, "RECEIVER & ANTENNA DESCRIPTORS");
        if (!c.receiverType.empty()) lines.push_back("Receiver Type: " + c.receiverType);
        if (!c.receiverFirmware.empty()) lines.push_back("Receiver Firmware: " + c.receiverFirmware);
        if (!c.receiverSerial.empty()) lines.push_back("Receiver Serial: " + c.receiverSerial);
    }
    if (c.gps || c.glonass || c.galileo || c.beidou || c.qzss || c.sbas || c.navic) {
        Heading(lines, "SIGNALS AVAILABLE");
        // Joins the names whose flag is set, with a blank only between them: L1 and L5 without L2
        // gives "L1 L5".
        auto join = [](std::initializer_list<std::pair<bool, const char*>> items) {
            std::string s;
            for (auto& [set, name] : items)
                if (set) s += std::string(s.empty() ? "" : " ") + name;
            return s;
        };
        if (c.gps) lines.push_back("GPS: " + join({{c.gpsL1, "L1"}, {c.gpsL2, "L2"}, {c.gpsL5, "L5"}}));
        if (c.glonass) lines.push_back("GLONASS: " + join({{c.glonassG1, "G1"}, {c.glonassG2, "G2"}}));
        if (c.galileo) lines.push_back("Galileo: " + join({{c.galileoE1, "E1"}, {c.galileoE5, "E5"}}));
        if (c.beidou) lines.push_back("BeiDou: " + join({{c.beidouB1, "B1"}, {c.beidouB2, "B2"}}));
        if (c.qzss) lines.push_back("QZSS");
        if (c.sbas) lines.push_back("SBAS");
        if (c.navic) lines.push_back("NavIC/IRNSS");
    }
    if (c.positionDecoded) {
        Heading(lines, "VESSEL POSITION (sent to VRS)");
        lines.push_back("  Latitude:  " + FixedText(input.vesselLatitude, 8) + " deg");
        lines.push_back("  Longitude: " + FixedText(input.vesselLongitude, 8) + " deg");
        lines.push_back("  Altitude:  " + FixedText(input.vesselAltitude, 1) + " m");
        lines.push_back(std::string("  Manual Position: ") + (input.manualPosition ? "Yes" : "No"));
        lines.push_back("  GGA Lat: " + DegreesMinutesText(input.vesselLatitude, 2) +
                        (input.vesselLatitude < 0 ? " S" : " N"));
        lines.push_back("  GGA Lon: " + DegreesMinutesText(input.vesselLongitude, 3) +
                        (input.vesselLongitude < 0 ? " W" : " E"));
        // Exactly 0, 0 stands for no vessel position. A vessel with only one coordinate at 0 is
        // still measured.
        if (input.vesselLatitude == 0 && input.vesselLongitude == 0) {
            lines.emplace_back();
            lines.push_back("(Vessel position not available - cannot calculate distance)");
        } else {
            constexpr double pi = 3.141592653589793;
            constexpr double r = 6371000.0;
            double phi1 = input.vesselLatitude * pi / 180, lambda1 = input.vesselLongitude * pi / 180;
            double phi2 = c.latitude * pi / 180, lambda2 = c.longitude * pi / 180;
            double sdphi = std::sin((phi2 - phi1) / 2), sdlambda = std::sin((lambda2 - lambda1) / 2);
            // Haversine distance on a sphere of 6371 km, heights ignored; it keeps its precision
            // at short range, where an arccosine formula loses digits. One degree of latitude
            // gives a = 0.0000762 and d = 111195 m, printed as 111.19 km.
            double a = sdphi * sdphi + std::cos(phi1) * std::cos(phi2) * sdlambda * sdlambda;
            double d = 2 * r * std::atan2(std::sqrt(a), std::sqrt(1 - a));
            Heading(lines, "DISTANCE TO BASE STATION");
            lines.emplace_back();
            if (d >= 1000)
                lines.push_back("Distance to Base: " + FixedText(d / 1000, 2) + " km");
            else
                lines.push_back("Distance to Base: " + FixedText(d, 1) + " m");
            // Initial great-circle bearing from vessel to station: the east component comes first
            // and the north component second, so the angle runs clockwise from north.
            double bearing = std::atan2(std::sin(lambda2 - lambda1) * std::cos(phi2),
                                        std::cos(phi1) * std::sin(phi2) -
                                            std::sin(phi1) * std::cos(phi2) * std::cos(lambda2 - lambda1)) *
                             180 / pi;
            // atan2 yields -180 to 180 degrees. Due west, -90 becomes 270, while 45 becomes 405
            // and returns to 45.
            bearing = std::fmod(bearing + 360.0, 360.0);
            lines.push_back("Bearing to Base: " + FixedText(bearing, 1) + " deg");
            // The larger limit is tested first so that only one of the two remarks appears;
            // exactly 35000 m gets the note.
            if (d > 35000) {
                lines.emplace_back();
                lines.push_back("WARNING: Distance > 35 km - RTK accuracy may be degraded!");
            } else if (d > 20000) {
                lines.emplace_back();
                lines.push_back("NOTE: Distance > 20 km - Consider using closer base station");
            }
        }
    }
    Heading(lines, "RTCM MESSAGES RECEIVED");
    for (auto& [number, count] : result.messageCounts)
        lines.push_back("  " + std::to_string(number) + " - " + RtcmMessageName(number) + " (x" +
                        std::to_string(count) + ")");
    lines.emplace_back();
    lines.push_back(std::string(48, '='));
    lines.push_back("Total: " + std::to_string(result.totalFrames) + " RTCM messages parsed");

    result.positionDecoded = c.positionDecoded;
    result.stationId = c.stationId;
    result.latitude = c.latitude;
    result.longitude = c.longitude;
    result.height = c.height;
    if (c.positionDecoded) {
        // Compares with the position last noted, not the last one seen, so small shifts add up:
        // two steps of 0.000006 degrees make 0.000012 and are noted. The limit is about 1.1 m of
        // latitude. A remembered 0, 0 means nothing noted yet. Height is stored but not compared,
        // so a change of height alone goes unnoted.
        bool same = c.stationId == memory.stationId && !(memory.latitude == 0 && memory.longitude == 0) &&
                    std::fabs(c.latitude - memory.latitude) <= 0.00001 &&
                    std::fabs(c.longitude - memory.longitude) <= 0.00001;
        if (!same) {
            result.noteText = "Base #" + std::to_string(c.stationId) + ": " +
                              BaseStationPositionText(c.latitude, c.longitude, c.height);
            memory.stationId = c.stationId;
            memory.latitude = c.latitude;
            memory.longitude = c.longitude;
            memory.height = c.height;
        }
    }
    return result;
}

bool SaveRtcmReport(const std::vector<std::string>& lines, const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // A failure here does not end the call: the open below decides, and ec is kept because it
    // explains a failed open better than errno.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Cleared so that reason() cannot report an error left by an earlier call.
    errno = 0;
    // Binary mode keeps the CR LF pairs exactly as written on any platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The reason alone: the caller names the file.
    const auto reason = [&] {
        if (ec) return ec.message();
        return std::string(errno != 0 ? std::strerror(errno) : "the file could not be written");
    };
    if (!out) {
        if (error) *error = reason();
        return false;
    }
    for (const std::string& line : lines) out << line << "\r\n";
    // Closing flushes the buffer, so a write error such as a full disk may only show now; the
    // stream must be tested after it.
    out.close();
    if (!out) {
        if (error) *error = reason();
        return false;
    }
    return true;
}

std::string RtcmReportPath(const std::string& dataRoot, std::chrono::system_clock::time_point now) {
    std::string root = dataRoot;
    if (!root.empty() && root.back() != '/') root += '/';
    // One date serves both folder and file name, so reports of the same local day share a path and
    // a later save replaces the earlier. An empty root gives a relative path.
    std::string date = LocalDateText(now);
    return root + date + "/LOG/" + date + " Norvik RTCM Parsing.log";
}

}  // namespace nvs
