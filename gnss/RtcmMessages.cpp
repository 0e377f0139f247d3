/*
 * Decodes RTCM 3 payloads, which start at the message number, after the three header bytes. Two
 * bit readers, unsigned and two's complement, do the extraction, and the station position decoder
 * is built on them. The radius check and the name look-up stand apart and work on plain values.
 * Nothing here keeps state between calls.
 */
#include "gnss/RtcmMessages.h"

#include <cmath>

namespace nvs {

// Bits count from the top of byte 0, so bit 12 is in byte 1 (12 >> 3) at shift 3 (7 - 4). Nothing
// checks the payload's end: the caller must make sure that start + width bits exist. A width above
// 64 would push the leading bits out.
uint64_t RtcmBits(const uint8_t* payload, int start, int width) {
    uint64_t value = 0;
    for (int i = start; i < start + width; ++i)
        value = (value << 1) | ((payload[i >> 3] >> (7 - (i & 7))) & 1u);
    return value;
}

int64_t RtcmSignedBits(const uint8_t* payload, int start, int width) {
    uint64_t raw = RtcmBits(payload, start, width);
    // A set top bit means a negative value, so 2^width is subtracted: the four bits 1111 give 15 -
    // 16 = -1. A width of 64 skips this, since shifting by 64 is undefined, and the cast alone is
    // enough. The width must be at least 1.
    if (width < 64 && (raw >> (width - 1)) & 1u) return static_cast<int64_t>(raw) - (int64_t{1} << width);
    return static_cast<int64_t>(raw);
}

std::optional<BaseStationPosition> DecodeStationPosition(const uint8_t* payload, int payloadLength) {
    // The last coordinate ends at bit 114 + 38 = 152, exactly 19 bytes, so this one check covers
    // every read up to the antenna height.
    if (payloadLength < 19) return std::nullopt;
    int number = static_cast<int>(RtcmBits(payload, 0, 12));
    if (number != 1005 && number != 1006) return std::nullopt;
    BaseStationPosition p;
    p.messageNumber = number;
    p.stationId = static_cast<int>(RtcmBits(payload, 12, 12));
    p.itrfYear = static_cast<int>(RtcmBits(payload, 24, 6));
    p.gps = RtcmBits(payload, 30, 1);
    p.glonass = RtcmBits(payload, 31, 1);
    p.galileo = RtcmBits(payload, 32, 1);
    p.computedStation = RtcmBits(payload, 33, 1);
    // Coordinates are signed counts of 0.0001 m. Each takes 38 bits, but the starts lie 40 apart
    // because two bits between them belong to other fields and are skipped.
    p.x = RtcmSignedBits(payload, 34, 38) * 0.0001;
    p.y = RtcmSignedBits(payload, 74, 38) * 0.0001;
    p.z = RtcmSignedBits(payload, 114, 38) * 0.0001;
    // The height ends at bit 168, which needs 21 bytes. A shorter 1006 still yields its position,
    // with hasAntennaHeight left unset.
    if (number == 1006 && payloadLength >= 21) {
        p.hasAntennaHeight = true;
        p.antennaHeight = RtcmBits(payload, 152, 16) * 0.0001;
    }
    return p;
}

// Takes metres from the Earth's centre and accepts 6000 to 7000 km, limits excluded. An all-zero
// position fails, and so does NaN, because its comparisons are false.
bool IsPlausibleStationRadius(double x, double y, double z) {
    double r = std::sqrt(x * x + y * y + z * z);
    return r > 6000000.0 && r < 7000000.0;
}

// Returns string literals, never null, so the caller has nothing to free.
const char* RtcmMessageName(int number) {
    switch (number) {
    case 1001: return "GPS L1 Observations";
    case 1002: return "GPS L1 Extended Observations";
    case 1003: return "GPS L1/L2 Observations";
    case 1004: return "GPS L1/L2 Extended Observations";
    case 1005: return "Station ARP (Antenna Reference Point)";
    case 1006: return "Station ARP with Height";
    case 1007: return "Antenna Descriptor";
    case 1008: return "Antenna Descriptor & Serial";
    case 1009: return "GLONASS L1 Observations";
    case 1010: return "GLONASS L1 Extended Observations";
    case 1011: return "GLONASS L1/L2 Observations";
    case 1012: return "GLONASS L1/L2 Extended Observations";
    case 1013: return "System Parameters";
    case 1019: return "GPS Ephemeris";
    case 1020: return "GLONASS Ephemeris";
    case 1029: return "Text String (Unicode)";
    case 1030: return "GPS Network RTK Residual";
    case 1031: return "GLONASS Network RTK Residual";
    case 1032: return "Physical Reference Station Position";
    case 1033: return "Receiver & Antenna Descriptors";
    case 1230: return "GLONASS Code-Phase Biases";
    case 4072:
    case 4073: return "u-blox Proprietary";
    default: break;
    }
    // Multiple-signal messages: base number B of a system, B+1..B+7 are MSM1..MSM7.
    static const char* const kMsm[7][7] = {
        {"GPS MSM1", "GPS MSM2", "GPS MSM3", "GPS MSM4", "GPS MSM5", "GPS MSM6", "GPS MSM7 (Full GPS)"},
        {"GLONASS MSM1", "GLONASS MSM2", "GLONASS MSM3", "GLONASS MSM4", "GLONASS MSM5", "GLONASS MSM6",
         "GLONASS MSM7 (Full GLONASS)"},
        {"Galileo MSM1", "Galileo MSM2", "Galileo MSM3", "Galileo MSM4", "Galileo MSM5", "Galileo MSM6",
         "Galileo MSM7 (Full Galileo)"},
        {"SBAS MSM1", "SBAS MSM2", "SBAS MSM3", "SBAS MSM4", "SBAS MSM5", "SBAS MSM6", "SBAS MSM7"},
        {"QZSS MSM1", "QZSS MSM2", "QZSS MSM3", "QZSS MSM4", "QZSS MSM5", "QZSS MSM6", "QZSS MSM7"},
        {"BeiDou MSM1", "BeiDou MSM2", "BeiDou MSM3", "BeiDou MSM4", "BeiDou MSM5", "BeiDou MSM6",
         "BeiDou MSM7 (Full BeiDou)"},
        {"NavIC MSM1", "NavIC MSM2", "NavIC MSM3", "NavIC MSM4", "NavIC MSM5", "NavIC MSM6", "NavIC MSM7"},
    };
    // 1127 gives 57, so row 5 and MSM 7: BeiDou MSM7. The upper limit 1137 keeps the row within 0
    // to 6. Numbers between the groups, such as 1080 with remainder 0, fall through to "Unknown".
    if (number >= 1071 && number <= 1137) {
        int system = (number - 1070) / 10;
        int msm = (number - 1070) % 10;
        if (msm >= 1 && msm <= 7) return kMsm[system][msm - 1];
    }
    return "Unknown";
}

}  // namespace nvs
