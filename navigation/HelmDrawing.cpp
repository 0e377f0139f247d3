#include "navigation/HelmDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "canvas/NCircle.h"
#include "canvas/NLine.h"
#include "canvas/NText.h"
#include "foundation/ExtraVessel.h"

namespace nvs {

namespace {

constexpr double kTiny = 1e-6;
constexpr double kChainageStep = 100.0;

double Bearing(double dx, double dy) { return std::atan2(dx, dy) * 180.0 / M_PI; }

TNPoint2 SegmentNormal(const TNPoint2& a, const TNPoint2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len <= kTiny) return {0, 0};
    return {-dy / len, dx / len};
}

bool SameLines(const std::vector<VertexList>& a, const std::vector<VertexList>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (size_t k = 0; k < a[i].size(); ++k)
            if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y) return false;
    }
    return true;
}

int FindOrAddLayer(CanvasModel& map, const char* name) {
    const int id = map.FindLayer(name);
    if (id >= 0) return id;
    // Adding makes the layer current; the helm map draws nothing with the mouse, but the
    // current layer is kept all the same.
    const int current = map.CurrentLayer;
    const int added = map.AddLayer(name);
    map.CurrentLayer = current;
    return added;
}

int AddStyledLine(CanvasModel& map, int layer, const HelmSegment& s, unsigned color, int width) {
    const int n = map.AddLine(s.a.x, s.a.y, s.b.x, s.b.y, layer);
    map.SetShapePenColor(n, color);
    map.SetShapePenWidth(n, width);
    return n;
}

// One vessel's symbol and, when asked, its arrows, each piece in the given style.
void AppendVessel(const HelmVesselSymbol& v, unsigned color, int width, bool arrows,
                  const std::vector<VertexList>* runlines, double pixel, std::vector<HelmPiece>& out) {
    std::vector<HelmSegment> lines;
    std::vector<double> radii;
    AppendVesselSymbol(v, lines, radii);
    if (arrows && runlines) AppendGuidanceArrows(v.centre, v.circles, *runlines, lines, pixel);
    for (const HelmSegment& l : lines) out.push_back({false, l.a.x, l.a.y, l.b.x, l.b.y, color, width});
    for (double r : radii) out.push_back({true, v.centre.x, v.centre.y, r, 0, color, width});
}

// Moves a shape to the piece's place; false when it is gone, elsewhere or of another kind.
bool MovePiece(CanvasModel& map, int layer, int number, const HelmPiece& q) {
    TNShape* s = map.ShapeById(number);
    if (s == nullptr || s->LayerId != layer) return false;
    if (q.Kind() == 2) {
        auto* t = dynamic_cast<TNText*>(s);
        if (t == nullptr) return false;
        if (t->X == q.a && t->Y == q.b && t->Text().view() == q.text) return true;
        t->X = q.a, t->Y = q.b;
        t->SetText(q.text);
    } else if (q.circle) {
        auto* c = dynamic_cast<TNCircle*>(s);
        if (c == nullptr) return false;
        if (c->CX == q.a && c->CY == q.b && c->Radius == q.c) return true;
        c->CX = q.a, c->CY = q.b, c->Radius = q.c;
    } else {
        auto* l = dynamic_cast<TNLine*>(s);
        if (l == nullptr || s->ShapeType != ShapeLine) return false;
        if (l->X1 == q.a && l->Y1 == q.b && l->X2 == q.c && l->Y2 == q.d) return true;
        l->X1 = q.a, l->Y1 = q.b, l->X2 = q.c, l->Y2 = q.d;
    }
    map.ShapeChanged(number);
    return true;
}

}  // namespace

