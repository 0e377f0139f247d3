#include "tools/SensorStore.h"

#include <algorithm>
#include <charconv>

#include "foundation/DecimalText.h"

namespace nvs {

namespace {
constexpr const char* kSection = "VESSEL_SENSORS";
std::string PointSection(size_t index) { return "SENSOR_" + std::to_string(index); }

VesselSensor ReadPoint(const IniFile& ini, long long index) {
    const std::string section = "SENSOR_" + std::to_string(index);
    const VesselSensor defaults;
    VesselSensor s;
    s.Name = ini.ReadString(section, "Name", "Sensor" + std::to_string(index));
    s.OffsetX = ini.ReadFloat(section, "OffsetX", 0.0);
    s.OffsetY = ini.ReadFloat(section, "OffsetY", 0.0);
    s.Color = static_cast<unsigned>(ini.ReadInteger(section, "Color", static_cast<int>(defaults.Color)));
    s.Visible = ini.ReadBool(section, "Visible", true);
    s.MarkerSize = ini.ReadInteger(section, "MarkerSize", defaults.MarkerSize);
    return s;
}

// The indices of the stored SENSOR_<index> sections below `count`, in order.
std::vector<long long> StoredPointIndices(const IniFile& ini, long long count) {
    std::vector<long long> indices;
    for (const std::string& section : ini.ReadSections()) {
        if (section.size() <= 7 || section.compare(0, 7, "SENSOR_") != 0) continue;
        const char* first = section.data() + 7;
        const char* last = section.data() + section.size();
        if (*first == '0' && last - first > 1) continue;  // written without leading zeros
        long long index = 0;
        const auto [end, error] = std::from_chars(first, last, index);
        if (error != std::errc() || end != last || index < 0 || index >= count) continue;
        indices.push_back(index);
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}
}  // namespace

SensorSet LoadSensorSet(const IniFile& ini) {
    SensorSet set;
    set.ShowLabels = ini.ReadBool(kSection, "ShowLabels", true);
    set.ActiveTrackingSensor = ini.ReadInteger(kSection, "ActiveTrackingSensor", -1);
    int count = ini.ReadInteger(kSection, "Count", 0);
    if (count < 0) count = 0;
    if (count > kMostSensorPoints) {
        // A Count past the limit was not written by the program, so it does not say how many
        // points there are: only the points stored in a section of their own are read (each
        // opens a log at Start), at most the limit.
        set.RefusedCount = count;
        std::vector<long long> stored = StoredPointIndices(ini, count);
        if (stored.size() > static_cast<size_t>(kMostSensorPoints)) stored.resize(kMostSensorPoints);
        for (const long long index : stored) set.Sensors.push_back(ReadPoint(ini, index));
    } else {
        // A missing section within a Count the program could have written is a default point.
        for (int i = 0; i < count; ++i) set.Sensors.push_back(ReadPoint(ini, i));
    }
    if (set.ActiveTrackingSensor < -1 || set.ActiveTrackingSensor >= static_cast<int>(set.Sensors.size()))
        set.ActiveTrackingSensor = -1;
    return set;
}

void SaveSensorSet(IniFile& ini, const SensorSet& set) {
    ini.WriteBool(kSection, "ShowLabels", set.ShowLabels);
    ini.WriteInteger(kSection, "ActiveTrackingSensor", set.ActiveTrackingSensor);
    // The sections present, not the stored Count: a hand-edited Count may be far off.
    for (const std::string& section : ini.ReadSections()) {
        if (section.size() <= 7 || section.compare(0, 7, "SENSOR_") != 0) continue;
        if (section.find_first_not_of("0123456789", 7) != std::string::npos) continue;
        ini.EraseSection(section);
    }
    ini.WriteInteger(kSection, "Count", static_cast<int>(set.Sensors.size()));
    for (size_t i = 0; i < set.Sensors.size(); ++i) {
        const VesselSensor& s = set.Sensors[i];
        const std::string section = PointSection(i);
        ini.WriteString(section, "Name", s.Name);
        ini.WriteFloat(section, "OffsetX", s.OffsetX);
        ini.WriteFloat(section, "OffsetY", s.OffsetY);
        ini.WriteInteger(section, "Color", static_cast<int>(s.Color));
        ini.WriteBool(section, "Visible", s.Visible);
        ini.WriteInteger(section, "MarkerSize", s.MarkerSize);
    }
}

std::string SensorListLine(const VesselSensor& sensor) {
    std::string line = sensor.Name + " [" + FixedText(sensor.OffsetX, 2) + ", " + FixedText(sensor.OffsetY, 2) + "]";
    if (!sensor.Visible) line += " (hidden)";
    return line;
}

}  // namespace nvs
