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

// True for a byte a typed name must not bring into a file name: path separators, control
// characters and the characters other systems forbid in names (< > : " | ? * \).
bool ForbiddenInFileName(unsigned char c);

// The extra boats' names as the part of their file names after the date ("<date> <part>
// Coordinates.csv", "<date> <part>_GNSS.log"), one distinct part per boat, same order as
// names; boat i is boat number i + 2. Cleaned as the sensor labels are: blanks around the
// name dropped, forbidden characters replaced by '_' (so "Launch A/B" gives "Launch A_B" and
// no name reaches another folder); blanks inside and the case are kept, so the files of
// ordinary names stay where they were. A name cut to 100 bytes (at a character's start);
// one that leaves nothing gives "V" + the boat number; a part already taken by an earlier
// boat gets "-" + the boat number appended.
std::vector<std::string> ExtraVesselFileParts(const std::vector<std::string>& names);

}  // namespace nvs