// Puts the pieces on the layer: the shapes of the last tick are moved in place (adding and
// removing thousands of arrow lines at every tick would cost far more than drawing them, and
// would use up a new shape number for each), else the layer is emptied and filled again.
// On a layer of one style (ownStyle false) the order of its lines and circles changes no
// pixel, so the number of arrows may change from tick to tick: lines take the places of the
// last tick's lines and circles those of its circles, the surplus goes, the lack is added.
// Shapes in their own styles are reused only piece for piece in the same order.
void HelmMap::Place(CanvasModel& map, int layer, const std::vector<HelmPiece>& pieces, PlacedShapes& placed,
                    bool ownStyle) {
    const bool sameLayer = placed.layer == layer && map.Shapes().LayerCount(layer) == static_cast<int>(placed.numbers.size());
    bool reuse = sameLayer && (!ownStyle || placed.numbers.size() == pieces.size());
    const auto add = [&](const HelmPiece& q) {
        switch (q.Kind()) {
        case 2: return map.AddText(layer, q.text, q.a, q.b, 0);
        case 1: return map.AddCircle(q.a, q.b, q.c, layer);
        default: return map.AddLine(q.a, q.b, q.c, q.d, layer);
        }
    };
    std::vector<int> numbers(pieces.size(), -1);
    if (reuse) {
        // The placed shapes of each kind, in their order.
        std::vector<int> ofKind[3];
        for (size_t i = 0; i < placed.numbers.size(); ++i) ofKind[placed.kinds[i]].push_back(placed.numbers[i]);
        size_t next[3] = {0, 0, 0};
        for (size_t i = 0; reuse && i < pieces.size(); ++i) {
            const int kind = pieces[i].Kind();
            if (ownStyle) {
                if (placed.kinds[i] != kind) reuse = false;
                else numbers[i] = placed.numbers[i];
                next[kind]++;
            } else if (next[kind] < ofKind[kind].size()) {
                numbers[i] = ofKind[kind][next[kind]++];
            }
            if (reuse && numbers[i] >= 0) reuse = MovePiece(map, layer, numbers[i], pieces[i]);
        }
        if (reuse) {
            // The surplus goes, the last first: each removal then moves nothing after it.
            std::vector<int> surplus;
            for (int k = 0; k < 3; ++k)
                surplus.insert(surplus.end(), ofKind[k].begin() + static_cast<long>(next[k]), ofKind[k].end());
            std::sort(surplus.begin(), surplus.end(), [&](int a, int b) {
                return map.Shapes().OrderKey(map.ShapeById(a)) > map.Shapes().OrderKey(map.ShapeById(b));
            });
            for (int n : surplus) map.DeleteShape(n);
            for (size_t i = 0; i < pieces.size(); ++i)
                if (numbers[i] < 0) numbers[i] = add(pieces[i]);
        }
    }
    if (!reuse) {
        map.DeleteLayerShapes(layer);
        for (size_t i = 0; i < pieces.size(); ++i) numbers[i] = add(pieces[i]);
    }
    placed.layer = layer;
    placed.numbers = std::move(numbers);
    placed.kinds.assign(pieces.size(), 0);
    for (size_t i = 0; i < pieces.size(); ++i) placed.kinds[i] = pieces[i].Kind();
    if (!ownStyle) return;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int n = placed.numbers[i];
        if (map.GetShapePenColor(n) != pieces[i].color) map.SetShapePenColor(n, pieces[i].color);
        if (map.GetShapePenWidth(n) != pieces[i].width) map.SetShapePenWidth(n, pieces[i].width);
    }
}

void OrderChainage(const VertexList& line, TNPoint2 position, std::optional<double> travelDegrees,
                   ChainageOrder& order) {
    if (line.size() < 2 || !travelDegrees || !std::isfinite(*travelDegrees)) return;
    // The segment nearest the boat; on the extension beyond an end, that end's segment.
    double bestDistance = HUGE_VAL, ux = 0, uy = 0;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const TNPoint2 a = line[k], b = line[k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (len <= kTiny) continue;
        const double along = std::clamp(((position.x - a.x) * dx + (position.y - a.y) * dy) / (len * len), 0.0, 1.0);
        const double distance = std::hypot(a.x + along * dx - position.x, a.y + along * dy - position.y);
        if (distance < bestDistance) bestDistance = distance, ux = dx / len, uy = dy / len;
    }
    if (!(bestDistance < HUGE_VAL)) return;
    const double h = *travelDegrees * M_PI / 180.0;
    // Cosine of the angle between the travel and the segment's stored direction.
    const double along = std::sin(h) * ux + std::cos(h) * uy;
    if (!order.decided) {
        order.decided = true;
        // Across the line to rounding: the stored order.
        order.reversed = along < -1e-9;
        return;
    }
    const double withChainage = order.reversed ? -along : along;
    if (withChainage < std::cos(kChainageSwapDegrees * M_PI / 180.0)) order.reversed = !order.reversed;
}

