// The helmsman map's geometry and drawing on a canvas model: chainage ticks and labels,
// the chainage's order kept by the way the boat travels, the corridor at a bend, guidance arrows, the
// corridor built again only when it changes, and the extra vessels' own colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include <QImage>
#include <QPainter>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/NCircle.h"
#include "canvas/NLine.h"
#include "canvas/NText.h"
#include "navigation/HelmDrawing.h"

using namespace nvs;

namespace {

std::vector<std::string> Labels(const CorridorGeometry& g) {
    std::vector<std::string> out;
    for (const CorridorTick& t : g.ticks) out.push_back(t.label);
    return out;
}

// A layer's shapes as what draws them (kind, points, pen, box), sorted: two layers that
// give the same list draw the same picture, whatever their shapes' numbers and order.
std::vector<std::string> LayerDrawing(const CanvasModel& map, int layer) {
    std::vector<std::string> out;
    char text[320];
    for (int n : map.GetLayerShapeNumbers(layer)) {
        const TNShape* s = map.ShapeById(n);
        if (const auto* l = dynamic_cast<const TNLine*>(s))
            std::snprintf(text, sizeof text, "line %a %a %a %a", l->X1, l->Y1, l->X2, l->Y2);
        else if (const auto* c = dynamic_cast<const TNCircle*>(s))
            std::snprintf(text, sizeof text, "circle %a %a %a", c->CX, c->CY, c->Radius);
        else
            std::snprintf(text, sizeof text, "type %d", s->ShapeType);
        std::string line = text;
        std::snprintf(text, sizeof text, " pen %06x %d brush %06x %d shown %d selected %d box %a %a %a %a",
                      s->PenColor(), s->PenWidth(), s->BrushColor(), s->BrushStyle(), s->Visible, s->Selected, s->MinX,
                      s->MinY, s->MaxX, s->MaxY);
        out.push_back(line + text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The shapes of one list not in the other, a few of each; empty when they draw alike.
std::string DrawingDifference(const std::vector<std::string>& kept, const std::vector<std::string>& fresh) {
    std::vector<std::string> onlyKept, onlyFresh;
    std::set_difference(kept.begin(), kept.end(), fresh.begin(), fresh.end(), std::back_inserter(onlyKept));
    std::set_difference(fresh.begin(), fresh.end(), kept.begin(), kept.end(), std::back_inserter(onlyFresh));
    if (onlyKept.empty() && onlyFresh.empty()) return {};
    std::ostringstream out;
    out << onlyKept.size() << " only among the reused shapes, " << onlyFresh.size() << " only among the fresh ones";
    for (size_t i = 0; i < std::min<size_t>(3, onlyKept.size()); ++i) out << "\n  reused: " << onlyKept[i];
    for (size_t i = 0; i < std::min<size_t>(3, onlyFresh.size()); ++i) out << "\n  fresh:  " << onlyFresh[i];
    return out.str();
}

// Where two pictures of one size differ: how many pixels, within which box, the first few.
std::string PictureDifference(const QImage& a, const QImage& b) {
    std::ostringstream out;
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (count < 6) out << " (" << x << "," << y << ") " << std::hex << a.pixel(x, y) << "/" << b.pixel(x, y) << std::dec;
            ++count;
            box |= QRect(x, y, 1, 1);
        }
    std::ostringstream head;
    head << count << " pixels differ within x " << box.left() << ".." << box.right() << ", y " << box.top() << ".."
         << box.bottom() << ":" << out.str();
    return head.str();
}

}  // namespace

TEST(HelmDrawing, ChainageTicksEveryHundredMetres) {
    // 250 m due north, W = 10: ticks at 0, 100, 200 across the corridor, labels to the left.
    const CorridorGeometry g = BuildCorridor({{0, 0}, {0, 250}}, 10);
    EXPECT_EQ(Labels(g), (std::vector<std::string>{"KP0", "KP100", "KP200"}));
    ASSERT_EQ(g.ticks.size(), 3u);
    EXPECT_NEAR(g.ticks[1].across.a.x, -10, 1e-12);
    EXPECT_NEAR(g.ticks[1].across.b.x, 10, 1e-12);
    EXPECT_NEAR(g.ticks[1].across.a.y, 100, 1e-12);
    EXPECT_NEAR(g.ticks[2].labelAt.x, -12, 1e-12);
    ASSERT_EQ(g.left.size(), 2u);
    EXPECT_NEAR(g.left[0].x, -10, 1e-12);
    EXPECT_NEAR(g.right[1].x, 10, 1e-12);
    // A tick on a joint is drawn once; 100 m + 100 m gives KP0, KP100, KP200.
    EXPECT_EQ(Labels(BuildCorridor({{0, 0}, {100, 0}, {200, 0}}, 5)),
              (std::vector<std::string>{"KP0", "KP100", "KP200"}));
    // A right-angle bend: the inner edge point lies W from the vertex along the bisector.
    const CorridorGeometry bend = BuildCorridor({{0, 0}, {100, 0}, {100, 100}}, 10);
    const double d = 10 / std::sqrt(2.0);
    EXPECT_NEAR(bend.left[1].x, 100 - d, 1e-9);
    EXPECT_NEAR(bend.left[1].y, d, 1e-9);
    EXPECT_TRUE(BuildCorridor({{0, 0}}, 10).ticks.empty());
}

// The order of a runline's chainage, tick after tick: each step gives the boat's position and
// direction of travel and the order expected after it.
TEST(HelmDrawing, ChainageRunsTheWayTheBoatTravelsAndHoldsUntilItClearlyTurns) {
    struct Step {
        TNPoint2 at;
        std::optional<double> travel;
        bool reversed;
    };
    struct Case {
        const char* name;
        VertexList line;
        std::vector<Step> steps;
    };
    // 1,110 m due north; the boat runs in 0.3 m beside its extension, where both ends lie
    // within a degree of dead ahead.
    const VertexList north{{0, 0}, {0, 1110}};
    const auto wavering = [](double fromY, double stepY, double heading, bool reversed) {
        std::vector<Step> steps;
        for (int i = 0; i < 8; ++i) steps.push_back({{0.3, fromY + i * stepY}, heading + (i % 2 ? 0.5 : -0.5), reversed});
        return steps;
    };
    const Case cases[] = {
        {"west of the start heading north", north, {{{-50, 0}, 0, false}}},
        {"west of the start heading south", north, {{{-50, 0}, 180, true}}},
        {"south-south-east given past a full turn", north, {{{-50, 0}, 360 + 170, true}}},
        {"north-north-west given below 0", north, {{{-50, 0}, -20, false}}},
        {"a single vertex is left alone", {{0, 0}}, {{{-50, 0}, 180, false}}},
        {"a line of no length is left alone", {{5, 5}, {5, 5}}, {{{-50, 0}, 180, false}}},
        {"running in along the extension, heading within half a degree", north, wavering(-60, 5, 0, false)},
        {"running in from beyond the far end, heading within half a degree", north, wavering(1170, -5, 180, true)},
        {"turned round for the next pass: swaps past 120 degrees",
         north,
         {{{0.3, 1100}, 0, false},
          {{5, 1120}, 60, false},
          {{10, 1125}, 119, false},
          {{15, 1120}, 121, true},
          {{10, 1110}, 180, true},
          {{0.3, 1000}, 180.5, true}}},
        {"and turned back: swaps past 120 degrees from south",
         north,
         {{{0, 10}, 180, true}, {{0, 0}, 90, true}, {{0, -5}, 61, true}, {{0, -5}, 59, false}}},
        {"across the line keeps the order it had",
         north,
         {{{0, 500}, 0, false},
          {{0, 500}, 89.5, false},
          {{0, 500}, 90.5, false},
          {{0, 500}, 269.5, false},
          {{0, 500}, 270.5, false},
          {{0, 500}, 150, true}}},
        {"first seen across: the stored order, held while it wavers",
         north,
         {{{-30, 500}, 90, false}, {{-20, 500}, 270, false}, {{-10, 500}, 90.5, false}, {{0, 500}, 269.5, false}}},
        {"first seen across the other way, to rounding",
         north,
         {{{-30, 500}, 270, false}}},
        {"no direction known: undecided, then decided, then kept",
         north,
         {{{0, -50}, std::nullopt, false}, {{0, -50}, 180, true}, {{0, -50}, std::nullopt, true}}},
        {"a bent line: the segment nearest the boat decides",
         {{0, 0}, {0, 500}, {100, 500}, {100, 0}},
         {{{100.3, 250}, 180, false}}},
        {"a bent line, the boat on its first leg heading south",
         {{0, 0}, {0, 500}, {100, 500}, {100, 0}},
         {{{0.3, 250}, 180, true}}},
        {"a bent line, beyond its last end running up it",
         {{0, 0}, {0, 500}, {100, 500}, {100, 0}},
         {{{100.3, -40}, 0.5, true}, {{100.3, -35}, -0.5, true}}},
    };
    for (const Case& c : cases) {
        ChainageOrder order;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            OrderChainage(c.line, s.at, s.travel, order);
            EXPECT_EQ(order.reversed, s.reversed) << c.name << ", step " << i;
        }
    }
}

TEST(HelmDrawing, TravelFromFixesIsTheCourseMadeGood) {
    TravelFromFixes t;
    t.Update({100, 100});
    EXPECT_FALSE(t.degrees.has_value());
    // 3 m a fix to the south: no direction until 10 m are made good, then south.
    for (int i = 1; i <= 3; ++i) {
        t.Update({100, 100 - 3.0 * i});
        EXPECT_FALSE(t.degrees.has_value()) << i;
    }
    t.Update({100, 88});
    ASSERT_TRUE(t.degrees.has_value());
    EXPECT_NEAR(std::fabs(*t.degrees), 180, 1e-9);
    // Lying still, the fix wandering by a metre: the direction stays.
    for (int i = 0; i < 20; ++i) t.Update({100 + (i % 2 ? 1.0 : -1.0), 88 + (i % 3 - 1) * 0.7});
    EXPECT_NEAR(std::fabs(*t.degrees), 180, 1e-9);
    // Off to the east.
    t.Update({112, 88});
    EXPECT_NEAR(*t.degrees, 90, 1e-9);
}

TEST(HelmDrawing, RunlineOrdersWithoutAHeadingFollowTheBoatsMotionAndStartAfreshForNewLines) {
    HelmChainage state;
    std::vector<VertexList> lines{{{0, 0}, {0, 1110}}, {{50, 1110}, {50, 0}}};
    // No heading: running north up the first line's extension, 2 m a tick.
    std::vector<bool> reversed;
    for (int i = 0; i < 30; ++i) reversed = OrderRunlines(state, lines, {0.3, -80.0 + 2 * i}, std::nullopt);
    EXPECT_EQ(reversed, (std::vector<bool>{false, true}));
    // It stops and its fix wanders: nothing changes.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(OrderRunlines(state, lines, {0.3 + (i % 2) * 0.8, -22.0 - (i % 3) * 0.6}, std::nullopt),
                  (std::vector<bool>{false, true}));
    // Turned round, 20 m south: both lines swap once the motion shows it.
    for (int i = 1; i <= 10; ++i) {
        reversed = OrderRunlines(state, lines, {0.3, -22.0 - 2 * i}, std::nullopt);
        if (i < 4) EXPECT_EQ(reversed, (std::vector<bool>{false, true})) << i;
    }
    EXPECT_EQ(reversed, (std::vector<bool>{true, false}));
    // A heading, when there is one, leads.
    EXPECT_EQ(OrderRunlines(state, lines, {0.3, -42}, 0.0), (std::vector<bool>{false, true}));
    // The same lines chosen again keep their orders, even with the boat across them; other
    // lines start afresh.
    const std::vector<VertexList> same = lines;
    EXPECT_EQ(OrderRunlines(state, same, {0.3, -42}, 95.0), (std::vector<bool>{false, true}));
    lines[1] = {{50, 0}, {50, 1110}};
    EXPECT_EQ(OrderRunlines(state, lines, {0.3, -42}, 95.0), (std::vector<bool>{true, true}));
}

