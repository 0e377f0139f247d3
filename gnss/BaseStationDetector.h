#pragma once
// Finds the reference station's position (RTCM 3 messages 1005/1006) in the received
// correction blocks and decides when it is worth a note: a new station ID, or a move of
// more than 0.00001 degree in latitude or longitude. Only frames with a matching CRC-24Q
// count, so a stray 0xD3 in other data never yields a false station.
//
// Each block is scanned on its own, as it arrives from the caster; a frame split across
// two blocks is not seen (the station messages repeat every few seconds).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nvs {

// The last noted station; kept for the program's run and shared with the RTCM report.
struct BaseStationMemory {
    int stationId = 0;
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    double height = 0;     // metres, ellipsoidal
};

struct BaseStationNote {
    int stationId = 0;
    double latitude = 0, longitude = 0, height = 0;
    double x = 0, y = 0, z = 0;
    std::string logText;    // "Base #2001: 41.01234567, 29.01234567, 35.27m"
    std::string eventText;  // "NTRIP Base Station #2001: 41.01234567, 29.01234567, 35.27m"
};

class BaseStationDetector {
public:
    // Scans one block; for every station worth noting (in stream order) the memory is
    // updated and a note returned. When eventsLogPath is not empty, each note is also
    // appended to that Events log as one entry through AppendEventLog (dropped when the
    // LOG folder is missing); the log is never rewritten.
    std::vector<BaseStationNote> ScanBlock(const uint8_t* data, size_t size,
                                           const std::string& eventsLogPath = std::string());

    BaseStationMemory& Memory() { return memory_; }
    const BaseStationMemory& Memory() const { return memory_; }

private:
    BaseStationMemory memory_;
};

// "41.01234567, 29.01234567, 35.27m"
std::string BaseStationPositionText(double latitude, double longitude, double height);

// True when a station at this place differs from the remembered one enough to be noted.
bool IsNewBaseStation(const BaseStationMemory& memory, int stationId, double latitude, double longitude);

}  // namespace nvs
