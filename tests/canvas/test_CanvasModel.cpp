// The canvas model without a window: numbering, layers, styles, the store and selection,
// hit tests and the view transform.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <thread>

#include "canvas/CanvasModel.h"

using namespace nvs;

namespace {

// AddLayer works as find-or-create: a known name hands back its existing id, and either way that
// layer becomes the current one. Names match by exact case, so "default" is not found although
// "Default" is layer 0. After five calls on two names only two layers exist.
TEST(CanvasLayers, DefaultLayerAndIds) {
    CanvasModel c;
    EXPECT_EQ(c.FindLayer("Default"), 0);
    EXPECT_EQ(c.CurrentLayer, 0);
    EXPECT_EQ(c.FindLayer("default"), -1);
    EXPECT_EQ(c.AddLayer("A"), 1);
    EXPECT_EQ(c.CurrentLayer, 1);
    EXPECT_EQ(c.AddLayer("Default"), 0);
    EXPECT_EQ(c.CurrentLayer, 0);
    EXPECT_EQ(c.AddLayer("A"), 1);
    EXPECT_EQ(c.Layers().size(), 2u);
}

// Getters answer for an unknown id with fixed values instead of failing, so callers need no prior
// check. Pen width and brush style fall back to 1, not 0, and visibility falls back to false.
TEST(CanvasLayers, GettersDefaultsForUnknownIds) {
    CanvasModel c;
    EXPECT_EQ(c.GetLayerTag(99), 0);
    EXPECT_EQ(c.GetLayerColor(99), 0u);
    EXPECT_EQ(c.GetLayerPenWidth(99), 1);
    EXPECT_EQ(c.GetLayerBrushColor(99), 0xFFFFFFu);
    EXPECT_EQ(c.GetLayerBrushStyle(99), 1);
    EXPECT_FALSE(c.GetLayerVisible(99));
    c.SetLayerColor(99, 5);  // nothing happens
    EXPECT_EQ(c.LayerById(99), nullptr);
}

// Pen colour is pushed from the layer into the shapes it already holds, while a layer's brush
// colour leaves existing shapes alone: the circle keeps its white brush after the layer's brush
// turns 0x00FF00.
TEST(CanvasLayers, SetLayerColorRestylesShapesBrushDoesNot) {
    CanvasModel c;
    const int l = c.AddLayer("L");
    const int a = c.AddCircle(0, 0, 5, l);
    c.SetLayerColor(l, 0x123456);
    EXPECT_EQ(c.GetShapePenColor(a), 0x123456u);
    c.SetLayerBrushColor(l, 0x00FF00);
    EXPECT_EQ(c.GetShapeBrushColor(a), 0xFFFFFFu);
    // A shape recoloured on its own is restyled again by the next layer colour.
    c.SetShapePenColor(a, 7);
    // The layer already holds this very colour, so a shortcut that ignored an unchanged value
    // would leave the shape at 7 and fail here.
    c.SetLayerColor(l, 0x123456);
    EXPECT_EQ(c.GetShapePenColor(a), 0x123456u);
}

// One style text and what the parser must make of it. The text reads as font, size and flags
// separated by commas, and a part left out or unreadable takes its default: size 10, neither bold
// nor italic.
struct TextStyleCase {
    const char* name;
    const char* styleText;
    const char* font;
    int size;
    bool bold, italic;
};

TEST(CanvasLayers, TextStyleSpecs) {
    const TextStyleCase cases[] = {
        {"font size flags", "Courier New,12,bi", "Courier New", 12, true, true},
        {"txt means Arial", "txt", "Arial", 10, false, false},
        {"size not a number", "Arial,big", "Arial", 10, false, false},
        {"flags after second comma", "Arial,12,b,i", "Arial", 12, true, true},
        {"font only", "Tahoma", "Tahoma", 10, false, false},
    };
    for (const auto& tc : cases) {
        CanvasModel c;
        const int i = c.AddTextStyle(tc.styleText);
        // The model starts with one style at index 0, so the first one added gets index 1. The
        // assertion stops the test before index 1 is read from a list that may lack it.
        ASSERT_EQ(i, 1) << tc.name;
        const TNTextStyle& st = c.TextStyles()[1];
        EXPECT_EQ(st.FontName, tc.font) << tc.name;
        EXPECT_EQ(st.Size, tc.size) << tc.name;
        EXPECT_EQ(st.Bold, tc.bold) << tc.name;
        EXPECT_EQ(st.Italic, tc.italic) << tc.name;
    }
}

// A colour too near the background gives way to black or white, a distinct one passes unchanged.
// For the greys here, a difference of 31 a channel (0xE0 against 0xFF) is replaced and one of 64
// (0x40 against 0) is kept.
struct ContrastCase {
    const char* name;
    TColor background, color, expected;
};

TEST(CanvasLayers, ContrastColor) {
    const ContrastCase cases[] = {
        {"black on white", 0xFFFFFF, 0, 0},
        {"both light", 0xFFFFFF, 0xFAFAFA, 0},
        {"light grey on white", 0xFFFFFF, 0xE0E0E0, 0},
        {"both dark", 0, 0x101010, 0xFFFFFF},
        {"dark grey on black differs enough", 0, 0x404040, 0x404040},
    };
    for (const auto& tc : cases) {
        CanvasModel c;
        // The field is set directly, without SetBackgroundColor, so ContrastColor has to read the
        // background at the time of the call.
        c.BackgroundColor = tc.background;
        EXPECT_EQ(c.ContrastColor(tc.color), tc.expected) << tc.name;
    }
}

TEST(CanvasLayers, SetBackgroundColorSameColourDoesNotRepaint) {
    CanvasModel c;
    // Counts are compared with a reading taken here rather than with zero, so repaints asked for
    // during construction do not matter.
    const int before = c.InvalidateCount();
    c.SetBackgroundColor(0xFFFFFF);
    EXPECT_EQ(c.InvalidateCount(), before);
    c.SetBackgroundColor(0);
    EXPECT_GT(c.InvalidateCount(), before);
}

// A number is not handed out again after its shape is deleted: the point took 3, so the next shape
// is 4 even though 3 is gone. Only clearing everything, with layer -1, starts the numbering at 1
// again.
TEST(CanvasStore, NumberingAndReset) {
    CanvasModel c;
    EXPECT_EQ(c.AddLine(0, 0, 1, 1, 0), 1);
    EXPECT_EQ(c.AddLine(0, 0, 1, 1, 0), 2);
    const int l = c.AddLayer("L");
    c.AddPoint(1, 1, l);
    c.DeleteLayerShapes(l);
    EXPECT_EQ(c.AddPoint(1, 1, 0), 4);
    c.DeleteLayerShapes(-1);
    EXPECT_EQ(c.ShapeCount(), 0);
    EXPECT_EQ(c.AddLine(0, 0, 1, 1, 0), 1);
}

TEST(CanvasStore, UnknownLayerFallsBackToDefault) {
    CanvasModel c;
    c.AddLayer("Other");
    const int n = c.AddPoint(3, 4, 77);
    EXPECT_EQ(c.GetShapeLayer(n), 0);
    // AddLayer had made "Other" current, so a 0 here means that the fallback also moved the
    // current layer, not just the shape.
    EXPECT_EQ(c.CurrentLayer, 0);
}

TEST(CanvasStore, PolylineNeedsTwoVerticesAndKeepsDoubles) {
    CanvasModel c;
    EXPECT_EQ(c.AddPolyline({{1, 2}}, 0, 0), -1);
    // A refused polyline uses up no number, so the next shape is still 1.
    EXPECT_EQ(c.NextShapeNumber(), 1);
    // At a northing of 4.5 million metres a float would step by half a metre.
    const int n = c.AddPolyline({{500000.01, 4500000.27}, {500001.03, 4500001.49}}, 0, 0);
    EXPECT_EQ(n, 1);
    EXPECT_DOUBLE_EQ(c.GetPolylineX(n, 0), 500000.01);
    EXPECT_DOUBLE_EQ(c.GetPolylineY(n, 0), 4500000.27);
    EXPECT_DOUBLE_EQ(c.GetPolylineY(n, 1), 4500001.49);
    // The polyline has vertices 0 and 1 only; an index past the end reads as 0.0.
    EXPECT_EQ(c.GetPolylineX(n, 2), 0.0);
    // The type code is 5 plus the last argument of AddPolyline: 0, 1, 3 and 5 give 5, 6, 8 and 10.
    EXPECT_EQ(c.GetShapeType(n), 5);
    EXPECT_EQ(c.GetShapeType(c.AddPolyline({{0, 0}, {1, 1}}, 0, 1)), 6);
    EXPECT_EQ(c.GetShapeType(c.AddPolyline({{0, 0}, {1, 1}}, 0, 3)), 8);
    EXPECT_EQ(c.GetShapeType(c.AddPolyline({{0, 0}, {1, 1}}, 0, 5)), 10);
}

// Style index 1 is the one added here; -1 and 9 lie outside the list, and both texts come out in
// Arial instead of being refused.
TEST(CanvasStore, TextStylesApplied) {
    CanvasModel c;
    c.AddTextStyle("Courier New,14,b");
    const int a = c.AddText(0, "x", 0, 0, -1);
    const int b = c.AddText(0, "x", 0, 0, 1);
    const int d = c.AddText(0, "x", 0, 0, 9);
    auto* ta = dynamic_cast<TNText*>(c.ShapeById(a));
    auto* tb = dynamic_cast<TNText*>(c.ShapeById(b));
    auto* td = dynamic_cast<TNText*>(c.ShapeById(d));
    EXPECT_EQ(ta->FontName(), "Arial");
    EXPECT_EQ(ta->FontSize(), 10);
    EXPECT_EQ(tb->FontName(), "Courier New");
    EXPECT_EQ(tb->FontSize(), 14);
    EXPECT_TRUE(tb->Bold());
    EXPECT_EQ(td->FontName(), "Arial");
    // A text's tag is the string it shows.
    EXPECT_EQ(c.GetShapeTag(a), "x");
}

TEST(CanvasStore, AccessorsDefaultForMissingShapes) {
    CanvasModel c;
    EXPECT_EQ(c.GetShapeType(5), 0);
    EXPECT_EQ(c.GetShapePenWidth(5), 1);
    EXPECT_EQ(c.GetShapePenColor(5), 0u);
    EXPECT_EQ(c.GetShapeBrushColor(5), 0xFFFFFFu);
    // -1 marks a missing shape, because 0 would be the default layer.
    EXPECT_EQ(c.GetShapeLayer(5), -1);
    EXPECT_FALSE(c.GetShapeSelected(5));
    EXPECT_EQ(c.GetShapeTag(5), "");
    EXPECT_EQ(c.GetPointSize(5), 0);
    const int line = c.AddLine(0, 0, 1, 1, 0);
    EXPECT_EQ(c.GetPointSize(line), 0);  // another kind counts as absent
    // Neither setter has a shape to work on: number 1 is a line, not a point, and number 5 does
    // not exist. Both calls must simply do nothing.
    c.SetPointSize(line, 9);
    c.SetShapePenWidth(5, 3);
    // Known values go in so that the check after the failed call can tell that the outputs were
    // left untouched.
    double x = 1, y = 2;
    EXPECT_FALSE(c.GetPointXY(line, x, y));
    EXPECT_EQ(x, 1);
}

// The second end is the last stored vertex, (4, 5), not the one after the first and not a return
// to the start, although the shape has five vertices.
TEST(CanvasStore, LineEndsOfPolygon) {
    CanvasModel c;
    const int n = c.AddPolyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 5}}, 0, 1);
    double x1, y1, x2, y2;
    // The four outputs start uninitialised, so the test must stop here if the call did not fill
    // them.
    ASSERT_TRUE(c.GetLineEnds(n, x1, y1, x2, y2));
    EXPECT_EQ(x2, 4);
    EXPECT_EQ(y2, 5);
}

