#pragma once
// Where the boat's points lie on the grid, and the lines and circles of its symbol.
//
// A sensor point is given in the boat's own frame: OffsetX across the boat (starboard
// positive), OffsetY along it (bow positive), both in metres from the GNSS antenna. With the
// grid heading g (radians, clockwise from grid north) the point lies at
//     E + OffsetY * sin g + OffsetX * cos g,   N + OffsetY * cos g - OffsetX * sin g
// which is the rotation of the boat frame onto the grid: at g = 0 the bow points north and
// starboard east. The map timer, the position handler (GGA per sensor point) and the tests
// call these; nothing here draws. Plain C++, no Qt.
#include <string>
#include <vector>

#include "foundation/VesselSensor.h"

namespace nvs {

struct GridPoint {
    double Easting = 0;
    double Northing = 0;
};

// The grid position of a point given by its boat-frame offsets.
GridPoint OffsetToGrid(GridPoint antenna, double headingRadians, double offsetX, double offsetY);
GridPoint SensorGridPosition(GridPoint antenna, double headingRadians, const VesselSensor& sensor);

// The point the map follows: the tracked sensor point when activeSensor is an index of
// sensors, else the antenna (an index left behind by a deletion falls back to the antenna).
GridPoint TrackedPoint(GridPoint antenna, double headingRadians, const std::vector<VesselSensor>& sensors,
                       int activeSensor);
bool IsValidSensorIndex(const std::vector<VesselSensor>& sensors, int index);

// The vessel symbol's sizes, as the vessel shape window's fields give them (metres).
struct VesselSymbolSizes {
    int CircleCount = 2;
    double FirstRadius = 10;
    double CircleInterval = 10;
    double SideArrow = 10;
    double BowArrow = 100;
};

// The symbol around the tracked point T: lines T-Bow, T-Starboard, T-Port, Bow-Starboard,
// Bow-Port, and circles of radius FirstRadius + k * CircleInterval for k below CircleCount
// (none when the count is 0 or less).
struct VesselSymbol {
    GridPoint Centre, Bow, Starboard, Port;
    std::vector<double> CircleRadii;
};
VesselSymbol VesselSymbolGeometry(GridPoint tracked, double headingRadians, const VesselSymbolSizes& sizes);

// One marker on the vessel layer: a circle, a cross through its centre from -CrossHalf to
// +CrossHalf on each axis, and a label (empty: none) with its top-left at LabelAt.
struct PointMarker {
    GridPoint Centre;
    double Radius = 0;
    double CrossHalf = 0;
    GridPoint LabelAt;
    std::string Label;
    unsigned Color = 0;  // 0x00BBGGRR
    int SensorIndex = -1;  // -1: the antenna's own marker
};
// The markers of a tick: when a sensor point (a valid index) is tracked the antenna gets a marker ("GPS",
// radius 3) in the vessel colour; every visible point that is not the tracked one gets its
// own (radius MarkerSize / 2, label its short name). Labels only with showLabels.
std::vector<PointMarker> VesselMarkers(GridPoint antenna, double headingRadians,
                                       const std::vector<VesselSensor>& sensors, int activeSensor,
                                       bool showLabels, unsigned vesselColor);

// The first three characters (UTF-8 code points, not bytes) of a point's name: its label on
// the map.
std::string SensorShortLabel(const std::string& name);

}  // namespace nvs
