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

struct SensorSet {
    std::vector<VesselSensor> Sensors;
    bool ShowLabels = true;
    int ActiveTrackingSensor = -1;  // -1 the antenna, else an index of Sensors
};

// Reads the list; a tracked index outside -1 .. Count-1 becomes -1.
SensorSet LoadSensorSet(const IniFile& ini);
// Writes the list (the caller batches the write to disk).
void SaveSensorSet(IniFile& ini, const SensorSet& set);

// The list box line of a point: "Transducer [1.50, -2.00]", " (hidden)" appended when hidden.
std::string SensorListLine(const VesselSensor& sensor);

}  // namespace nvs
