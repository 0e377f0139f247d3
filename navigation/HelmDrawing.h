#pragma once
// What the helmsman map shows, as geometry (grid metres, headings in degrees clockwise from
// grid north), and its drawing onto a canvas model. Plain C++, no Qt widgets: the main
// window's timer, the tests and the benchmark run the same code.
//
// Corridor: along every chosen runline, two edges at the half-width W either side (at an
// inner vertex along the unit sum of the two segment normals, not lengthened to a mitre),
// and every 100 m of chainage a tick across the corridor labelled "KP0", "KP100", ... to the
// left of the line. With a fix the line is first put in the order the boat travels it:
// chainage grows in the direction of travel (OrderRunlines), and keeps that order while the
// boat runs in along the line's extension with its heading wavering about the line.
//
// Guidance arrows: from a vessel toward the first and the last vertex of every runline,
// starting at the outermost range circle R0 and as long as the circle interval (0.45 R0
// without one), with a head of 0.135 R0 and half-width 0.6 of that.
//
// HelmMap draws these onto the layers "~~Norvik Motorway" (corridor), "~~Norvik Vessel"
// (the main vessel and its arrows) and "~~Norvik ExtraVessels", and applies follow and
// head-up. The corridor is built again only when what it is made of changes (the runlines,
// W, the thickness or the orientation of a line), not at every tick.
#include <optional>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"