TEST(HelmDrawing, GuidanceArrowsFromTheOutermostCircle) {
    struct Case {
        const char* name;
        RangeCircles circles;
        double start, length;
    };
    const Case cases[] = {
        {"two circles", {10, 10, 2}, 20, 10},
        {"no circles at all", {0, 0, 0}, 10, 4.5},
        {"radius only", {8, 0, 3}, 8, 3.6},
    };
    for (const Case& c : cases) {
        std::vector<HelmSegment> out;
        AppendGuidanceArrows({0, 0}, c.circles, {{{0, 100}, {300, 0}}, {{5, 5}}}, out);
        ASSERT_EQ(out.size(), 6u) << c.name;  // two ends, three lines each; the short line none
        EXPECT_NEAR(out[0].a.y, c.start, 1e-9) << c.name;
        EXPECT_NEAR(out[0].b.y, c.start + c.length, 1e-9) << c.name;
        EXPECT_NEAR(out[3].a.x, c.start, 1e-9) << c.name;
        EXPECT_NEAR(out[3].b.x, c.start + c.length, 1e-9) << c.name;
        // The head: back from the tip by 0.135 R0, half-width 0.6 of that.
        const double h = 0.135 * c.start;
        EXPECT_NEAR(out[1].b.y, c.start + c.length - h, 1e-9) << c.name;
        EXPECT_NEAR(std::fabs(out[1].b.x), 0.6 * h, 1e-9) << c.name;
    }
}

