#pragma once
// The sensor points' GNSS logs while realtime runs, each tied to its point rather than to its
// place in the list: points may be added, removed or reordered in the vessel shape window
// mid-survey, and a point's sentences must still go to its own log, never to a neighbour's.
//
// A point is known by its name (and, for points of equal name, by its turn among them). The
// logs of the points present at Start are opened then; a point that appears later gets its
// log when it first has a sentence, under a name no other open log uses. The open files are
// also listed in SensorLogFiles (shared globals), so whoever closes that list closes them all.
// Plain C++, GUI thread only.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/VesselSensor.h"

namespace nvs {

class SensorLogSet {
public:
    // Opens one log per point (appending); false and the path that failed otherwise (what
    // was opened stays open until Close).
    static bool Open(const std::vector<VesselSensor>& sensors, const std::string& logFolder,
                     const std::string& dateText, std::string* failedPath);
    // Closes every log; no point has a log until the next Open.
    static void Close();
    static bool IsOpen();
    // The log of the point now at index i of sensors: opened at Start, or opened now for a
    // point added since. Null when realtime is stopped or the log cannot be opened.
    static std::FILE* LogOf(const std::vector<VesselSensor>& sensors, size_t i);
    // The path of that log (empty when none).
    static std::string PathOf(const std::vector<VesselSensor>& sensors, size_t i);
};

}  // namespace nvs