void TravelFromFixes::Update(TNPoint2 position) {
    if (!hasAnchor) {
        hasAnchor = true;
        anchor = position;
        return;
    }
    const double dx = position.x - anchor.x, dy = position.y - anchor.y;
    if (std::hypot(dx, dy) < kTravelStep) return;
    degrees = Bearing(dx, dy);
    anchor = position;
}

std::vector<bool> OrderRunlines(HelmChainage& state, const std::vector<VertexList>& lines, TNPoint2 position,
                                std::optional<double> headingDegrees) {
    if (!SameLines(state.lines, lines)) {
        state.lines = lines;
        state.orders.assign(lines.size(), ChainageOrder{});
    }
    state.travel.Update(position);
    const std::optional<double> travel = headingDegrees ? headingDegrees : state.travel.degrees;
    std::vector<bool> reversed(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i) {
        OrderChainage(lines[i], position, travel, state.orders[i]);
        reversed[i] = state.orders[i].reversed;
    }
    return reversed;
}

CorridorGeometry BuildCorridor(const VertexList& line, double w) {
    CorridorGeometry g;
    const size_t n = line.size();
    if (n < 2) return g;
    g.left.resize(n);
    g.right.resize(n);
    for (size_t i = 0; i < n; ++i) {
        TNPoint2 normal;
        if (i == 0) {
            normal = SegmentNormal(line[0], line[1]);
        } else if (i == n - 1) {
            normal = SegmentNormal(line[n - 2], line[n - 1]);
        } else {
            const TNPoint2 a = SegmentNormal(line[i - 1], line[i]), b = SegmentNormal(line[i], line[i + 1]);
            normal = {a.x + b.x, a.y + b.y};
            const double len = std::hypot(normal.x, normal.y);
            if (len > kTiny) normal = {normal.x / len, normal.y / len};
        }
        g.left[i] = {line[i].x + w * normal.x, line[i].y + w * normal.y};
        g.right[i] = {line[i].x - w * normal.x, line[i].y - w * normal.y};
    }
    double start = 0, next = 0;
    for (size_t k = 0; k + 1 < n; ++k) {
        const TNPoint2 a = line[k], b = line[k + 1];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len < kTiny) continue;
        const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
        const double nx = -uy, ny = ux;
        while (next <= start + len + kTiny) {
            if (next - start >= -kTiny) {
                const double t = next - start;
                const TNPoint2 p{a.x + ux * t, a.y + uy * t};
                CorridorTick tick;
                tick.across = {{p.x + w * nx, p.y + w * ny}, {p.x - w * nx, p.y - w * ny}};
                tick.labelAt = {p.x + 1.2 * w * nx, p.y + 1.2 * w * ny};
                tick.label = "KP" + std::to_string(static_cast<long long>(next + 0.5));
                g.ticks.push_back(std::move(tick));
            }
            next += kChainageStep;
        }
        start += len;
    }
    return g;
}

void AppendGuidanceArrows(TNPoint2 c, const RangeCircles& circles, const std::vector<VertexList>& runlines,
                          std::vector<HelmSegment>& out, double mergeDistance) {
    std::unordered_set<std::uint64_t> tips;
    double r0 = circles.radius + (std::max(circles.amount, 1) - 1) * circles.interval;
    if (r0 <= 0) r0 = circles.radius > 0 ? circles.radius : 10.0;
    const double length = circles.interval > 0 ? circles.interval : 0.45 * r0;
    const double head = 0.3 * 0.45 * r0;
    for (const VertexList& line : runlines) {
        if (line.size() < 2) continue;
        for (const TNPoint2& p : {line.front(), line.back()}) {
            const double dx = p.x - c.x, dy = p.y - c.y;
            const double d = std::hypot(dx, dy);
            if (d < kTiny) continue;
            const double ux = dx / d, uy = dy / d;
            const TNPoint2 s{c.x + r0 * ux, c.y + r0 * uy};
            const TNPoint2 t{s.x + length * ux, s.y + length * uy};
            if (mergeDistance > 0) {
                // Cells of the merge distance, keyed by the tip's offset from the vessel.
                const auto cell = [mergeDistance](double v) {
                    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(v / mergeDistance))));
                };
                if (!tips.insert(cell(t.x - c.x) << 32 | cell(t.y - c.y)).second) continue;
            }
            const double px = -uy * 0.6 * head, py = ux * 0.6 * head;
            out.push_back({s, t});
            out.push_back({t, {t.x - head * ux + px, t.y - head * uy + py}});
            out.push_back({t, {t.x - head * ux - px, t.y - head * uy - py}});
        }
    }
}