TEST(HelmDrawing, CorridorBuiltOnlyWhenItChanges) {
    CanvasModel map;
    HelmMap helm;
    std::vector<VertexList> lines{{{0, 0}, {0, 250}}};
    HelmCorridorInput in;
    in.runlines = &lines;
    in.halfWidth = 10;
    in.hasFix = true;
    in.fixX = -50;
    in.fixY = -50;
    in.headingDegrees = 0;
    EXPECT_TRUE(helm.DrawCorridor(map, in));
    const int layer = map.FindLayer("~~Norvik Motorway");
    ASSERT_GE(layer, 0);
    const std::vector<int> shapes = map.GetLayerShapeNumbers(layer);
    ASSERT_EQ(shapes.size(), 2u + 3u * 2u);
    EXPECT_EQ(map.GetShapePenColor(shapes[0]), kCorridorEdgeColor);
    EXPECT_EQ(map.GetShapePenWidth(shapes[0]), 2);
    EXPECT_EQ(map.GetShapePenColor(shapes[2]), kCorridorTickColor);
    // Ticks: the vessel moves and turns a little; nothing to build.
    for (int i = 0; i < 50; ++i) {
        in.fixY = -50 + i;
        in.headingDegrees = i % 7;
        EXPECT_FALSE(helm.DrawCorridor(map, in));
    }
    EXPECT_EQ(helm.CorridorBuilds(), 1);
    // Each real change builds once.
    in.headingDegrees = 180;  // turned round: the line is taken the other way
    EXPECT_TRUE(helm.DrawCorridor(map, in));
    double x, y;
    std::string text;
    ASSERT_TRUE(map.GetText(map.GetLayerShapeNumbers(layer)[3], x, y, text));
    EXPECT_EQ(text, "KP0");
    EXPECT_NEAR(y, 250, 1e-3);
    in.thick = true;
    EXPECT_TRUE(helm.DrawCorridor(map, in));
    EXPECT_EQ(map.GetShapePenWidth(map.GetLayerShapeNumbers(layer)[0]), 5);
    in.halfWidth = 12;
    EXPECT_TRUE(helm.DrawCorridor(map, in));
    lines.push_back({{100, 0}, {100, 50}});
    EXPECT_TRUE(helm.DrawCorridor(map, in));
    EXPECT_FALSE(helm.DrawCorridor(map, in));
    // Someone emptied the map (a new copy of the main map): built again.
    map.DeleteLayerShapes(-1);
    EXPECT_TRUE(helm.DrawCorridor(map, in));
    EXPECT_EQ(helm.CorridorBuilds(), 6);
}