TEST(CanvasStore, InsertAndDeleteVertices) {
    CanvasModel c;
    const int n = c.AddPolyline({{0, 0}, {1, 0}}, 0, 0);
    // An index equal to the vertex count, 2 here, appends. Below, index 4 against a count of 3
    // would leave a gap and is ignored.
    c.InsertPolylineVertex(n, 2, 5, 5);
    EXPECT_EQ(c.GetPolylineCount(n), 3);
    c.InsertPolylineVertex(n, 4, 6, 6);
    EXPECT_EQ(c.GetPolylineCount(n), 3);
    c.DeletePolylineVertex(n, 0);
    EXPECT_EQ(c.GetPolylineCount(n), 2);
    // The bounding box follows the edits: the accepted vertex took MaxX from 1 to 5, and the
    // refused one at 6 left no trace in it.
    EXPECT_EQ(c.ShapeById(n)->MaxX, 5);
}

TEST(CanvasStore, OrderAndDelete) {
    CanvasModel c;
    // The initialisers run from left to right, so a, b and d are numbered 1, 2 and 3. The order
    // then goes 2, 3, 1 after the first move, 3, 2, 1 after the second and 3, 1 after the
    // deletion, with the last entry on top.
    const int a = c.AddPoint(0, 0, 0), b = c.AddPoint(0, 0, 0), d = c.AddPoint(0, 0, 0);
    c.BringToFront(a);
    EXPECT_EQ(c.GetShapeNumbers(), (std::vector<int>{b, d, a}));
    c.SendToBack(d);
    EXPECT_EQ(c.GetShapeNumbers(), (std::vector<int>{d, b, a}));
    c.DeleteShape(b);
    EXPECT_EQ(c.GetShapeNumbers(), (std::vector<int>{d, a}));
    EXPECT_EQ(c.ShapeById(b), nullptr);
    // Lookup by number has to survive both the reordering and the removal of a neighbour in the
    // list.
    EXPECT_NE(c.ShapeById(a), nullptr);
}