void AppendVesselSymbol(const HelmVesselSymbol& v, std::vector<HelmSegment>& lines, std::vector<double>& radii) {
    const TNPoint2 c = v.centre;
    if (!v.hasHeading) {
        const double k = v.side * M_SQRT1_2;
        lines.push_back({{c.x - k, c.y - k}, {c.x + k, c.y + k}});
        lines.push_back({{c.x - k, c.y + k}, {c.x + k, c.y - k}});
        for (int i = 0; i < v.circles.amount; ++i) radii.push_back(v.circles.radius + i * v.circles.interval);
        return;
    }
    const double h = v.headingDegrees * M_PI / 180.0;
    const TNPoint2 bow{c.x + v.bow * std::sin(h), c.y + v.bow * std::cos(h)};
    const TNPoint2 starboard{c.x + v.side * std::sin(h + M_PI / 2), c.y + v.side * std::cos(h + M_PI / 2)};
    const TNPoint2 port{c.x + v.side * std::sin(h - M_PI / 2), c.y + v.side * std::cos(h - M_PI / 2)};
    lines.push_back({c, bow});
    lines.push_back({c, starboard});
    lines.push_back({c, port});
    lines.push_back({bow, starboard});
    lines.push_back({bow, port});
    const int circles = std::clamp(v.circles.amount, 0, kMostRangeCircles);
    for (int i = 0; i < circles; ++i) radii.push_back(v.circles.radius + i * v.circles.interval);
}

bool HelmMap::DrawCorridor(CanvasModel& map, const HelmCorridorInput& in) {
    const int layer = FindOrAddLayer(map, "~~Norvik Motorway");
    if (layer < 0) return false;
    // The corridor changes seldom: it belongs in the cached picture, not among the shapes
    // painted again at every repaint (a thousand runlines bring tens of thousands of them).
    if (map.GetLayerLive(layer)) map.SetLayerLive(layer, false);
    static const std::vector<VertexList> none;
    const std::vector<VertexList>& lines = in.runlines ? *in.runlines : none;
    std::vector<bool> reversed(lines.size(), false);
    if (in.hasFix) {
        const std::optional<double> heading = in.hasHeading ? std::optional<double>(in.headingDegrees) : std::nullopt;
        if (in.chainage != nullptr) {
            reversed = OrderRunlines(*in.chainage, lines, {in.fixX, in.fixY}, heading);
        } else {
            for (size_t i = 0; i < lines.size(); ++i) {
                ChainageOrder fresh;
                OrderChainage(lines[i], {in.fixX, in.fixY}, heading, fresh);
                reversed[i] = fresh.reversed;
            }
        }
    } else if (in.chainage != nullptr && SameLines(in.chainage->lines, lines)) {
        // Without a fix the lines keep the order they had.
        for (size_t i = 0; i < lines.size() && i < in.chainage->orders.size(); ++i)
            reversed[i] = in.chainage->orders[i].reversed;
    }

    // Still the corridor drawn last time, on a layer that still holds it?
    const TNShape* first = firstShape_ > 0 ? map.ShapeById(firstShape_) : nullptr;
    const bool intact = corridorLayer_ == layer && map.Shapes().LayerCount(layer) == shapeCount_ &&
                        (shapeCount_ == 0 || (first != nullptr && first->LayerId == layer));
    if (intact && halfWidth_ == in.halfWidth && thick_ == in.thick && reversed_ == reversed && SameLines(lines_, lines))
        return false;

    map.DeleteLayerShapes(layer);
    const int edgeWidth = in.thick ? 5 : 2;
    int firstShape = -1, count = 0;
    auto note = [&](int n) {
        if (firstShape < 0) firstShape = n;
        ++count;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() < 2) continue;
        VertexList line = lines[i];
        if (reversed[i]) std::reverse(line.begin(), line.end());
        const CorridorGeometry g = BuildCorridor(line, in.halfWidth);
        for (const VertexList* edge : {&g.left, &g.right}) {
            const int n = map.AddPolyline(*edge, layer, 0);
            if (n < 0) continue;
            map.SetShapePenColor(n, kCorridorEdgeColor);
            map.SetShapePenWidth(n, edgeWidth);
            note(n);
        }
        for (const CorridorTick& t : g.ticks) {
            note(AddStyledLine(map, layer, t.across, kCorridorTickColor, 1));
            const int n = map.AddText(layer, t.label, t.labelAt.x, t.labelAt.y, 0);
            map.SetShapePenColor(n, kCorridorTickColor);
            note(n);
        }
    }
    lines_ = lines;
    reversed_ = std::move(reversed);
    halfWidth_ = in.halfWidth;
    thick_ = in.thick;
    corridorLayer_ = layer;
    firstShape_ = firstShape;
    shapeCount_ = count;
    ++builds_;
    return true;
}