// With the orders kept from tick to tick, a boat running in along the extension with its
// heading wavering builds the corridor once, KP0 at the near end; turned round, once more.
TEST(HelmDrawing, KeptOrdersBuildTheCorridorOnceWhileTheHeadingWavers) {
    CanvasModel map;
    HelmMap helm;
    HelmChainage chainage;
    const std::vector<VertexList> lines{{{0, 0}, {0, 1110}}};
    HelmCorridorInput in;
    in.runlines = &lines;
    in.halfWidth = 10;
    in.hasFix = true;
    in.chainage = &chainage;
    const auto kpZero = [&] {
        double x = 0, y = 0;
        std::string text;
        for (int n : map.GetLayerShapeNumbers(map.FindLayer("~~Norvik Motorway")))
            if (map.GetText(n, x, y, text) && text == "KP0") return TNPoint2{x, y};
        return TNPoint2{NAN, NAN};
    };
    for (int i = 0; i < 12; ++i) {
        in.fixX = 0.3;
        in.fixY = -60 + 4 * i;
        in.headingDegrees = i % 2 ? 0.5 : -0.5;
        EXPECT_EQ(helm.DrawCorridor(map, in), i == 0) << i;
        EXPECT_NEAR(kpZero().y, 0, 1e-9) << i;
    }
    // The fix lost: the order stays.
    in.hasFix = false;
    EXPECT_FALSE(helm.DrawCorridor(map, in));
    in.hasFix = true;
    for (double heading : {179.5, 180.5, 179.5}) {
        in.headingDegrees = heading;
        helm.DrawCorridor(map, in);
        EXPECT_NEAR(kpZero().y, 1110, 1e-9) << heading;
    }
    EXPECT_EQ(helm.CorridorBuilds(), 2);
}

