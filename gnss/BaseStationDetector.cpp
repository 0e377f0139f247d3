#include "gnss/BaseStationDetector.h"

#include "gnss/EcefToGeodetic.h"
#include "gnss/FixedText.h"
#include "gnss/RtcmFrameScanner.h"
#include "gnss/RtcmMessages.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace nvs {

std::string BaseStationPositionText(double latitude, double longitude, double height) {
    return FixedText(latitude, 8) + ", " + FixedText(longitude, 8) + ", " + FixedText(height, 2) + "m";
}

bool IsNewBaseStation(const BaseStationMemory& memory, int stationId, double latitude, double longitude) {
    return stationId != memory.stationId || std::fabs(latitude - memory.latitude) > 0.00001 ||
           std::fabs(longitude - memory.longitude) > 0.00001;
}

std::vector<BaseStationNote> BaseStationDetector::ScanBlock(const uint8_t* data, size_t size,
                                                            const std::string& eventsLogPath) {
    std::vector<BaseStationNote> notes;
    RtcmFrameScanner::ScanBlock(data, size, [&](const RtcmFrame& frame) {
        if (frame.messageNumber != 1005 && frame.messageNumber != 1006) return;
        auto station = DecodeStationPosition(frame.Payload(), frame.payloadLength);
        if (!station || !IsPlausibleStationRadius(station->x, station->y, station->z)) return;
        GeodeticPosition g = EcefToGeodetic(station->x, station->y, station->z);
        if (!IsNewBaseStation(memory_, station->stationId, g.latitude, g.longitude)) return;
        BaseStationNote note;
        note.stationId = station->stationId;
        note.latitude = g.latitude;
        note.longitude = g.longitude;
        note.height = g.height;
        note.x = station->x;
        note.y = station->y;
        note.z = station->z;
        std::string where = BaseStationPositionText(g.latitude, g.longitude, g.height);
        note.logText = "Base #" + std::to_string(note.stationId) + ": " + where;
        note.eventText = "NTRIP Base Station #" + std::to_string(note.stationId) + ": " + where;
        if (!eventsLogPath.empty()) AppendBaseStationEvent(eventsLogPath, note.eventText);
        memory_.stationId = note.stationId;
        memory_.latitude = note.latitude;
        memory_.longitude = note.longitude;
        memory_.height = note.height;
        notes.push_back(std::move(note));
    });
    return notes;
}

std::string EventDateTimeText(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    time_t seconds = static_cast<time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0 && millis == 0)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d%02d%02d%03d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return buffer;
}

void AppendBaseStationEvent(const std::string& path, const std::string& message,
                            std::chrono::system_clock::time_point when) {
    // "ab" creates the file but never its folder: no LOG folder, no entry.
    FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return;
    std::string entry = "\r\nAuto Event:\t" + EventDateTimeText(when) + "\t" + message;
    std::fwrite(entry.data(), 1, entry.size(), file);
    std::fclose(file);
}

}  // namespace nvs
