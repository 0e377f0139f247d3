#pragma once
// The RTCM report: decodes a snapshot of the last received correction bytes into a
// plain-text report on the reference station (position, antenna and receiver
// descriptors), the signals the stream carries, the distance and bearing from the boat
// to the station and a count of every message type. Only frames with a matching
// CRC-24Q are decoded and counted.
#include "gnss/BaseStationDetector.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace nvs {

struct RtcmReportInput {
    std::string bytes;  // snapshot of the received data (any byte values)
    double vesselLatitude = 0, vesselLongitude = 0, vesselAltitude = 0;  // reported to the caster
    bool manualPosition = false;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    int standardBiasMinutes = 0;  // UTC = local + bias, daylight saving not applied
};

struct RtcmReportResult {
    bool built = false;            // false: 5 bytes or fewer, no report
    std::vector<std::string> lines;
    std::map<int, int> messageCounts;  // message number -> frames, ascending
    int totalFrames = 0;
    bool positionDecoded = false;
    int stationId = 0;
    double latitude = 0, longitude = 0, height = 0;
    std::string noteText;  // "Base #..." when the station was noted (memory updated), else empty
};

// Builds the report; notes the station in memory when it differs from the remembered one
// (no Events log entry is written by the report).
RtcmReportResult BuildRtcmReport(const RtcmReportInput& input, BaseStationMemory& memory);

// "GMT+03:00" for bias -180, "GMT-05:00" for bias 300.
std::string ZoneText(int standardBiasMinutes);
// The local time zone's standard bias in minutes (UTC = local + bias).
int LocalStandardBiasMinutes();

// Writes the lines, each ended by CR LF, creating the folder and its parents when
// missing; an existing file is replaced. False with error set on failure.
bool SaveRtcmReport(const std::vector<std::string>& lines, const std::string& path, std::string* error);

// DataRoot + "YYYY-MM-DD/LOG/YYYY-MM-DD Norvik RTCM Parsing.log" for the local date of now.
std::string RtcmReportPath(const std::string& dataRoot,
                           std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace nvs