namespace nvs {

using VertexList = std::vector<TNPoint2>;

struct HelmSegment {
    TNPoint2 a, b;
};

// The order one runline's chainage runs in, kept from tick to tick.
struct ChainageOrder {
    bool decided = false;  // false until the boat's direction of travel was first known
    bool reversed = false;  // chainage runs from the last vertex to the first
};

// Decides or keeps the order of one runline for a boat at `position` travelling toward
// `travelDegrees` (clockwise from grid north; none when no direction is known).
//
// The line's direction is that of its segment nearest the boat (where the boat is along the
// line), taken the way the chainage runs now. An undecided line takes the order in which the
// boat travels it: the stored order unless the travel points more than 90 degrees away from
// the segment's direction (exactly 90 keeps the stored order). A decided line swaps only when
// the travel points more than kChainageSwapDegrees (120) away from the chainage's direction,
// 30 degrees beyond across the line: a boat crossing the line, yawing, or with a heading or a
// course over ground that wavers by a few degrees keeps its order, while a boat turned round
// for the next pass (180 degrees) swaps halfway through its turn. Without a direction, or on
// a line of fewer than 2 vertices or of no length, nothing changes.
inline constexpr double kChainageSwapDegrees = 120.0;
void OrderChainage(const VertexList& line, TNPoint2 position, std::optional<double> travelDegrees,
                   ChainageOrder& order);

// The boat's direction of travel from its own positions, for when it has no heading: the
// course made good over the last kTravelStep metres. Steps shorter than that are the wander of
// a fix more than travel, so the direction then stays what it was.
struct TravelFromFixes {
    static constexpr double kTravelStep = 10.0;
    bool hasAnchor = false;
    TNPoint2 anchor;  // where the step being measured began
    std::optional<double> degrees;
    void Update(TNPoint2 position);
};

// The orders of the chosen runlines, kept from tick to tick by their owner, and forgotten as
// soon as the runlines differ from those they were decided for.
struct HelmChainage {
    std::vector<VertexList> lines;
    std::vector<ChainageOrder> orders;
    TravelFromFixes travel;
};

// One step of the chainage orders for a boat at `position`: the travel tracker takes the
// position, then every line is ordered by the heading when one is given, else by the boat's
// course made good. Returns for each line whether it is taken in reverse.
std::vector<bool> OrderRunlines(HelmChainage& state, const std::vector<VertexList>& lines, TNPoint2 position,
                                std::optional<double> headingDegrees);

struct CorridorTick {
    HelmSegment across;
    TNPoint2 labelAt;
    std::string label;
};
struct CorridorGeometry {
    VertexList left, right;
    std::vector<CorridorTick> ticks;
};
// Lines of fewer than 2 vertices give an empty geometry.
CorridorGeometry BuildCorridor(const VertexList& line, double halfWidth);

// The range circle values of a vessel symbol.
struct RangeCircles {
    double radius = 0, interval = 0;
    int amount = 0;
};
// mergeDistance > 0: an arrow whose tip lies within that distance of the tip of one already
// made is left out (on screen it would cover the same pixels; a thousand runlines far away
// point a thousand arrows almost the same way).
void AppendGuidanceArrows(TNPoint2 centre, const RangeCircles& circles, const std::vector<VertexList>& runlines,
                          std::vector<HelmSegment>& out, double mergeDistance = 0);

struct HelmVesselSymbol {
    TNPoint2 centre;
    double headingDegrees = 0;
    double bow = 0, side = 0;
    RangeCircles circles;
    bool hasHeading = true;  // false: no direction is known, the symbol has no bow
};
// Lines centre-bow, centre-starboard, centre-port, bow-starboard, bow-port (without a heading
// a cross of the side length instead); circles of radius radius + i * interval for i below
// amount.
void AppendVesselSymbol(const HelmVesselSymbol& v, std::vector<HelmSegment>& lines, std::vector<double>& circleRadii);

inline constexpr unsigned kCorridorEdgeColor = 0x808080;  // grey
inline constexpr unsigned kCorridorTickColor = 0x800000;  // navy (0x00BBGGRR)

struct HelmCorridorInput {
    const std::vector<VertexList>* runlines = nullptr;
    double halfWidth = 10;
    bool thick = false;
    bool hasFix = false;
    double fixX = 0, fixY = 0, headingDegrees = 0;
    bool hasHeading = true;  // false: the order follows the boat's own motion
    // The orders kept from the last tick; none: each call decides afresh.
    HelmChainage* chainage = nullptr;
};

struct HelmExtraVessel {
    HelmVesselSymbol symbol;
    unsigned color = 0;
    bool followed = false;  // its guidance arrows are drawn
};

struct HelmVesselsInput {
    bool hasFix = false;  // a last position of the own boat is known; without one only the extra boats
    HelmVesselSymbol main;
    unsigned color = 0;
    int width = 2;
    // False once the own fix has aged: `color` is then the grey of an old fix (the main map's
    // look, navigation/MapDrawing's OwnVesselLook), the boat draws no guidance arrows, and
    // `note` (its age) is written at its bow.
    bool current = true;
    std::string note;
    bool mainArrows = false;   // the main vessel is the follow target and the main map exists
    bool extraArrows = true;   // the main map exists (arrows of a followed extra vessel)
    std::vector<HelmExtraVessel> extras;
    const std::vector<VertexList>* runlines = nullptr;
    // View.
    bool follow = true, headUp = true;
    bool targetIsExtra = false;
    TNPoint2 target;            // used when targetIsExtra
    double targetHeading = 0;   // used when targetIsExtra
    bool targetHasHeading = true;  // false: head-up keeps the map's turn until it has one
};

// One line, circle or text of a vessel's drawing, in its own style.
struct HelmPiece {
    bool circle = false;
    double a = 0, b = 0, c = 0, d = 0;  // line ends; circle centre and radius; text position
    unsigned color = 0;
    int width = 1;
    std::string text;  // not empty: a text at (a, b)
    int Kind() const { return !text.empty() ? 2 : circle ? 1 : 0; }
};

class HelmMap {
public:
    // Returns whether the corridor was built again (false: unchanged, or no layer).
    bool DrawCorridor(CanvasModel& map, const HelmCorridorInput& in);
    void DrawVessels(CanvasModel& map, const HelmVesselsInput& in);
    int CorridorBuilds() const { return builds_; }
    // Forget the corridor drawn, so the next call builds it (after the map was replaced).
    void Forget() {
        corridorLayer_ = -1;
        centred_ = false;
    }

private:
    struct PlacedShapes {
        int layer = -1;
        std::vector<int> numbers;
        std::vector<int> kinds;  // HelmPiece::Kind of each
    };
    void Place(CanvasModel& map, int layer, const std::vector<HelmPiece>& pieces, PlacedShapes& placed, bool ownStyle);
    PlacedShapes vessel_, extras_;
    // What the last corridor was made of.
    std::vector<VertexList> lines_;
    std::vector<bool> reversed_;
    double halfWidth_ = 0;
    bool thick_ = false;
    int corridorLayer_ = -1;
    int firstShape_ = -1;
    int shapeCount_ = 0;
    int builds_ = 0;
    // The view as the last centring left it.
    bool centred_ = false;
    TNPoint2 centredOn_;
    double viewLeft_ = 0, viewRight_ = 0, viewTop_ = 0, viewBottom_ = 0;
};

}  // namespace nvs