TEST(HelmDrawing, VesselsArrowsAndView) {
    CanvasModel map;
    map.SetControlSize(1000, 760);
    HelmMap helm;
    std::vector<VertexList> lines{{{-200, 0}, {200, 0}}};
    HelmVesselsInput in;
    in.runlines = &lines;
    in.hasFix = true;
    in.main = {{0, 0}, 90, 100, 10, {10, 10, 2}};
    in.color = 0x0000FF;
    in.width = 3;
    in.mainArrows = true;
    HelmExtraVessel a{{{500, 500}, 0, 50, 5, {5, 5, 1}}, 0x00FF00, false};
    HelmExtraVessel b{{{600, 500}, 0, 50, 5, {5, 5, 1}}, 0xFF0000, true};
    in.extras = {a, b};
    helm.DrawVessels(map, in);
    const int main = map.FindLayer("~~Norvik Vessel"), extra = map.FindLayer("~~Norvik ExtraVessels");
    ASSERT_GE(main, 0);
    ASSERT_GE(extra, 0);
    // Five lines, two circles, two arrows of three lines.
    EXPECT_EQ(map.GetLayerShapeNumbers(main).size(), 5u + 2u + 6u);
    EXPECT_EQ(map.GetLayerColor(main), 0x0000FFu);
    const std::vector<int> extras = map.GetLayerShapeNumbers(extra);
    ASSERT_EQ(extras.size(), (5u + 1u) + (5u + 1u + 6u));
    EXPECT_EQ(map.GetShapePenColor(extras.front()), 0x00FF00u);
    EXPECT_EQ(map.GetShapePenColor(extras.back()), 0xFF0000u);
    // Follow and head-up about the main vessel.
    EXPECT_NEAR((map.ViewLeft + map.ViewRight) / 2, 0, 1e-9);
    EXPECT_NEAR((map.ViewTop + map.ViewBottom) / 2, 0, 1e-9);
    EXPECT_DOUBLE_EQ(map.Rotation, 90);
    // A followed extra vessel takes the view; north-up without head-up.
    in.targetIsExtra = true;
    in.target = {600, 500};
    in.targetHeading = 45;
    in.headUp = false;
    helm.DrawVessels(map, in);
    EXPECT_NEAR((map.ViewLeft + map.ViewRight) / 2, 600, 1e-9);
    EXPECT_DOUBLE_EQ(map.Rotation, 0);
    EXPECT_DOUBLE_EQ(map.RotationCenterX, 600);
    // Without a fix the vessel layer is emptied and the rest keeps its state.
    in.hasFix = false;
    helm.DrawVessels(map, in);
    EXPECT_TRUE(map.GetLayerShapeNumbers(main).empty());
    EXPECT_EQ(map.GetLayerShapeNumbers(extra).size(), extras.size());
    // Follow off: the view stays where it is.
    in.hasFix = true;
    in.follow = false;
    in.target = {900, 900};
    helm.DrawVessels(map, in);
    EXPECT_NEAR((map.ViewLeft + map.ViewRight) / 2, 600, 1e-9);
}