// The selection list and the shapes' selected flags are counted separately. Selecting the same
// shape twice leaves two entries in the list, and one DeselectShape removes both of them.
TEST(CanvasSelection, SelectDeselectAndLayers) {
    CanvasModel c;
    const int l = c.AddLayer("L");
    const int a = c.AddPoint(0, 0, 0), b = c.AddPoint(0, 0, l), d = c.AddPoint(0, 0, l);
    c.SelectShape(a, true);
    c.SelectShape(a, true);
    EXPECT_EQ(c.GetSelectionCount(), 2);
    c.DeselectShape(a);
    EXPECT_EQ(c.GetSelectionCount(), 0);
    c.SelectShape(a, false);
    c.SelectShape(b, true);
    c.SelectShape(d, true);
    c.DeleteLayerShapes(l);
    // Deleting a layer's shapes also takes their numbers out of the selection, so no entry points
    // to a shape that is gone.
    EXPECT_EQ(c.GetSelectionArray(), (std::vector<int>{a}));
    c.SelectAll();
    EXPECT_EQ(c.CountSelected(), 1);
    // SelectAll appends a although it is already listed: one shape is flagged, but the list holds
    // two entries.
    EXPECT_EQ(c.GetSelectionCount(), 2);
    c.ClearSelection();
    EXPECT_EQ(c.GetSelectionCount(), 0);
    EXPECT_FALSE(c.GetShapeSelected(a));
}

