#pragma once
// File names of the sensor points' GNSS logs: LogFolder + date + "." + LABEL + ".log", LABEL
// being the point's first three characters in upper case. Names are typed by the user, so
// the label is cleaned for a file name (path separators, control characters, blanks and
// < > : " | ? * \ become '_'; a name that leaves nothing gives "SENSOR" + index), and two
// points whose labels come out equal get their own files: the first keeps the plain label,
// each later one gets "-" and its point index appended. Plain C++, no Qt.
#include <string>
#include <vector>

#include "foundation/VesselSensor.h"

namespace nvs {

std::string SensorFileLabel(const std::string& name, size_t index);
std::vector<std::string> SensorLogPaths(const std::vector<VesselSensor>& sensors, const std::string& logFolder,
                                        const std::string& dateText);

}  // namespace nvs