void HelmMap::DrawVessels(CanvasModel& map, const HelmVesselsInput& in) {
    const int vesselLayer = FindOrAddLayer(map, "~~Norvik Vessel");
    if (vesselLayer < 0) return;
    std::vector<HelmPiece> pieces;
    // One pixel of the current view: arrows closer than that draw the same picture.
    const double pixel = map.Width() > 0 ? std::fabs(map.ViewRight - map.ViewLeft) / map.Width() : 0;
    if (in.hasFix) {
        if (map.GetLayerColor(vesselLayer) != in.color) map.SetLayerColor(vesselLayer, in.color);
        if (map.GetLayerPenWidth(vesselLayer) != in.width) map.SetLayerPenWidth(vesselLayer, in.width);
        // A boat whose fix has aged points no way to go.
        AppendVessel(in.main, in.color, in.width, in.mainArrows && in.current, in.runlines, pixel, pieces);
    }
    if (in.hasFix && !in.current && !in.note.empty()) {
        const HelmVesselSymbol& v = in.main;
        const double h = v.headingDegrees * M_PI / 180.0;
        HelmPiece note;
        note.a = v.centre.x + v.bow * std::sin(h);
        note.b = v.centre.y + v.bow * std::cos(h);
        note.color = in.color;
        note.text = in.note;
        pieces.push_back(std::move(note));
    }
    Place(map, vesselLayer, pieces, vessel_, false);

    // The extra boats stand on the helm map as on the main map, the own fix or none.
    const int extraLayer = FindOrAddLayer(map, "~~Norvik ExtraVessels");
    if (extraLayer >= 0) {
        // Each boat keeps its own colour on the shared layer: the style is the shape's.
        pieces.clear();
        for (const HelmExtraVessel& e : in.extras)
            AppendVessel(e.symbol, e.color, in.width, e.followed && in.extraArrows, in.runlines, pixel, pieces);
        Place(map, extraLayer, pieces, extras_, true);
    }

    // Without the own boat's position the view keeps its place, unless it follows another boat.
    if (!in.hasFix && !in.targetIsExtra) return;
    const TNPoint2 target = in.targetIsExtra ? in.target : in.main.centre;
    const double heading = in.targetIsExtra ? in.targetHeading : in.main.headingDegrees;
    // Only a real change of view marks the cached picture for a rebuild.
    if (in.follow) {
        // Centred on this target before, and the view not zoomed or panned since?
        const bool centred = centred_ && centredOn_.x == target.x && centredOn_.y == target.y &&
                             map.ViewLeft == viewLeft_ && map.ViewRight == viewRight_ &&
                             map.ViewTop == viewTop_ && map.ViewBottom == viewBottom_;
        if (!centred) {
            map.CenterOn(target.x, target.y);
            centred_ = true;
            centredOn_ = target;
            viewLeft_ = map.ViewLeft, viewRight_ = map.ViewRight, viewTop_ = map.ViewTop, viewBottom_ = map.ViewBottom;
        }
    }
    if (!map.HasRotationCenter || map.RotationCenterX != target.x || map.RotationCenterY != target.y)
        map.SetRotationCenter(target.x, target.y);
    if (!in.headUp)
        map.SetRotation(0.0);
    else if (in.targetIsExtra ? in.targetHasHeading : in.main.hasHeading)
        map.SetRotation(heading);
}

}  // namespace nvs
