// Shapes on their own: hit tests, bounds, move, scale and rotate for every kind, the
// degenerate ones included, and what each draws onto a recording painter.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "canvas/NShapes.h"

using namespace nvs;

namespace {

// Records drawing calls as text.
class RecordingPainter : public TNPainter {
public:
    // Holds the drawing calls in the order they came, in pixels, so a test can compare the whole
    // sequence at once. Pen, brush and font settings add no entry.
    std::vector<std::string> calls;
    // Keeps just the latest pen, read once the drawing is over; a pen set and then replaced leaves
    // no trace.
    void SetPen(TColor c, int w) override { pen = c; width = w; }
    void SetPenColor(TColor c) override { pen = c; }
    void SetPenClear(bool) override {}
    // Brush colour and style are dropped, so a test tells a filled shape from an outlined one by
    // the call that was made, not by its brush.
    void SetBrush(TColor, std::uint8_t) override {}
    void SetFont(const std::string& n, int s, bool, bool) override { fontName = n; fontSize = s; }
    void SetFontColor(TColor c) override { fontColor = c; }
    void SetFontOrientation(int) override {}
    void SetPixel(int x, int y, TColor) override { calls.push_back("pixel " + P(x, y)); }
    void FillRect(int l, int t, int r, int b) override { calls.push_back("fill " + P(l, t) + " " + P(r, b)); }
    void Rectangle(int l, int t, int r, int b) override { calls.push_back("rect " + P(l, t) + " " + P(r, b)); }
    void RoundRect(int l, int t, int r, int b, int cw, int ch) override {
        calls.push_back("round " + P(l, t) + " " + P(r, b) + " " + P(cw, ch));
    }
    void Ellipse(int l, int t, int r, int b) override { calls.push_back("ellipse " + P(l, t) + " " + P(r, b)); }
    void MoveTo(int x, int y) override { calls.push_back("move " + P(x, y)); }
    void LineTo(int x, int y) override { calls.push_back("line " + P(x, y)); }
    // Records how many points came and not where they lie, so a match proves which call was
    // chosen, not the positions.
    void Polyline(const std::vector<TNPixel>& p) override { calls.push_back("polyline " + std::to_string(p.size())); }
    void Polygon(const std::vector<TNPixel>& p) override { calls.push_back("polygon " + std::to_string(p.size())); }
    void PolyBezier(const TNPixel& a, const TNPixel& c1, const TNPixel& c2, const TNPixel& b) override {
        calls.push_back("bezier " + P(a.x, a.y) + " " + P(c1.x, c1.y) + " " + P(c2.x, c2.y) + " " + P(b.x, b.y));
    }
    void TextOut(int x, int y, const std::string& t) override { calls.push_back("text " + P(x, y) + " " + t); }
    // Text measures 20 by 10 whatever its letters or font, which keeps the results independent of
    // the fonts installed.
    int TextWidth(const std::string&) override { return 20; }
    int TextHeight(const std::string&) override { return 10; }
    TColor pen = 0, fontColor = 0;
    int width = 0, fontSize = 0;
    std::string fontName;

