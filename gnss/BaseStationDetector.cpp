/*
 * Turns RTCM 1005 and 1006 frames of one received block into notes about the reference station. A
 * frame has to decode, pass the radius check and, once converted to degrees, differ from the
 * remembered station. It then fills a note with both texts, goes to the Events log if a path is
 * given, and becomes the memory that the next frame is compared with.
 */
#include "gnss/BaseStationDetector.h"

#include "gnss/EcefToGeodetic.h"
#include "gnss/EventLog.h"
#include "gnss/FixedText.h"
#include "gnss/RtcmFrameScanner.h"
#include "gnss/RtcmMessages.h"

#include <cmath>

namespace nvs {

std::string BaseStationPositionText(double latitude, double longitude, double height) {
    return FixedText(latitude, 8) + ", " + FixedText(longitude, 8) + ", " + FixedText(height, 2) + "m";
}

// Each axis is compared by itself: with the same ID, a latitude change of 0.000008 degree is not
// new, one of 0.000012 is. Height plays no part.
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
        if (!eventsLogPath.empty()) AppendEventLog(note.eventText, eventsLogPath);
        // Changes only together with a note, so small moves add up against the last noted place. A
        // repeat of the frame in the same block already meets the new values.
        memory_.stationId = note.stationId;
        memory_.latitude = note.latitude;
        memory_.longitude = note.longitude;
        memory_.height = note.height;
        notes.push_back(std::move(note));
    });
    return notes;
}

}  // namespace nvs
