/*
 * Places a vessel's sensors, symbol and markers on the map grid. Headings are in radians clockwise
 * from north; offsets start at the antenna, X to starboard and Y forward. TrackedPoint picks the
 * followed position, VesselSymbolGeometry builds the symbol around the point it is given, and
 * VesselMarkers marks the other points. Sensors are identified by their index in the list, so
 * callers must use the same list order throughout.
 */
#include "tools/VesselGeometry.h"

#include <cmath>

namespace nvs {

// Rotates ship offsets into the grid. At a heading of 90 degrees (sin 1, cos 0) an offset Y of 10
// adds 10 to the easting, and an offset X of 2 takes 2 from the northing.
GridPoint OffsetToGrid(GridPoint antenna, double headingRadians, double offsetX, double offsetY) {
    const double s = std::sin(headingRadians);
    const double c = std::cos(headingRadians);
    return {antenna.Easting + offsetY * s + offsetX * c, antenna.Northing + offsetY * c - offsetX * s};
}

GridPoint SensorGridPosition(GridPoint antenna, double headingRadians, const VesselSensor& sensor) {
    return OffsetToGrid(antenna, headingRadians, sensor.OffsetX, sensor.OffsetY);
}

bool IsValidSensorIndex(const std::vector<VesselSensor>& sensors, int index) {
    return index >= 0 && static_cast<size_t>(index) < sensors.size();
}

GridPoint TrackedPoint(GridPoint antenna, double headingRadians, const std::vector<VesselSensor>& sensors,
                       int activeSensor) {
    // An index outside the list, such as -1, means the antenna itself is followed.
    if (!IsValidSensorIndex(sensors, activeSensor)) return antenna;
    return SensorGridPosition(antenna, headingRadians, sensors[static_cast<size_t>(activeSensor)]);
}

VesselSymbol VesselSymbolGeometry(GridPoint tracked, double headingRadians, const VesselSymbolSizes& sizes) {
    constexpr double kQuarterTurn = 1.5707963267948966;
    auto along = [&](double angle, double length) {
        return GridPoint{tracked.Easting + length * std::sin(angle), tracked.Northing + length * std::cos(angle)};
    };
    VesselSymbol symbol;
    symbol.Centre = tracked;
    symbol.Bow = along(headingRadians, sizes.BowArrow);
    symbol.Starboard = along(headingRadians + kQuarterTurn, sizes.SideArrow);
    symbol.Port = along(headingRadians - kQuarterTurn, sizes.SideArrow);
    // A first radius of 10 with interval 5 and count 3 gives 10, 15 and 20; a count of 0 gives no
    // circles.
    for (int k = 0; k < sizes.CircleCount; ++k)
        symbol.CircleRadii.push_back(sizes.FirstRadius + k * sizes.CircleInterval);
    return symbol;
}

// Counts characters, not bytes, so a UTF-8 character is not cut in half: "Öster" gives "Öst",
// which is 4 bytes long. Shorter names come back whole.
std::string SensorShortLabel(const std::string& name) {
    size_t end = 0;
    for (int count = 0; count < 3 && end < name.size(); ++count) {
        ++end;
        // Skip the continuation bytes of a multi-byte character.
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    }
    return name.substr(0, end);
}

std::vector<PointMarker> VesselMarkers(GridPoint antenna, double headingRadians,
                                       const std::vector<VesselSensor>& sensors, int activeSensor,
                                       bool showLabels, unsigned vesselColor) {
    std::vector<PointMarker> markers;
    auto add = [&](GridPoint centre, double radius, const std::string& label, unsigned color, int index) {
        PointMarker m;
        m.Centre = centre;
        m.Radius = radius;
        // For the antenna's radius of 3 the cross reaches 4.5 from the centre, and the label
        // stands 6.75 east and north of it.
        m.CrossHalf = 1.5 * radius;
        m.LabelAt = {centre.Easting + 2.25 * radius, centre.Northing + 2.25 * radius};
        if (showLabels) m.Label = label;
        m.Color = color;
        m.SensorIndex = index;
        markers.push_back(m);
    };
    // The antenna is not at the symbol's centre while a sensor point is followed.
    if (IsValidSensorIndex(sensors, activeSensor)) add(antenna, 3.0, "GPS", vesselColor, -1);
    for (size_t i = 0; i < sensors.size(); ++i) {
        const VesselSensor& s = sensors[i];
        // The followed sensor gets no marker of its own; with activeSensor at -1 no index matches,
        // and each visible sensor is marked.
        if (!s.Visible || static_cast<int>(i) == activeSensor) continue;
        add(SensorGridPosition(antenna, headingRadians, s), s.MarkerSize * 0.5, SensorShortLabel(s.Name), s.Color,
            static_cast<int>(i));
    }
    return markers;
}

}  // namespace nvs