// An empty selection hashes to the FNV-1a offset basis. Shape numbers are mixed in by walking the
// drawing order, so the order in which the user picked them makes no difference.
TEST(CanvasSelection, SelectionHashFollowsDrawingOrder) {
    CanvasModel c;
    EXPECT_EQ(c.SelectionHash(), 0x811C9DC5u);
    const int a = c.AddPoint(0, 0, 0);
    c.SelectShape(a, false);
    // Worked out for shape number 1 alone: xor with the basis, multiply by the FNV prime, then the
    // final xor. The unsigned literals make the product wrap at 32 bits, as the hash needs.
    EXPECT_EQ(c.SelectionHash(), ((0x811C9DC5u ^ 1u) * 16777619u) ^ 0x9E3779B1u);
    const int b = c.AddPoint(0, 0, 0);
    c.SelectShape(b, false);
    c.SelectShape(a, true);
    const auto h1 = c.SelectionHash();
    c.SelectShape(a, false);
    c.SelectShape(b, true);
    // Picked as b then a before and as a then b now, the same two shapes must give the same hash.
    EXPECT_EQ(c.SelectionHash(), h1);
}

TEST(CanvasHitTest, TopmostAndTolerance) {
    CanvasModel c;  // 400 px showing 1000 units: 2.5 units per pixel
    const int a = c.AddLine(0, 500, 1000, 500, 0);
    const int b = c.AddLine(0, 500, 1000, 500, 0);
    EXPECT_EQ(c.HitTestAt(500, 507), b);  // 2.8 px away, within 3 px
    EXPECT_EQ(c.HitTestAt(500, 508), -1);  // 3.2 px
    // A pen of 4 pixels or more widens the reach to its own width. Line b, although on top, still
    // reaches only 3 pixels, so the search must go on below it to find a.
    c.SetShapePenWidth(a, 6);
    EXPECT_EQ(c.HitTestAt(500, 514), a);  // 5.6 px: only the wide one
    // The flag is written straight to the shape with no call to the model, so a hit test has to
    // look at it each time.
    c.ShapeById(a)->Visible = false;
    EXPECT_EQ(c.HitTestAt(500, 514), -1);
}

