#pragma once
// Decoding of the RTCM 3 station messages and the message-name table.
//
// 1005 (19 payload bytes) / 1006 (21 bytes), bit positions from the first payload bit:
//   0-11 message number      12-23 reference station ID     24-29 ITRF realisation year
//   30 GPS   31 GLONASS   32 Galileo   33 reference-station indicator (1 computed/virtual)
//   34-71 ECEF X (38-bit two's complement, 0.0001 m)   72 oscillator   73 reserved
//   74-111 ECEF Y   112-113 quarter cycle   114-151 ECEF Z   152-167 antenna height (1006)
#include <cstdint>
#include <optional>

namespace nvs {

struct BaseStationPosition {
    int messageNumber = 0;  // 1005 or 1006
    int stationId = 0;
    int itrfYear = 0;
    bool gps = false;
    bool glonass = false;
    bool galileo = false;
    bool computedStation = false;  // reference-station indicator 1
    double x = 0, y = 0, z = 0;    // metres
    bool hasAntennaHeight = false;
    double antennaHeight = 0;      // metres above the marker (1006 only)
};

// Unsigned field of width bits (at most 64) starting at bit position start.
uint64_t RtcmBits(const uint8_t* payload, int start, int width);
// Two's complement field.
int64_t RtcmSignedBits(const uint8_t* payload, int start, int width);

// Decodes a 1005/1006 payload; empty for another message number or a payload shorter
// than 19 bytes. The antenna height is read for 1006 with at least 21 payload bytes.
std::optional<BaseStationPosition> DecodeStationPosition(const uint8_t* payload, int payloadLength);

// True when the distance from the earth's centre lies strictly between 6000 and 7000 km:
// positions outside it cannot be a reference station on the ground.
bool IsPlausibleStationRadius(double x, double y, double z);

// Name of a message number ("Unknown" for numbers not in the table).
const char* RtcmMessageName(int number);

}  // namespace nvs
