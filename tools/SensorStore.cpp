#include "tools/SensorStore.h"

#include "foundation/DecimalText.h"

namespace nvs {

namespace {
constexpr const char* kSection = "VESSEL_SENSORS";
std::string PointSection(size_t index) { return "SENSOR_" + std::to_string(index); }
}  // namespace

SensorSet LoadSensorSet(const IniFile& ini) {
    SensorSet set;
    set.ShowLabels = ini.ReadBool(kSection, "ShowLabels", true);
    set.ActiveTrackingSensor = ini.ReadInteger(kSection, "ActiveTrackingSensor", -1);
    int count = ini.ReadInteger(kSection, "Count", 0);
    if (count < 0) count = 0;
    if (count > kMostSensorPoints) {
        set.RefusedCount = count;
        count = kMostSensorPoints;
    }
    const VesselSensor defaults;
    for (int i = 0; i < count; ++i) {
        const std::string section = PointSection(static_cast<size_t>(i));
        VesselSensor s;
        s.Name = ini.ReadString(section, "Name", "Sensor" + std::to_string(i));
        s.OffsetX = ini.ReadFloat(section, "OffsetX", 0.0);
        s.OffsetY = ini.ReadFloat(section, "OffsetY", 0.0);
        s.Color = static_cast<unsigned>(ini.ReadInteger(section, "Color", static_cast<int>(defaults.Color)));
        s.Visible = ini.ReadBool(section, "Visible", true);
        s.MarkerSize = ini.ReadInteger(section, "MarkerSize", defaults.MarkerSize);
        set.Sensors.push_back(std::move(s));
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
