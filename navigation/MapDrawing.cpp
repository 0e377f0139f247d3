#include "navigation/MapDrawing.h"

#include <cmath>

#include "canvas/NCircle.h"
#include "canvas/NLine.h"
#include "canvas/NText.h"

namespace nvs {

GridXY SensorGridPoint(GridXY a, double g, const VesselSensor& s) {
    const double sg = std::sin(g), cg = std::cos(g);
    return {a.x + s.OffsetY * sg + s.OffsetX * cg, a.y + s.OffsetY * cg - s.OffsetX * sg};
}

GridXY TrackedGridPoint(GridXY antenna, double g, const std::vector<VesselSensor>& sensors, int active) {
    if (active >= 0 && active < static_cast<int>(sensors.size()))
        return SensorGridPoint(antenna, g, sensors[static_cast<size_t>(active)]);
    return antenna;
}

std::string ShortLabel(const std::string& name) {
    size_t i = 0;
    int count = 0;
    while (i < name.size() && count < 3) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i += len;
        ++count;
    }
    return name.substr(0, std::min(i, name.size()));
}

namespace {

enum Kind { kLine = 1, kCircle = 2, kText = 3 };

struct Piece {
    int kind = kLine;
    double a = 0, b = 0, c = 0, d = 0;  // line ends; circle centre and radius; text position
    std::string text;
    bool ownColor = false;  // markers keep their own colour and a width of 2
    unsigned color = 0;
};

void MarkerPieces(std::vector<Piece>& out, GridXY p, double r, double cross, unsigned color, const std::string& label,
                  double labelOffset, bool showLabels) {
    out.push_back({kCircle, p.x, p.y, r, 0, {}, true, color});
    out.push_back({kLine, p.x - cross, p.y, p.x + cross, p.y, {}, true, color});
    out.push_back({kLine, p.x, p.y - cross, p.x, p.y + cross, {}, true, color});
    if (showLabels && !label.empty()) out.push_back({kText, p.x + labelOffset, p.y + labelOffset, 0, 0, label, true, color});
}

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
        t->Text = q.text;
    }
    map.ShapeChanged(number);
    return true;
}

}  // namespace

void DrawOwnVessel(CanvasModel& map, int layer, GridXY antenna, double g, const std::vector<VesselSensor>& sensors,
                   int active, const VesselStyle& style, VesselShapes* reuse) {
    if (layer < 0 || map.LayerById(layer) == nullptr) return;
    std::vector<Piece> pieces;
    if (!(antenna.x == 0 && antenna.y == 0)) {
        const GridXY t = TrackedGridPoint(antenna, g, sensors, active);
        const VesselSymbolSize& z = style.size;
        const GridXY b{t.x + z.bowArrow * std::sin(g), t.y + z.bowArrow * std::cos(g)};
        const GridXY r{t.x + z.sideArrow * std::sin(g + M_PI / 2), t.y + z.sideArrow * std::cos(g + M_PI / 2)};
        const GridXY l{t.x + z.sideArrow * std::sin(g - M_PI / 2), t.y + z.sideArrow * std::cos(g - M_PI / 2)};
        pieces.push_back({kLine, t.x, t.y, b.x, b.y});
        pieces.push_back({kLine, t.x, t.y, r.x, r.y});
        pieces.push_back({kLine, t.x, t.y, l.x, l.y});
        pieces.push_back({kLine, b.x, b.y, r.x, r.y});
        pieces.push_back({kLine, b.x, b.y, l.x, l.y});
        for (int k = 0; k < z.circles && k < 1000; ++k) pieces.push_back({kCircle, t.x, t.y, z.firstRadius + k * z.interval});
        const bool sensorTracked = active >= 0 && active < static_cast<int>(sensors.size());
        if (sensorTracked) MarkerPieces(pieces, antenna, 3.0, 4.5, style.color, "GPS", 6.75, style.showLabels);
        for (size_t i = 0; i < sensors.size(); ++i) {
            const VesselSensor& s = sensors[i];
            if (!s.Visible || static_cast<int>(i) == active) continue;
            const double radius = s.MarkerSize * 0.5;
            MarkerPieces(pieces, SensorGridPoint(antenna, g, s), radius, 1.5 * radius, s.Color, ShortLabel(s.Name),
                         2.25 * radius, style.showLabels);
        }
    }

    bool reused = reuse != nullptr && reuse->layerId == layer && reuse->numbers.size() == pieces.size() &&
                  !pieces.empty() && map.Shapes().LayerCount(layer) == static_cast<int>(pieces.size());
    for (size_t i = 0; reused && i < pieces.size(); ++i)
        reused = reuse->kinds[i] == pieces[i].kind && MovePiece(map, layer, reuse->numbers[i], pieces[i]);
    std::vector<int> numbers;
    if (!reused) {
        map.DeleteLayerShapes(layer);
        numbers.reserve(pieces.size());
        for (const Piece& q : pieces) numbers.push_back(AddPiece(map, layer, q));
    } else {
        numbers = reuse->numbers;
    }
    if (map.GetLayerColor(layer) != style.color) map.SetLayerColor(layer, style.color);
    if (map.GetLayerPenWidth(layer) != style.width) map.SetLayerPenWidth(layer, style.width);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const unsigned color = pieces[i].ownColor ? pieces[i].color : style.color;
        const int width = pieces[i].ownColor ? 2 : style.width;
        if (map.GetShapePenColor(numbers[i]) != color) map.SetShapePenColor(numbers[i], color);
        if (map.GetShapePenWidth(numbers[i]) != width) map.SetShapePenWidth(numbers[i], width);
    }
    if (reuse) {
        reuse->layerId = layer;
        reuse->numbers = std::move(numbers);
        reuse->kinds.clear();
        for (const Piece& q : pieces) reuse->kinds.push_back(q.kind);
    }
}

TrackRecorder::Step ExtendTrack(CanvasModel& map, TrackRecorder& recorder, GridXY t, int active, int fixQuality,
                                const TrackStyle& style) {
    const TrackRecorder::Step step = recorder.Next(t.x, t.y, active, style.distance);
    if (step != TrackRecorder::Step::Segment || !style.recording) return step;
    const TrackFixClass c = FixClassOf(fixQuality);
    const int layer = map.FindLayer(TrackLayerName(c));
    if (layer < 0) return step;
    const unsigned color = c == TrackFixClass::Fix ? style.colorFix : c == TrackFixClass::Float ? style.colorFloat : 0x0000FFu;
    if (map.GetLayerColor(layer) != color) map.SetLayerColor(layer, color);
    if (map.GetLayerPenWidth(layer) != style.width) map.SetLayerPenWidth(layer, style.width);
    if (style.lines)
        map.AddLine(t.x, t.y, recorder.FromX(), recorder.FromY(), layer);
    else
        map.AddPoint(t.x, t.y, layer);
    return step;
}

}  // namespace nvs