TEST(CanvasHitTest, IndexAgreesWithLinearWalk) {
    // Enough shapes for the spatial index; compare with the plain walk of each shape.
    CanvasModel c;
    c.SetWorldWindow(0, 1000, 1000, 0);
    for (int i = 0; i < 5000; ++i) {
        // Both coordinates repeat every 1000 steps, and so does the kind of shape, since 1000 is a
        // multiple of 4. Five equal shapes therefore lie at each place, and the index must return
        // the one drawn last, as the walk from the top does.
        const double x = (i * 37) % 1000, y = (i * 91) % 1000;
        switch (i % 4) {
        case 0: c.AddLine(x, y, x + 5, y + 3, 0); break;
        case 1: c.AddCircle(x, y, 4, 0); break;
        case 2: c.AddText(0, "12.5", x, y, 0); break;
        default: c.AddPoint(x, y, 0); break;
        }
    }
    // Number 100 is the shape made at i = 99, a point. Its reach grows to 9 pixels, or 22.5 units,
    // so an index that searched only the usual 3 pixels around the mouse would miss it.
    c.SetShapePenWidth(100, 9);
    const double wpp = 1000.0 / c.Width();
    for (int k = 0; k < 400; ++k) {
        // From k = 73 on, x is past 1000 and so beyond every shape's starting point, which makes
        // the later probes check mainly that both ways agree on a miss.
        const double x = (k * 13.7), y = std::fmod(k * 29.3, 1000.0);
        int expected = -1;
        const auto& order = c.Shapes().Order();
        // Testing before the decrement lets the unsigned index reach 0 and stop there without
        // wrapping round.
        for (size_t i = order.size(); i-- > 0;) {
            const TNShape* s = order[i];
            if (s->Visible && s->HitTest(x, y, (s->PenWidth() >= 4 ? s->PenWidth() : 3) * wpp)) {
                expected = s->ShapeNumber;
                break;
            }
        }
        EXPECT_EQ(c.HitTestAt(x, y), expected) << x << "," << y;
    }
}

