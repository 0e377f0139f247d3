#pragma once
// The sensor points in the settings file: [VESSEL_SENSORS] ShowLabels, ActiveTrackingSensor
// and Count, then one section SENSOR_<i> per point (Name, OffsetX, OffsetY, Color, Visible,
// MarkerSize). A value that does not convert reads as its default, a missing section as a
// default point named "Sensor<i>". Saving erases every section of the previously stored
// count first, so a shorter list leaves no stale point behind. Plain C++, no Qt.
#include <string>
#include <vector>

#include "foundation/VesselSensor.h"
#include "platform/IniFile.h"

namespace nvs {

// Each point has a GNSS log of its own while realtime runs and may have a forwarding port of
// its own: the list is bounded.
constexpr int kMostSensorPoints = 100;

struct SensorSet {
    std::vector<VesselSensor> Sensors;
    // The stored Count when it was above kMostSensorPoints, else 0. Such a Count is not taken:
    // only the points with a SENSOR_<i> section of their own are read, at most
    // kMostSensorPoints of them.
    long long RefusedCount = 0;
    bool ShowLabels = true;
    int ActiveTrackingSensor = -1;  // -1 the antenna, else an index of Sensors
};

// Reads the list (at most kMostSensorPoints points, a negative Count as 0); a tracked index
// outside the list read becomes -1.
SensorSet LoadSensorSet(const IniFile& ini);
// Writes the list (the caller batches the write to disk). Every stored SENSOR_<i> section at
// or beyond the new count goes, whatever Count said.
void SaveSensorSet(IniFile& ini, const SensorSet& set);

// The list box line of a point: "Transducer [1.50, -2.00]", " (hidden)" appended when hidden.
std::string SensorListLine(const VesselSensor& sensor);

}  // namespace nvs