TEST(HelmDrawing, ArrowsOnTheSamePixelsAreDrawnOnce) {
    // A thousand runlines 5 m apart, far to the north: their arrows crowd into a few pixels.
    std::vector<VertexList> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back({{i * 5.0, 2000}, {i * 5.0, 5000}});
    std::vector<HelmSegment> all, merged;
    AppendGuidanceArrows({2500, 0}, {10, 10, 2}, lines, all);
    AppendGuidanceArrows({2500, 0}, {10, 10, 2}, lines, merged, 0.25);
    EXPECT_EQ(all.size(), 6000u);
    EXPECT_LT(merged.size(), all.size() / 3);
    // Every arrow left out has a kept one whose tip is within two cells.
    for (size_t i = 0; i < all.size(); i += 3) {
        double best = 1e9;
        for (size_t k = 0; k < merged.size(); k += 3)
            best = std::min(best, std::hypot(all[i].b.x - merged[k].b.x, all[i].b.y - merged[k].b.y));
        EXPECT_LT(best, 0.25 * 1.5) << i;
    }
}

TEST(HelmDrawing, TheVesselIsDrawnWhereItIsAfterSailingFar) {
    // The vessel's shapes are moved in place from tick to tick; the map must see them where
    // they are now, not where they were first drawn.
    CanvasModel map;
    map.SetControlSize(400, 300);
    map.SetBackgroundColor(0xFFFFFF);
    map.SetWorldWindow(-200, 150, 200, -150);
    HelmMap helm;
    HelmVesselsInput in;
    in.hasFix = true;
    in.color = 0xFF0000;  // blue
    in.width = 2;
    in.headUp = false;
    CanvasRenderer renderer;
    const auto bluePixels = [&] {
        QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        map.Dirty = true;
        renderer.Paint(p, map);
        p.end();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == 0x0000FF) ++n;
        return n;
    };
    const struct {
        double x, y;
    } places[] = {{0, 0}, {5, 3}, {3000, -2000}, {-7000, 40}};
    int first = 0;
    for (const auto& at : places) {
        in.main = {{at.x, at.y}, 30, 40, 10, {30, 10, 2}};
        helm.DrawVessels(map, in);
        EXPECT_NEAR((map.ViewLeft + map.ViewRight) / 2, at.x, 1e-9);
        const int blue = bluePixels();
        if (first == 0) first = blue;
        EXPECT_GT(blue, 100) << at.x << "," << at.y;
        EXPECT_NEAR(blue, first, first / 5) << at.x << "," << at.y;
    }
}

