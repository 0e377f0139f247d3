/*
 * Builds one log path per sensor point, in the order of the list. SensorLogPaths gets a cleaned
 * label from SensorFileLabel and makes repeated labels distinct.
 */
#include "navigation/SensorLogName.h"

#include <algorithm>

#include "navigation/MapDrawing.h"

namespace nvs {

// Blanks are trimmed first so they do not use up the short label. For example, " a/b" gives "A_B",
// and "***" at index 2 gives "SENSOR2".
std::string SensorFileLabel(const std::string& name, size_t index) {
    size_t b = 0, e = name.size();
    while (b < e && (name[b] == ' ' || name[b] == '\t')) ++b;
    while (e > b && (name[e - 1] == ' ' || name[e - 1] == '\t')) --e;
    std::string label = ShortLabel(name.substr(b, e - b));
    for (char& c : label) {
        // Without the unsigned cast, bytes above 127 could be negative and be taken for control
        // characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ' ' || c == '<' || c == '>' || c == ':' || c == '"' ||
            c == '|' || c == '?' || c == '*')
            c = '_';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (label.empty() || label == "." || label == ".." ||
        std::all_of(label.begin(), label.end(), [](char c) { return c == '_' || c == '.'; }))
        label = "SENSOR" + std::to_string(index);
    return label;
}

std::vector<std::string> SensorLogPaths(const std::vector<VesselSensor>& sensors, const std::string& logFolder,
                                        const std::string& dateText) {
    std::vector<std::string> labels, paths;
    for (size_t i = 0; i < sensors.size(); ++i) {
        std::string label = SensorFileLabel(sensors[i].Name, i);
        if (std::find(labels.begin(), labels.end(), label) != labels.end()) label += "-" + std::to_string(i);
        labels.push_back(label);
        // No separator is added, so logFolder must already end with one.
        paths.push_back(logFolder + dateText + "." + label + ".log");
    }
    return paths;
}

}  // namespace nvs
