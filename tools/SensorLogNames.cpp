#include "tools/SensorLogNames.h"

#include <set>

#include "tools/VesselGeometry.h"

namespace nvs {

std::string SensorFileLabel(const std::string& name, size_t index) {
    size_t first = 0, last = name.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (first < last && blank(name[first])) ++first;
    while (last > first && blank(name[last - 1])) --last;
    std::string label = SensorShortLabel(name.substr(first, last - first));
    for (char& c : label) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') {
            c = static_cast<char>(u - 'a' + 'A');
        } else if (u < 0x20 || u == 0x7F || u == ' ' || u == '/' || u == '\\' || u == '<' || u == '>' || u == ':' ||
                   u == '"' || u == '|' || u == '?' || u == '*') {
            c = '_';
        }
    }
    if (label.empty()) label = "SENSOR" + std::to_string(index);
    return label;
}

std::vector<std::string> SensorLogPaths(const std::vector<VesselSensor>& sensors, const std::string& logFolder,
                                        const std::string& dateText) {
    std::vector<std::string> labels;
    std::set<std::string> taken;
    for (size_t i = 0; i < sensors.size(); ++i) {
        std::string label = SensorFileLabel(sensors[i].Name, i);
        if (taken.count(label)) {
            // Numbered by the point's own index; a label that is itself taken gets more.
            std::string candidate = label + "-" + std::to_string(i);
            for (int extra = 2; taken.count(candidate); ++extra)
                candidate = label + "-" + std::to_string(i) + "-" + std::to_string(extra);
            label = candidate;
        }
        taken.insert(label);
        labels.push_back(label);
    }
    std::vector<std::string> paths;
    for (const std::string& label : labels) paths.push_back(logFolder + dateText + "." + label + ".log");
    return paths;
}

}  // namespace nvs