TEST(CanvasHitTest, FindNearestLineSkipsSystemLayersAndPrefersLater) {
    CanvasModel c;
    const int track = c.AddLayer("Track_Fix");
    const int grid = c.AddLayer("Norvik Grid");
    c.AddLine(0, 490, 1000, 490, track);
    c.AddLine(0, 490, 1000, 490, grid);
    // Both lines are 10 units away, well within the 25 allowed, so only their layers' names can
    // rule them out.
    EXPECT_EQ(c.FindNearestLine(500, 500, 25), -1);
    const int a = c.AddLine(0, 510, 1000, 510, 0);
    const int b = c.AddLine(0, 490, 1000, 490, 0);
    // Lines a and b are equally far, 10 units above and below, and the tie goes to the one added
    // later.
    EXPECT_EQ(c.FindNearestLine(500, 500, 25), b);
    (void)a;
}

TEST(CanvasView, WorldScreenRoundTripAndZoom) {
    CanvasModel c;
    int px, py;
    // A new model shows 1000 by 1000 units on 400 by 300 pixels, and rows count downwards from the
    // top: column 250 * 0.4 = 100, row (1000 - 750) * 0.3 = 75.
    c.WorldToScreen(250, 750, px, py);
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 75);
    double x, y;
    c.ScreenToWorld(px, py, x, y);
    EXPECT_DOUBLE_EQ(x, 250);
    EXPECT_DOUBLE_EQ(y, 750);
    // The width shrinks by a tenth to 900, and the height is then taken from the control's shape,
    // 900 * 300 / 400 = 675, not from the old height. Around 500 that gives 162.5 to 837.5.
    c.ZoomAt(0, 0.1, 500, 500);
    EXPECT_NEAR(c.ViewLeft, 50, 1e-9);
    EXPECT_NEAR(c.ViewRight, 950, 1e-9);
    EXPECT_NEAR(c.ViewBottom, 162.5, 1e-9);
    EXPECT_NEAR(c.ViewTop, 837.5, 1e-9);
}

TEST(CanvasView, ZoomExtentsCases) {
    CanvasModel c;
    c.AddLine(0, 0, 100, 0, 0);
    c.ZoomExtents();
    // A level line has an extent of no height, and the view stays as it was instead of being
    // fitted to it.
    EXPECT_EQ(c.ViewRight, 1000);
    c.DeleteLayerShapes(-1);
    c.AddRectangle(0, 0, 100, 100, 0);
    c.ZoomExtents();
    // The box of 100 gets 5 at each end, making 110 high; the width follows from the control as
    // 110 * 4 / 3 = 146.67, half of it on either side of 50.
    EXPECT_NEAR(c.ViewBottom, -5, 1e-9);
    EXPECT_NEAR(c.ViewTop, 105, 1e-9);
    EXPECT_NEAR(c.ViewLeft, 50 - 73.3333333, 1e-6);
    c.AddLine(0, 0, 1e16, 1, 0);
    c.ZoomExtents();
    // A coordinate of 1e16 is beyond what the zoom accepts, so the earlier view remains.
    EXPECT_NEAR(c.ViewTop, 105, 1e-9);
}

