#pragma once
// File names of the sensor points' GNSS logs: LogFolder + date + "." + LABEL + ".log", where
// LABEL is the point's short name (first three characters) in upper case. Names are typed
// by the user, so the label is cleaned for use in a file name, and two points whose labels
// come out equal ("Transducer" and "Trawl" both give "TRA") must not write into one file:
// the first keeps the plain label, every later one gets its own point number appended
// ("TRA-1"), so each point's log is its own and the usual name stays for the usual case.
// Plain C++, no Qt.
#include <string>
#include <vector>

#include "foundation/VesselSensor.h"

namespace nvs {

// The short label of a name made safe for a file name: blanks around the name dropped,
// the first three characters taken, ASCII letters upper-cased, path separators, control
// characters, blanks and the characters other systems forbid in names (< > : " | ? * \)
// replaced by '_'. A name that leaves nothing gives "SENSOR" + the point's index.
std::string SensorFileLabel(const std::string& name, size_t index);

// One distinct log path per point, same order as sensors.
std::vector<std::string> SensorLogPaths(const std::vector<VesselSensor>& sensors, const std::string& logFolder,
                                        const std::string& dateText);

}  // namespace nvs