    static std::string P(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
};

// A 100 x 100 pixel window on 0..100 both ways: one pixel per unit, y flipped.
void Draw(TNShape& s, RecordingPainter& p) { s.Draw(p, 0, 100, 100, 0, 100, 100); }

// World (10,10) lands on pixel 10,90, since y runs downwards on screen: 100 - 10 = 90. Width 1
// adds the neighbours to the right and below, widths 2 and 3 fill from 1 or 2 pixels before the
// centre to 2 or 3 after it, and width 4 changes to an ellipse reaching 2 pixels each way.
TEST(ShapeDraw, PointMarkersByPenWidth) {
    struct Case { int width; std::vector<std::string> calls; };
    const Case cases[] = {
        {0, {"pixel 10,90"}},
        {1, {"pixel 10,90", "pixel 11,90", "pixel 10,91", "pixel 11,91"}},
        {2, {"fill 9,89 12,92"}},
        {3, {"fill 8,88 13,93"}},
        {4, {"ellipse 8,88 12,92"}},
    };
    for (const auto& c : cases) {
        TNPoint pt(10, 10, 0);
        pt.SetPenWidth(c.width);
        RecordingPainter p;
        Draw(pt, p);
        EXPECT_EQ(p.calls, c.calls) << "width " << c.width;
    }
}

// Selection replaces the shape's own colour with 255, which is red in 0x00BBGGRR order. A text
// shows it in the font colour and a line in the pen colour, so the two are read from different
// fields.
TEST(ShapeDraw, SelectedDrawsRedTextColours) {
    struct Case { const char* name; TColor color; bool selected; TColor drawn; };
    // A text draws in its own colour; the map makes a faint one readable on its background
    // (CanvasTextReadable), which a shape alone does not know.
    const Case cases[] = {
        {"white kept", 0xFFFFFF, false, 0xFFFFFF},
        {"light grey kept", 0xC8C8C8, false, 0xC8C8C8},
        {"selected red", 0x00FF00, true, 255},
    };
    for (const auto& c : cases) {
        TNText t(10, 10, "abc", 0, 0);
        t.SetPenColor(c.color);
        t.Selected = c.selected;
        RecordingPainter p;
        Draw(t, p);
        EXPECT_EQ(p.fontColor, c.drawn) << c.name;
    }
    TNLine l(0, 0, 10, 10, 0);
    l.SetPenColor(0x00FF00);
    l.Selected = true;
    RecordingPainter p;
    Draw(l, p);
    EXPECT_EQ(p.pen, 255u);
}

// A size of 0 gives 10 and is not merely raised to the minimum. The other sizes are cut to whole
// numbers and held within 4 to 72: 12.7 gives 12, 3.9 gives 4 and 100 gives 72.
TEST(ShapeDraw, FontSizeClamp) {
    struct Case { double size; int drawn; };
    for (const auto& c : {Case{0, 10}, Case{3.9, 4}, Case{100, 72}, Case{12.7, 12}}) {
        TNText t(10, 10, "a", 0, 0);
        t.SetFontSize(c.size);
        RecordingPainter p;
        Draw(t, p);
        EXPECT_EQ(p.fontSize, c.drawn) << c.size;
    }
}

TEST(ShapeDraw, RectangleFillOnlyAndRounded) {
    // Corners (10,10) and (30,40) become pixels 10,60 and 30,90, because the larger y is the upper
    // edge on screen.
    TNRectangle r(10, 10, 30, 40, 0);
    r.SetPenWidth(0);
    r.SetBrushStyle(0);
    RecordingPainter p;
    Draw(r, p);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"fill 10,60 30,90"}));
    // Selecting the same rectangle turns the bare fill into a Rectangle call, although its pen
    // width is still 0.
    r.Selected = true;
    RecordingPainter q;
    Draw(r, q);
    EXPECT_EQ(q.calls, (std::vector<std::string>{"rect 10,60 30,90"}));
    TNRectangle rr(0, 0, 20, 20, 0, true);
    RecordingPainter s;
    rr.Draw(s, 0, 100, 100, 0, 200, 200);  // 2 pixels per unit: corners 20 x 20
    EXPECT_EQ(s.calls, (std::vector<std::string>{"round 0,160 40,200 20,20"}));
}

TEST(ShapeDraw, ArcAndSplineBeziers) {
    // The middle vertex acts as the control point of a quadratic curve written as a cubic: each
    // inner point lies two thirds of the way from an end to the middle. The middle is pixel
    // 50,100, so from 0,0 that gives 33.3,66.7, cut to 33,66, and from 100,0 it gives 66.7,66.7,
    // cut to 66,66.
    TNPolyline arc(0, 5);
    arc.AddVertex(0, 100);
    arc.AddVertex(50, 0);
    arc.AddVertex(100, 100);
    RecordingPainter p;
    Draw(arc, p);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"bezier 0,0 33,66 66,66 100,0"}));
    // With two vertices the spline is a straight line, its inner points a third and two thirds
    // along: 30 and 60 of 90.
    TNPolyline spline(0, 3);
    spline.AddVertex(0, 100);
    spline.AddVertex(90, 100);
    RecordingPainter q;
    Draw(spline, q);
    EXPECT_EQ(q.calls, (std::vector<std::string>{"bezier 0,0 30,0 60,0 90,0"}));
    // Kind 5 makes a curve of three vertices; given four it falls back to a Polyline call with all
    // of them.
    TNPolyline four(0, 5);
    for (int i = 0; i < 4; ++i) four.AddVertex(i * 10, 0);
    RecordingPainter r;
    Draw(four, r);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"polyline 4"}));
}

