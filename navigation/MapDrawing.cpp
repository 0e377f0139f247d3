/*
 * Draws the own boat and its track as plain lines, circles, texts and points on a canvas model.
 * The boat is first worked out as a list of pieces, which is then either moved onto the shapes of
 * the previous call or drawn afresh on an emptied layer. Colours and widths follow in a second
 * pass. The caller keeps the shape numbers between calls, so the order of the pieces must stay the
 * same from one call to the next. Track pieces are only ever added, one for each segment the
 * recorder reports.
 */
#include "navigation/MapDrawing.h"

#include <cmath>

#include "canvas/NCircle.h"
#include "canvas/NLine.h"
#include "canvas/NText.h"

namespace nvs {

namespace {

enum Kind { kLine = 1, kCircle = 2, kText = 3 };

// Filled by position in the braces below, so the order of the fields matters: kind, four numbers,
// text, ownColor, color.
struct Piece {
    int kind = kLine;
    double a = 0, b = 0, c = 0, d = 0;  // line ends; circle centre and radius; text position
    std::string text;
    bool ownColor = false;  // markers keep their own colour and a width of 2
    unsigned color = 0;
};

int AddPiece(CanvasModel& map, int layer, const Piece& q) {
    switch (q.kind) {
    case kCircle: return map.AddCircle(q.a, q.b, q.c, layer);
    case kText: return map.AddText(layer, q.text, q.a, q.b, 0);
    default: return map.AddLine(q.a, q.b, q.c, q.d, layer);
    }
}

// Moves an existing shape to the piece's place; false when the shape is gone or of another kind.
bool MovePiece(CanvasModel& map, int layer, int number, const Piece& q) {
    TNShape* s = map.ShapeById(number);
    // A number remembered from an earlier call may by now belong to no shape, or to one on another
    // layer.
    if (s == nullptr || s->LayerId != layer) return false;
    if (q.kind == kLine) {
        auto* l = dynamic_cast<TNLine*>(s);
        if (!l) return false;
        l->X1 = q.a, l->Y1 = q.b, l->X2 = q.c, l->Y2 = q.d;
    } else if (q.kind == kCircle) {
        auto* c = dynamic_cast<TNCircle*>(s);
        if (!c) return false;
        c->CX = q.a, c->CY = q.b, c->Radius = q.c;
    } else {
        auto* t = dynamic_cast<TNText*>(s);
        if (!t) return false;
        t->X = q.a, t->Y = q.b;
        t->SetText(q.text);
    }
    // The fields above were written directly into the shape, so the map has to be told that it
    // changed.
    map.ShapeChanged(number);
    return true;
}

}  // namespace

void DrawOwnVessel(CanvasModel& map, int layer, GridXY antenna, double g, const std::vector<VesselSensor>& sensors,
                   int active, const VesselStyle& style, VesselShapes* reuse) {
    if (layer < 0 || map.LayerById(layer) == nullptr) return;
    std::vector<Piece> pieces;
    // A grid position of exactly (0, 0) means no position: neither branch runs, the list stays
    // empty and the layer ends up cleared. One zero coordinate alone still draws the boat.
    if (!(antenna.Easting == 0 && antenna.Northing == 0) && !style.hasHeading) {
        const GridPoint c = antenna;
        // Half the side of the square the cross spans, so that each arm is SideArrow long from the
        // centre: with SideArrow 10, k is about 7.07 and the arm is sqrt(7.07² + 7.07²) = 10.
        const double k = style.size.SideArrow * M_SQRT1_2;
        pieces.push_back({kLine, c.Easting - k, c.Northing - k, c.Easting + k, c.Northing + k});
        pieces.push_back({kLine, c.Easting - k, c.Northing + k, c.Easting + k, c.Northing - k});
        // Only the circle radii are taken from this symbol, so the heading of 0 passed here shows
        // nowhere.
        const VesselSymbol v = VesselSymbolGeometry(c, 0, style.size);
        for (size_t i = 0; i < v.CircleRadii.size() && i < 1000; ++i)
            pieces.push_back({kCircle, c.Easting, c.Northing, v.CircleRadii[i]});
        if (!style.note.empty())
            pieces.push_back({kText, c.Easting + k, c.Northing + k, 0, 0, style.note, true, style.color});
    } else if (!(antenna.Easting == 0 && antenna.Northing == 0)) {
        // The symbol stands on the tracked point, while the markers below are worked out from the
        // antenna.
        const GridPoint t = TrackedPoint(antenna, g, sensors, active);
        const VesselSymbol v = VesselSymbolGeometry(t, g, style.size);
        const GridPoint c = v.Centre, bow = v.Bow, r = v.Starboard, l = v.Port;
        pieces.push_back({kLine, c.Easting, c.Northing, bow.Easting, bow.Northing});
        pieces.push_back({kLine, c.Easting, c.Northing, r.Easting, r.Northing});
        pieces.push_back({kLine, c.Easting, c.Northing, l.Easting, l.Northing});
        pieces.push_back({kLine, bow.Easting, bow.Northing, r.Easting, r.Northing});
        pieces.push_back({kLine, bow.Easting, bow.Northing, l.Easting, l.Northing});
        for (size_t k = 0; k < v.CircleRadii.size() && k < 1000; ++k)
            pieces.push_back({kCircle, c.Easting, c.Northing, v.CircleRadii[k]});
        for (const PointMarker& m : VesselMarkers(antenna, g, sensors, active, style.showLabels, style.color)) {
            const GridPoint p = m.Centre;
            const unsigned colour = style.current ? m.Color : style.color;
            pieces.push_back({kCircle, p.Easting, p.Northing, m.Radius, 0, {}, true, colour});
            pieces.push_back({kLine, p.Easting - m.CrossHalf, p.Northing, p.Easting + m.CrossHalf, p.Northing, {}, true, colour});
            pieces.push_back({kLine, p.Easting, p.Northing - m.CrossHalf, p.Easting, p.Northing + m.CrossHalf, {}, true, colour});
            if (!m.Label.empty())
                pieces.push_back({kText, m.LabelAt.Easting, m.LabelAt.Northing, 0, 0, m.Label, true, colour});
        }
        if (!style.note.empty()) pieces.push_back({kText, bow.Easting, bow.Northing, 0, 0, style.note, true, style.color});
    }

    // Moving in place needs as many remembered shapes as pieces and a layer holding exactly that
    // many, so a shape added or deleted by others forces a fresh drawing. A note that appears does
    // too: 7 pieces become 8.
    bool reused = reuse != nullptr && reuse->layerId == layer && reuse->numbers.size() == pieces.size() &&
                  !pieces.empty() && map.Shapes().LayerCount(layer) == static_cast<int>(pieces.size());
    // Stops at the first piece that does not fit. Pieces moved before it do not matter, since the
    // layer is then emptied and drawn again.
    for (size_t i = 0; reused && i < pieces.size(); ++i)
        reused = reuse->kinds[i] == pieces[i].kind && MovePiece(map, layer, reuse->numbers[i], pieces[i]);
    std::vector<int> numbers;
    if (!reused) {
        // Also reached with an empty list, which is how a boat that lost its position leaves the
        // map.
        map.DeleteLayerShapes(layer);
        numbers.reserve(pieces.size());
        for (const Piece& q : pieces) numbers.push_back(AddPiece(map, layer, q));
    } else {
        numbers = reuse->numbers;
    }
    // The layer's style goes first because setting it restyles the shapes on it; the loop below
    // then gives the markers their own colour back.
    if (map.GetLayerColor(layer) != style.color) map.SetLayerColor(layer, style.color);
    if (map.GetLayerPenWidth(layer) != style.width) map.SetLayerPenWidth(layer, style.width);
    // numbers[i] belongs to pieces[i] whether the shapes were moved or new. Setters are called
    // only on a difference, so a boat that merely moved costs no restyling.
    for (size_t i = 0; i < pieces.size(); ++i) {
        const unsigned color = pieces[i].ownColor ? pieces[i].color : style.color;
        const int width = pieces[i].ownColor ? 2 : style.width;
        if (map.GetShapePenColor(numbers[i]) != color) map.SetShapePenColor(numbers[i], color);
        if (map.GetShapePenWidth(numbers[i]) != width) map.SetShapePenWidth(numbers[i], width);
    }
    // Numbers and kinds are stored together, in piece order, because the next call reads both with
    // one index.
    if (reuse) {
        reuse->layerId = layer;
        reuse->numbers = std::move(numbers);
        reuse->kinds.clear();
        for (const Piece& q : pieces) reuse->kinds.push_back(q.kind);
    }
}

VesselStyle OwnVesselLook(const VesselStyle& chosen, OwnFixState state, std::uint64_t seconds) {
    VesselStyle look = chosen;
    if (state == OwnFixState::Current) {
        look.current = true;
        look.note.clear();
        return look;
    }
    look.color = kAgedFixColour;
    look.current = false;
    // Aged with 12 seconds gives "No fix for 12 s"; Stopped gives an empty note, for which no text
    // piece is made.
    look.note = state == OwnFixState::Aged ? "No fix for " + std::to_string(seconds) + " s" : std::string();
    return look;
}

unsigned TrackColour(TrackFixClass c, const TrackStyle& style) {
    return c == TrackFixClass::Fix ? style.colorFix : c == TrackFixClass::Float ? style.colorFloat : 0x0000FFu;
}

bool DrawTrackPiece(CanvasModel& map, TrackFixClass c, const TrackStyle& style, GridXY to, GridXY from) {
    const int layer = map.FindLayer(TrackLayerName(c));
    if (layer < 0) return false;
    // A layer copied from another map or read from a project may not say so yet.
    if (!map.GetLayerKeepsColour(layer)) map.SetLayerKeepsColour(layer, true);
    const unsigned color = TrackColour(c, style);
    // Restyling gives every shape of the layer the style: only when it changes.
    if (map.GetLayerColor(layer) != color) map.SetLayerColor(layer, color);
    if (map.GetLayerPenWidth(layer) != style.width) map.SetLayerPenWidth(layer, style.width);
    if (style.lines)
        map.AddLine(to.Easting, to.Northing, from.Easting, from.Northing, layer);
    else
        map.AddPoint(to.Easting, to.Northing, layer);
    return true;
}

TrackRecorder::Step ExtendTrack(CanvasModel& map, TrackRecorder& recorder, GridXY t, int active, int fixQuality,
                                const TrackStyle& style) {
    // Asked before the recording switch is looked at, so the recorder follows the boat while
    // nothing is drawn.
    const TrackRecorder::Step step = recorder.Next(t.Easting, t.Northing, active, style.distance);
    if (step != TrackRecorder::Step::Segment || !style.recording) return step;
    DrawTrackPiece(map, FixClassOf(fixQuality), style, t, GridXY{recorder.FromX(), recorder.FromY()});
    return step;
}

}  // namespace nvs
