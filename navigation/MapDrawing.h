#pragma once
// The map timer's drawing steps on the main map, on the canvas model alone (no widget), so
// the benchmark and the tests run them on a map of any size.
//
// Own vessel: the vessel layer is emptied and the symbol drawn around the tracked point T
// (lines T-bow, T-starboard, T-port, bow-starboard, bow-port, then the range circles), in the
// vessel colour and width. When a sensor point is tracked the antenna gets a small marker
// ("GPS"); every other visible sensor point gets its own marker in its own colour (the
// marker shapes carry their colour, so later restyling of the layer by the vessel colour
// does not take it away).
//
// Track: TrackRecorder decides; a segment (or a point, with points chosen) goes on the layer
// of its fix class in the class's colour and the track width. A missing layer draws nothing.
// Plain C++, no Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "foundation/VesselSensor.h"
#include "navigation/TrackRecorder.h"
#include "tools/VesselGeometry.h"

namespace nvs {

// The boat's geometry (sensor points, symbol, markers) is tools/VesselGeometry's; this unit
// puts it on the map.
using GridXY = GridPoint;

struct VesselStyle {
    unsigned color = 0;
    int width = 3;
    VesselSymbolSizes size;
    bool showLabels = true;
    // False for the last fix of a position that has aged: every piece, the sensor points' too,
    // in `color` (the caller's grey), and `note` (the fix's age) written at the symbol.
    bool current = true;
    std::string note;
    // False while the boat has no direction (no current heading, no course while it moves):
    // the symbol is a cross at the antenna with its range circles, pointing nowhere, and no
    // sensor point is drawn, since each is placed along the heading.
    bool hasHeading = true;
};

// Grey: a boat whose fix has aged, on every map that draws it.
inline constexpr unsigned kAgedFixColour = 0x808080;

// What the own boat looks like now, on every map that draws it (the main map and the
// helmsman view take it from here, so neither can show as live what the other shows as old):
// the chosen style while the fix is current; once it has aged, grey with "No fix for N s"
// (N the whole seconds since the boat was last drawn at a current fix); after Stop grey with
// no count, since nothing is counting then.
enum class OwnFixState { Current, Aged, Stopped };
VesselStyle OwnVesselLook(const VesselStyle& chosen, OwnFixState state, std::uint64_t secondsWithoutFix);

// The shapes the symbol was drawn with last time. When the next symbol has the same pieces
// they are moved in place: emptying the layer would walk every shape of a map that holds a
// million track points, at every tick.
struct VesselShapes {
    int layerId = -1;
    std::vector<int> numbers;
    std::vector<int> kinds;
};

void DrawOwnVessel(CanvasModel& map, int vesselLayerId, GridXY antenna, double headingRadians,
                   const std::vector<VesselSensor>& sensors, int activeSensor, const VesselStyle& style,
                   VesselShapes* reuse = nullptr);

struct TrackStyle {
    double distance = 20;
    int width = 3;
    unsigned colorFix = 0, colorFloat = 0;
    bool lines = true;
    bool recording = true;  // the map's tracklining switch
};

// The colour of a fix class's track on every map: the chosen Fix and Float colours, red for
// anything less.
unsigned TrackColour(TrackFixClass c, const TrackStyle& style);

// One piece of a track on the layer of its fix class, the same on every map: a line from `to`
// back to `from` (a point at `to` when points are chosen), in the class's colour and the track
// width, on a layer that keeps that colour whatever the background. False when the map has
// no such layer.
bool DrawTrackPiece(CanvasModel& map, TrackFixClass c, const TrackStyle& style, GridXY to, GridXY from);

// One tick of the track: returns what the recorder decided; draws a segment only for
// Step::Segment while recording.
TrackRecorder::Step ExtendTrack(CanvasModel& map, TrackRecorder& recorder, GridXY tracked, int activeSensor,
                                int fixQuality, const TrackStyle& style);

}  // namespace nvs