TEST(ShapeDraw, DegenerateWindowsDrawNothingAndHugeValuesAreClamped) {
    // One painter takes all three draws, so a stray call from any of them fails the check. A
    // window of zero width or height leaves no scale from world to pixels.
    TNLine l(0, 0, 10, 10, 0);
    RecordingPainter p;
    l.Draw(p, 5, 5, 10, 0, 100, 100);   // zero-width window
    l.Draw(p, 0, 10, 10, 10, 100, 100);  // zero-height window
    l.Draw(p, 0, 10, 10, 0, 0, 100);     // zero-size control
    EXPECT_TRUE(p.calls.empty());
    // A double beyond the range of int has no defined conversion, so pixels are held to a billion.
    // The far end's y of -1e300 comes out positive because of the flip.
    TNLine far(0, 0, 1e300, -1e300, 0);
    RecordingPainter q;
    Draw(far, q);
    EXPECT_EQ(q.calls, (std::vector<std::string>{"move 0,100", "line 1000000000,1000000000"}));
    TNPolyline one(0, 0);
    one.AddVertex(1, 1);
    RecordingPainter r;
    Draw(one, r);
    EXPECT_TRUE(r.calls.empty());
}

// Each row builds its own shape when it is tested. The point and the tolerance are in world units,
// as no window is involved.
struct HitCase {
    const char* name;
    std::function<std::unique_ptr<TNShape>()> make;
    double x, y, tol;
    bool hit;
};

