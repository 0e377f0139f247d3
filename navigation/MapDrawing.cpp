#include "navigation/MapDrawing.h"

#include <cmath>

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

void Marker(CanvasModel& map, int layer, GridXY p, double r, double cross, unsigned color, const std::string& label,
            double labelOffset, bool showLabels) {
    const int shapes[] = {map.AddCircle(p.x, p.y, r, layer), map.AddLine(p.x - cross, p.y, p.x + cross, p.y, layer),
                          map.AddLine(p.x, p.y - cross, p.x, p.y + cross, layer)};
    for (int n : shapes) {
        map.SetShapePenColor(n, color);
        map.SetShapePenWidth(n, 2);
    }
    if (showLabels && !label.empty()) {
        const int t = map.AddText(layer, label, p.x + labelOffset, p.y + labelOffset, 0);
        map.SetShapePenColor(t, color);
    }
}

}  // namespace

void DrawOwnVessel(CanvasModel& map, int layer, GridXY antenna, double g, const std::vector<VesselSensor>& sensors,
                   int active, const VesselStyle& style) {
    if (layer < 0 || map.LayerById(layer) == nullptr) return;
    map.DeleteLayerShapes(layer);
    if (antenna.x == 0 && antenna.y == 0) return;
    map.SetLayerColor(layer, style.color);
    map.SetLayerPenWidth(layer, style.width);
    const GridXY t = TrackedGridPoint(antenna, g, sensors, active);
    const VesselSymbolSize& z = style.size;
    const GridXY b{t.x + z.bowArrow * std::sin(g), t.y + z.bowArrow * std::cos(g)};
    const GridXY r{t.x + z.sideArrow * std::sin(g + M_PI / 2), t.y + z.sideArrow * std::cos(g + M_PI / 2)};
    const GridXY l{t.x + z.sideArrow * std::sin(g - M_PI / 2), t.y + z.sideArrow * std::cos(g - M_PI / 2)};
    map.AddLine(t.x, t.y, b.x, b.y, layer);
    map.AddLine(t.x, t.y, r.x, r.y, layer);
    map.AddLine(t.x, t.y, l.x, l.y, layer);
    map.AddLine(b.x, b.y, r.x, r.y, layer);
    map.AddLine(b.x, b.y, l.x, l.y, layer);
    for (int k = 0; k < z.circles && k < 1000; ++k) map.AddCircle(t.x, t.y, z.firstRadius + k * z.interval, layer);

    const bool sensorTracked = active >= 0 && active < static_cast<int>(sensors.size());
    if (sensorTracked) Marker(map, layer, antenna, 3.0, 4.5, style.color, "GPS", 6.75, style.showLabels);
    for (size_t i = 0; i < sensors.size(); ++i) {
        const VesselSensor& s = sensors[i];
        if (!s.Visible || static_cast<int>(i) == active) continue;
        const double radius = s.MarkerSize * 0.5;
        Marker(map, layer, SensorGridPoint(antenna, g, s), radius, 1.5 * radius, s.Color, ShortLabel(s.Name),
               2.25 * radius, style.showLabels);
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