// What lies within the map's limit of coordinates is shown, up to the limit itself: a point's
// box reaches past its position by its marker, a text's by its run, a circle's by its radius.
TEST(CanvasView, ZoomExtentsShowsShapesAtTheMapsLimit) {
    // Each row brings its own function to add a shape, along with the position that must be inside
    // the view afterwards.
    const struct {
        const char* name;
        std::function<void(CanvasModel&)> add;
        double x, y;  // shown
    } rows[] = {
        {"point at the limit", [](CanvasModel& c) { c.AddPoint(1e15, 5, 0); }, 1e15, 5},
        {"point at minus the limit", [](CanvasModel& c) { c.AddPoint(-3, -1e15, 0); }, -3, -1e15},
        {"text at the limit", [](CanvasModel& c) { c.AddText(0, "Edge", 1e15, 1e15, 0); }, 1e15, 1e15},
        {"circle about a centre at the limit", [](CanvasModel& c) { c.AddCircle(-1e15, 0, 50, 0); }, -1e15, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CanvasModel c;
        c.SetControlSize(400, 300);
        row.add(c);
        c.ZoomExtents();
        EXPECT_TRUE(row.x >= c.ViewLeft && row.x <= c.ViewRight && row.y >= c.ViewBottom && row.y <= c.ViewTop)
            << c.ViewLeft << ".." << c.ViewRight << " by " << c.ViewBottom << ".." << c.ViewTop;
    }
}

// Panning starts the interactive phase only above 8000 shapes: exactly 8000 do not start it, 8001
// do. While it lasts the crowded layer is left out of drawing, but the empty default layer is not.
TEST(CanvasView, InteractivePhaseThreshold) {
    CanvasModel c;
    const int l = c.AddLayer("dense");
    for (int i = 0; i < 8000; ++i) c.AddPoint(i, 0, l);
    c.Pan(1, 0);
    EXPECT_FALSE(c.InteractivePhase);
    c.AddPoint(0, 0, l);
    c.Pan(1, 0);
    EXPECT_TRUE(c.InteractivePhase);
    EXPECT_TRUE(c.IsDenseSkipped(l));
    EXPECT_FALSE(c.IsDenseSkipped(0));
    // The timer's handler is called directly, so no event loop or waiting is needed. Ending the
    // phase must also mark the picture dirty, or the layer left out would stay missing.
    c.InteractiveTimerTimer();
    EXPECT_FALSE(c.InteractivePhase);
    EXPECT_TRUE(c.Dirty);
}

// When the control's shape changes, the view grows about its centre along one axis and keeps the
// other. A square 1000 on 800 by 400 becomes 2000 wide, from -500 to 1500; on 200 by 400 it
// becomes 2000 high instead.
TEST(CanvasView, ResizeKeepsAspect) {
    CanvasModel c;
    c.SetWorldWindow(0, 1000, 1000, 0);
    c.SetControlSize(800, 400);
    EXPECT_NEAR(c.ViewLeft, -500, 1e-9);
    EXPECT_NEAR(c.ViewRight, 1500, 1e-9);
    // The square view is set again so that the second case does not start from the widened one.
    c.SetWorldWindow(0, 1000, 1000, 0);
    c.SetControlSize(200, 400);
    EXPECT_NEAR(c.ViewBottom, -500, 1e-9);
    EXPECT_NEAR(c.ViewTop, 1500, 1e-9);
}

// Handlers belong to the thread that created the model, here the test's own. A call from another
// thread is dropped without being raised, so the count stays at 1.
TEST(CanvasEvents, RaisedOnlyWhenBoundAndOnOwnerThread) {
    CanvasModel c;
    c.MouseDown(ButtonLeft, 0, 10, 10);  // nothing bound: nothing to raise, no crash
    int downs = 0;
    c.OnWorldMouseDown = [&](CanvasModel&, short, short, short, double, double) { ++downs; };
    c.MouseDown(ButtonLeft, 0, 10, 10);
    EXPECT_EQ(downs, 1);
    std::thread t([&] { c.MouseDown(ButtonLeft, 0, 10, 10); });
    // Joining first makes reading the counter free of a race, and keeps the locals captured by
    // reference alive for as long as the thread runs.
    t.join();
    EXPECT_EQ(downs, 1);
}

}  // namespace