TEST(ShapeHitTest, Table) {
    const auto line = [] { return std::make_unique<TNLine>(0, 0, 10, 0, 0); };
    const auto zeroLine = [] { return std::make_unique<TNLine>(5, 5, 5, 5, 0); };
    // A closed 10 x 10 square. Its middle is 5 from the nearest edge and misses, while (5,9.5) is
    // half a unit from the top edge and hits.
    const auto poly = [] {
        auto p = std::make_unique<TNPolyline>(0, 1);
        p->AddVertex(0, 0); p->AddVertex(10, 0); p->AddVertex(10, 10); p->AddVertex(0, 10);
        return p;
    };
    const auto onePoly = [] {
        auto p = std::make_unique<TNPolyline>(0, 0);
        p->AddVertex(0, 0);
        return p;
    };
    // Two equal vertices make one segment of no length, which a polyline skips. A TNLine of no
    // length is treated differently: it still hits around its point.
    const auto dupPoly = [] {
        auto p = std::make_unique<TNPolyline>(0, 0);
        p->AddVertex(3, 3); p->AddVertex(3, 3);
        return p;
    };
    // The limit is inclusive: (3,4) is exactly 5 from the origin and hits, while (3,4.1) is about
    // 5.08 away and misses. The second rectangle has its corners in reverse order and must hit all
    // the same. The arc hits at (5,2), off its curve but inside its box, even with no tolerance.
    const HitCase cases[] = {
        {"point inside tolerance", [] { return std::make_unique<TNPoint>(0, 0, 0); }, 3, 4, 5, true},
        {"point outside", [] { return std::make_unique<TNPoint>(0, 0, 0); }, 3, 4.1, 5, false},
        {"line near", line, 5, 0.9, 1, true},
        {"line beyond end", line, 11.5, 0, 1, false},
        {"zero-length line measures to its point", zeroLine, 5, 5.9, 1, true},
        {"polygon inside is not hit", poly, 5, 5, 1, false},
        {"polygon edge", poly, 5, 9.5, 1, true},
        {"one-vertex polyline never hit", onePoly, 0, 0, 10, false},
        {"zero-length segments skipped", dupPoly, 3, 3, 10, false},
        {"circle outline", [] { return std::make_unique<TNCircle>(0, 0, 10, 0); }, 10.5, 0, 1, true},
        {"circle centre not hit", [] { return std::make_unique<TNCircle>(0, 0, 10, 0); }, 0, 0, 1, false},
        {"rectangle inside", [] { return std::make_unique<TNRectangle>(0, 0, 10, 10, 0); }, 5, 5, 0, true},
        {"rectangle grown", [] { return std::make_unique<TNRectangle>(10, 10, 0, 0, 0); }, 10.5, 5, 1, true},
        {"ellipse band", [] { return std::make_unique<TNEllipse>(0, 0, 20, 10, 0); }, 20, 5, 0.5, true},
        {"ellipse centre", [] { return std::make_unique<TNEllipse>(0, 0, 20, 10, 0); }, 10, 5, 0.5, false},
        {"flat ellipse never", [] { return std::make_unique<TNEllipse>(0, 0, 20, 0, 0); }, 10, 0, 5, false},
        {"text right of anchor", [] { return std::make_unique<TNText>(0, 0, "abc", 0, 0); }, 4, -2, 1, true},
        {"text left of anchor", [] { return std::make_unique<TNText>(0, 0, "abc", 0, 0); }, -0.1, 0, 1, false},
        {"arc box", [] { return std::make_unique<TNArc>(0, 0, 5, 5, 10, 0, 0); }, 5, 2, 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.make()->HitTest(c.x, c.y, c.tol), c.hit) << c.name;
}

TEST(ShapeTransform, BoundsAfterMoveScaleRotate) {
    // A point's bounds reach 3 units around it: 1 - 3 = -2 and 2 + 3 = 5.
    TNPoint pt(1, 2, 0);
    EXPECT_EQ(pt.MinX, -2);
    EXPECT_EQ(pt.MaxY, 5);
    pt.Move(1, 1);
    EXPECT_EQ(pt.MinX, -1);

    // A circle stays round under unequal factors by taking their mean: (2 + 4) / 2 = 3, so radius
    // 2 becomes 6.
    TNCircle c(0, 0, 2, 0);
    c.Scale(2, 4, 0, 0);
    EXPECT_EQ(c.Radius, 6);
    EXPECT_EQ(c.MaxX, 6);

    // Rectangles and ellipses ignore rotation; turned about the origin, the corner (10,5) would
    // have gone to (-5,10).
    TNRectangle r(0, 0, 10, 5, 0);
    r.Rotate(90, 0, 0);
    EXPECT_EQ(r.X2, 10);
    EXPECT_EQ(r.Y2, 5);
    TNEllipse e(0, 0, 10, 5, 0);
    e.Rotate(90, 0, 0);
    EXPECT_EQ(e.X2, 10);

    // Turning a text changes its angle and leaves the anchor alone. Its right bound is an estimate
    // from the letter count: 3 + 12 + 10 = 25.
    TNText t(3, 4, "ab", 0, 0);
    t.Rotate(90, 0, 0);
    EXPECT_EQ(t.Angle(), 90);
    EXPECT_EQ(t.X, 3);
    EXPECT_DOUBLE_EQ(t.MaxX, 3 + 0.6 * 10 * 2 + 10);

    TNLine l(1, 0, 2, 0, 0);
    l.Rotate(90, 0, 0);
    EXPECT_NEAR(l.X2, 0, 1e-12);
    EXPECT_NEAR(l.Y2, 2, 1e-12);
    EXPECT_NEAR(l.MaxY, 2, 1e-12);

    // At 4.5 million a float steps by 0.5 and would lose a move of 0.01. The mirroring about x =
    // 500000 then makes the right vertex the leftmost, 500010.26 becoming 499989.74, so the bounds
    // must be worked out afresh.
    TNPolyline p(0, 0);
    p.AddVertex(500000.25, 4500000.75);
    p.AddVertex(500010.25, 4500000.75);
    p.Move(0.01, 0.01);
    EXPECT_DOUBLE_EQ(p.GetVertexY(0), 4500000.76);  // no float rounding
    p.Scale(-1, 1, 500000, 0);
    EXPECT_NEAR(p.MinX, 499989.74, 1e-6);

    // Half a turn about (1,0) takes the middle point (1,1) to (1,-1), which sets the new lower
    // bound.
    TNArc a(0, 0, 1, 1, 2, 0, 0);
    a.Rotate(180, 1, 0);
    EXPECT_NEAR(a.MinY, -1, 1e-12);

    TNPolyline empty(0, 0);
    empty.Rotate(45, 0, 0);
    empty.Scale(2, 2, 0, 0);
    EXPECT_EQ(empty.Count(), 0);
}

// Reading a vertex that is not there gives 0, and writing one is ignored rather than growing the
// list.
TEST(ShapeTransform, VertexAccessorsOutOfRange) {
    TNPolyline p(0, 0);
    EXPECT_EQ(p.GetVertexX(0), 0.0);
    p.SetVertex(0, 1, 1);
    EXPECT_EQ(p.Count(), 0);
    p.AddVertex(1, 2);
    EXPECT_EQ(p.GetVertexY(-1), 0.0);
    EXPECT_EQ(p.GetVertexY(0), 2.0);
}

// A segment of no length counts as its point. In the last case the foot of the perpendicular falls
// before the start, so the distance runs to (0,0): 5, not 4.
TEST(ShapeDistance, PointSegment) {
    EXPECT_DOUBLE_EQ(PointSegmentDistance(3, 4, 0, 0, 0, 0), 5);
    EXPECT_DOUBLE_EQ(PointSegmentDistance(5, 3, 0, 0, 10, 0), 3);
    EXPECT_DOUBLE_EQ(PointSegmentDistance(-3, 4, 0, 0, 10, 0), 5);
}

}  // namespace