TEST(HelmDrawing, ShapesReusedFromTickToTickDrawWhatFreshOnesDraw) {
    // Under way the number of guidance arrows changes from tick to tick; the vessel's shapes
    // are moved in place, the surplus removed and the lack added, instead of all drawn anew.
    std::vector<VertexList> lines;
    for (int i = 0; i < 300; ++i) lines.push_back({{i * 5.0, -1000}, {i * 5.0, 2750}});
    HelmVesselsInput in;
    in.runlines = &lines;
    in.hasFix = true;
    in.color = 0x0000FF;
    in.width = 3;
    in.mainArrows = true;
    in.extras = {{{{700, 100}, 45, 50, 5, {5, 5, 2}}, 0x00FF00, true},
                 {{{800, -100}, 270, 50, 5, {5, 5, 2}}, 0xFF0000, false}};
    const auto render = [](CanvasModel& m, bool threads = true) {
        CanvasRenderer r;
        r.SetParallel(threads);
        QImage img(m.Width(), m.Height(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        m.Dirty = true;
        r.Paint(p, m);
        p.end();
        return img;
    };
    CanvasModel kept;
    kept.SetControlSize(480, 320);
    kept.SetWorldWindow(600, 60, 720, -20);
    HelmMap keptHelm;
    std::set<std::size_t> counts;
    int highestNumber = 0;
    for (int tick = 0; tick < 40; ++tick) {
        in.main = {{750 + tick * 0.37, tick * 1.3}, 5 + tick * 0.7, 100, 10, {10, 10, 2}};
        keptHelm.DrawVessels(kept, in);
        CanvasModel fresh;
        fresh.SetControlSize(480, 320);
        fresh.SetWorldWindow(600, 60, 720, -20);
        HelmMap freshHelm;
        freshHelm.DrawVessels(fresh, in);
        const int layer = kept.FindLayer("~~Norvik Vessel");
        const std::vector<int> numbers = kept.GetLayerShapeNumbers(layer);
        counts.insert(numbers.size());
        for (int n : numbers) highestNumber = std::max(highestNumber, n);
        EXPECT_EQ(numbers.size(), fresh.GetLayerShapeNumbers(fresh.FindLayer("~~Norvik Vessel")).size()) << tick;
        // The shapes themselves first: reused ones must be what fresh ones are, wherever
        // they stand in the drawing order.
        for (const char* name : {"~~Norvik Vessel", "~~Norvik ExtraVessels"}) {
            const std::string difference =
                DrawingDifference(LayerDrawing(kept, kept.FindLayer(name)), LayerDrawing(fresh, fresh.FindLayer(name)));
            EXPECT_TRUE(difference.empty()) << name << ", tick " << tick << ": " << difference;
        }
        const QImage keptPicture = render(kept), freshPicture = render(fresh);
        if (keptPicture == freshPicture) continue;
        // Drawn again by new renderers, on one thread and on several: tells a picture that
        // follows from the shapes from one that came of how a drawing went.
        const QImage keptAlone = render(kept, false), freshAlone = render(fresh, false);
        const QImage keptAgain = render(kept), freshAgain = render(fresh);
        ADD_FAILURE() << "tick " << tick << ": the reused shapes drew another picture; "
                      << PictureDifference(keptPicture, freshPicture) << "\n  drawn again on one thread: kept "
                      << (keptAlone == keptPicture ? "same" : "changed") << ", fresh "
                      << (freshAlone == freshPicture ? "same" : "changed") << ", alike "
                      << (keptAlone == freshAlone ? "yes" : "no") << "; on several threads: kept "
                      << (keptAgain == keptPicture ? "same" : "changed") << ", fresh "
                      << (freshAgain == freshPicture ? "same" : "changed");
    }
    EXPECT_GT(counts.size(), 3u) << "the number of arrows should change under way";
    // Shape numbers are not used up at every tick.
    EXPECT_LT(highestNumber, static_cast<int>(*counts.rbegin()) * 2 + 100);
}
