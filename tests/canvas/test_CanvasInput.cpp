// The map widget driven by synthesized mouse and key events: select, draw, zoom, pan,
// measure, and the five events with their values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>

#include "canvas/NorvikCanvas.h"

using namespace nvs;

namespace {

// Turns the map's callbacks into values a test can compare. Presses, selections and draw events
// add a line to the log in the order they arrive, while a mouse move only overwrites the last*
// fields, so log.back() is never a move. The callbacks hold this recorder's address, so it must
// stay in place while bound.
struct Recorder {
    std::vector<std::string> log;
    // The magnitude and angle start at -1, so a test that expects 0 also proves that a move event
    // arrived.
    double lastMagnitude = -1, lastAngle = -1, lastX = 0, lastY = 0;
    bool lastCancelled = false;
    void Bind(TNorvikCanvas& c) {
        c.OnShapeNumberSelected = [this](CanvasModel&, short type, int n) {
            log.push_back("selected " + std::to_string(type) + " " + std::to_string(n));
        };
        c.OnWorldMouseMove = [this](CanvasModel&, short, double x, double y, double mag, double ang) {
            lastX = x; lastY = y; lastMagnitude = mag; lastAngle = ang;
        };
        c.OnWorldMouseDown = [this](CanvasModel&, short button, short shift, short action, double x, double y) {
            // The casts cut the world coordinates towards zero to keep the log lines short: pixel
            // (100, 200) is world (250.0, 500.0) and is logged as "250 500".
            log.push_back("down " + std::to_string(button) + " " + std::to_string(shift) + " " + std::to_string(action) +
                          " " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
        };
        c.OnDrawBegin = [this](CanvasModel&, short type, double, double) { log.push_back("begin " + std::to_string(type)); };
        c.OnDrawEnd = [this](CanvasModel&, short type, double, double, bool cancelled) {
            lastCancelled = cancelled;
            // A cancelled drawing gets a word of its own, so counting lines that start with "end "
            // leaves it out.
            log.push_back(std::string(cancelled ? "cancel " : "end ") + std::to_string(type));
        };
    }
};

// A 400 x 400 widget showing 0..1000 both ways: 2.5 world units per pixel.
class CanvasInput : public ::testing::Test {
protected:
    // The recorder is bound last, so nothing raised while the widget is shown and its view is set
    // gets into the log. The window arguments are left, top, right, bottom: world y grows upwards
    // while pixel y grows downwards.
    void SetUp() override {
        canvas.resize(400, 400);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        canvas.SetWorldWindow(0, 1000, 1000, 0);
        rec.Bind(canvas);
    }
    void Click(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseClick(&canvas, b, m, p); }
    TNorvikCanvas canvas;
    Recorder rec;
};

TEST_F(CanvasInput, ClickSelectsAndRaisesSelected) {
    // World y 500 lies at pixel row (1000 - 500) / 2.5 = 200, the row clicked below.
    const int n = canvas.AddLine(0, 500, 1000, 500, 0);
    Click(Qt::LeftButton, QPoint(100, 200));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"down 1 0 0 250 500", "selected 3 " + std::to_string(n)}));
    EXPECT_TRUE(canvas.GetShapeSelected(n));
    Click(Qt::LeftButton, QPoint(100, 200), Qt::ShiftModifier);
    // Just one line was added to the map, so a count of 2 means the Shift click put the same shape
    // in again: the count is of entries, not of different shapes.
    EXPECT_EQ(canvas.GetSelectionCount(), 2);
    Click(Qt::LeftButton, QPoint(100, 50), Qt::ControlModifier);  // empty map, Ctrl: kept
    EXPECT_EQ(canvas.GetSelectionCount(), 2);
    Click(Qt::LeftButton, QPoint(100, 50));
    EXPECT_EQ(canvas.GetSelectionCount(), 0);
}

TEST_F(CanvasInput, RectanglesThenRightButtonEnds) {
    // The mode is set once for three rectangles of two clicks each; the tool stays active between
    // them until the right button ends it.
    canvas.DrawMode = 1;
    for (int k = 0; k < 3; ++k) {
        Click(Qt::LeftButton, QPoint(10 + k * 50, 10));
        Click(Qt::LeftButton, QPoint(40 + k * 50, 40));
    }
    EXPECT_EQ(canvas.ShapeCount(), 3);
    Click(Qt::RightButton, QPoint(300, 300));
    int begins = 0, ends = 0, downs = 0;
    for (const auto& s : rec.log) {
        // rfind with position 0 matches only at the start of the line. "begin 1" would also match
        // "begin 17", which does no harm here because only type 1 is drawn.
        begins += s.rfind("begin 1", 0) == 0;
        ends += s.rfind("end 1", 0) == 0;
        downs += s.rfind("down", 0) == 0;
    }
    EXPECT_EQ(begins, 3);
    // Each rectangle raises its own begin, but the end comes once, for the whole series, with the
    // right click.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(downs, 6);  // the right press that ends the drawing raises no down event
    EXPECT_EQ(canvas.DrawMode, 0);
    // The next left presses are the next shape's: a rectangle again, both clicks taken.
    canvas.DrawMode = 1;
    Click(Qt::LeftButton, QPoint(200, 200));
    Click(Qt::LeftButton, QPoint(240, 260));
    EXPECT_EQ(canvas.ShapeCount(), 4);
}

TEST_F(CanvasInput, PolygonFinishedByRightButtonOrDiscarded) {
    canvas.DrawMode = 6;
    // Keeps the polygon tool through both right clicks, so the second polygon starts without
    // setting DrawMode again.
    canvas.KeepDrawMode = true;
    Click(Qt::LeftButton, QPoint(10, 10));
    Click(Qt::RightButton, QPoint(10, 10));
    EXPECT_EQ(canvas.ShapeCount(), 0);  // one vertex: discarded
    Click(Qt::LeftButton, QPoint(10, 10));
    Click(Qt::LeftButton, QPoint(50, 10));
    Click(Qt::LeftButton, QPoint(50, 50));
    Click(Qt::RightButton, QPoint(50, 50));
    ASSERT_EQ(canvas.ShapeCount(), 1);
    const int n = canvas.GetShapeNumbers()[0];
    EXPECT_EQ(canvas.GetShapeType(n), 6);
    // The right click on the last vertex closes the polygon without adding a fourth one.
    EXPECT_EQ(canvas.GetPolylineCount(n), 3);
    // Vertex indexes start at 0: index 1 is the second click, 50 * 2.5 = 125, while the first
    // vertex lies at 25.
    EXPECT_DOUBLE_EQ(canvas.GetPolylineX(n, 1), 125);
    EXPECT_EQ(canvas.DrawMode, 6);
}

TEST_F(CanvasInput, EscapeCancelsAndRaisesTheEnd) {
    canvas.DrawMode = 6;
    Click(Qt::LeftButton, QPoint(10, 10));
    Click(Qt::LeftButton, QPoint(50, 10));
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_EQ(rec.log.back(), "cancel 6");
    EXPECT_TRUE(rec.lastCancelled);
    EXPECT_EQ(canvas.ShapeCount(), 0);
    EXPECT_EQ(canvas.DrawMode, 6);  // the tool stays selected
    EXPECT_FALSE(canvas.DrawingActive);
}

TEST_F(CanvasInput, PointAndLineChain) {
    canvas.DrawMode = 17;
    Click(Qt::LeftButton, QPoint(40, 40));
    EXPECT_EQ(rec.log.back(), "end 17");
    EXPECT_EQ(canvas.ShapeCount(), 1);
    // A point is complete with one click, and the mode drops back to 0 without a right click.
    EXPECT_EQ(canvas.DrawMode, 0);
    canvas.DrawMode = 3;
    Click(Qt::LeftButton, QPoint(1, 1));
    Click(Qt::LeftButton, QPoint(40, 1));
    Click(Qt::LeftButton, QPoint(40, 1));  // repeats the anchor: nothing
    Click(Qt::LeftButton, QPoint(40, 40));
    // The point plus two lines: the first click sets the anchor, and each later click at a new
    // place draws from the previous one.
    EXPECT_EQ(canvas.ShapeCount(), 3);
}

TEST_F(CanvasInput, WheelZoomsAboutTheCursor) {
    // An angle delta of 120 is one wheel notch. sendEvent delivers it before returning, so the
    // view can be checked at once.
    QWheelEvent in(QPointF(100, 100), canvas.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &in);
    // (250, 750) stays under the cursor; width 900.
    EXPECT_NEAR(canvas.ViewRight - canvas.ViewLeft, 900, 1e-9);
    double x, y;
    // The cursor is a quarter of the way across, so the new left edge is 250 - 900 / 4 = 25, and
    // pixel 100 at 2.25 units each gives 250 again.
    canvas.ScreenToWorld(100, 100, x, y);
    EXPECT_NEAR(x, 250, 1e-9);
    EXPECT_NEAR(y, 750, 1e-9);
}

TEST_F(CanvasInput, ZoomWindowTakesTheControlAspect) {
    canvas.DrawMode = -3;
    Click(Qt::LeftButton, QPoint(4, 4));
    Click(Qt::LeftButton, QPoint(44, 24));  // 100 x 50 world units about (60, 965)
    EXPECT_NEAR(canvas.ViewRight - canvas.ViewLeft, 100, 1e-9);
    EXPECT_NEAR(canvas.ViewTop - canvas.ViewBottom, 100, 1e-9);
    // The clicks span y 940 to 990. The height is widened from 50 to 100 about the centre 965,
    // which puts the top at 965 + 50; the width already fits, so the left edge stays at 10.
    EXPECT_NEAR(canvas.ViewTop, 1015, 1e-9);
    EXPECT_NEAR(canvas.ViewLeft, 10, 1e-9);
    EXPECT_EQ(canvas.DrawMode, 0);
}

// Every way of zooming stops at the narrowest and the widest view, raises the limit event and
// leaves a view that zooming the other way changes.
TEST_F(CanvasInput, EveryWayOfZoomingStopsAtTheLimits) {
    auto wheel = [&](int notches) {
        QWheelEvent e(QPointF(200, 200), canvas.mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, notches * 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &e);
    };
    // A positive dy drags upwards, since pixel y falls. The ten moves end on the release point, so
    // the release adds no further distance.
    auto drag = [&](int dy) {
        canvas.DrawMode = -4;
        QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(200, 200));
        for (int k = 1; k <= 10; ++k) QTest::mouseMove(&canvas, QPoint(200, 200 - k * dy / 10));
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(200, 200 - dy));
    };
    struct Row {
        const char* name;
        std::function<void()> zoom;
        bool zoomIn;
    };
    const Row rows[] = {
        {"wheel in", [&] { for (int i = 0; i < 400; ++i) wheel(1); }, true},
        {"wheel out", [&] { for (int i = 0; i < 400; ++i) wheel(-1); }, false},
        {"drag up", [&] { for (int i = 0; i < 100; ++i) drag(90); }, true},
        {"drag down", [&] { for (int i = 0; i < 300; ++i) drag(-90); }, false},
        {"zoom window on a point", [&] {
             canvas.SetWorldWindow(0, 0.004, 0.004, 0);  // 0.00001 a pixel
             canvas.DrawMode = -3;
             Click(Qt::LeftButton, QPoint(100, 100));
             Click(Qt::LeftButton, QPoint(120, 120));  // 0.0002 across
         }, true},
        {"extents of a tiny layer", [&] {
             canvas.AddLine(10, 10, 10 + 1e-6, 10 + 1e-6, 0);
             canvas.ZoomExtents();
         }, true},
        {"extents of a huge layer", [&] {
             canvas.AddLine(-1e14, -1e14, 1e14, 1e14, 0);
             canvas.ZoomExtents();
         }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing the map and resetting the view keep a row from inheriting the lines or the
        // limit view of the row before, which would change what the extents rows measure.
        canvas.DeleteLayerShapes(-1);
        canvas.SetWorldWindow(0, 1000, 1000, 0);
        int limits = 0;
        // Starts as the wrong answer, so the check below passes only if the event really set it.
        bool lastIn = !row.zoomIn;
        canvas.OnZoomLimit = [&](CanvasModel&, bool in) {
            ++limits;
            lastIn = in;
        };
        row.zoom();
        EXPECT_GE(limits, 1);
        EXPECT_EQ(lastIn, row.zoomIn);
        const double w = canvas.ViewRight - canvas.ViewLeft, h = canvas.ViewTop - canvas.ViewBottom;
        // The factors here and below leave room for rounding when a view sits exactly on a limit.
        EXPECT_GE(w, CanvasModel::kMinViewWidth * 0.999);
        EXPECT_LE(w, CanvasModel::kMaxViewWidth * 1.001);
        EXPECT_TRUE(std::isfinite(w) && std::isfinite(h) && h > 0);
        // The other way still works.
        wheel(row.zoomIn ? -1 : 1);
        const double after = canvas.ViewRight - canvas.ViewLeft;
        EXPECT_TRUE(row.zoomIn ? after > w : after < w) << w << " -> " << after;
    }
    // The handler refers to variables local to the loop body, while the canvas lives on, so it is
    // removed before anything else can call it.
    canvas.OnZoomLimit = nullptr;
}

TEST_F(CanvasInput, MiddleButtonPansFromThreePixels) {
    QTest::mousePress(&canvas, Qt::MiddleButton, {}, QPoint(200, 200));
    QTest::mouseMove(&canvas, QPoint(202, 200));
    EXPECT_EQ(canvas.ViewLeft, 0);
    QTest::mouseMove(&canvas, QPoint(203, 200));
    // Once the threshold is reached, the pan covers the whole way from the press, 3 * 2.5 = 7.5,
    // not just the last pixel.
    EXPECT_NEAR(canvas.ViewLeft, -7.5, 1e-9);  // the map follows the mouse
    QTest::mouseRelease(&canvas, Qt::MiddleButton, {}, QPoint(203, 200));
    EXPECT_FALSE(canvas.Panning);
}

TEST_F(CanvasInput, RightButtonMeasuresDistanceAndBearing) {
    QTest::mousePress(&canvas, Qt::RightButton, {}, QPoint(200, 200));
    EXPECT_TRUE(canvas.Measuring);
    QTest::mouseMove(&canvas, QPoint(240, 170));  // 100 east, 75 north
    EXPECT_NEAR(canvas.MeasureDistance, 125, 1e-9);
    // The bearing runs clockwise from north, hence east before north in atan2: about 53.13 degrees
    // here.
    EXPECT_NEAR(canvas.MeasureBearing, std::atan2(100, 75) * 180 / M_PI, 1e-9);
    // The move event reports where the mouse is.
    EXPECT_DOUBLE_EQ(rec.lastX, 600);
    EXPECT_DOUBLE_EQ(rec.lastY, 575);
    QTest::mouseRelease(&canvas, Qt::RightButton, {}, QPoint(240, 170));
    EXPECT_FALSE(canvas.Measuring);
}

TEST_F(CanvasInput, MouseMoveAtPressPointReportsZero) {
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(80, 80));
    // Moving away by one pixel and back makes the last move a real change of position that ends
    // exactly on the press point.
    QTest::mouseMove(&canvas, QPoint(81, 80));
    QTest::mouseMove(&canvas, QPoint(80, 80));
    EXPECT_EQ(rec.lastMagnitude, 0);
    EXPECT_EQ(rec.lastAngle, 0);
    EXPECT_DOUBLE_EQ(rec.lastX, 200);
    EXPECT_DOUBLE_EQ(rec.lastY, 800);
}

TEST_F(CanvasInput, DeleteKeyOnlyWhenEnabled) {
    const int n = canvas.AddPoint(10, 10, 0);
    // The false does not deselect: the shape is selected after this call, as the second Delete
    // shows by removing it.
    canvas.SelectShape(n, false);
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(canvas.ShapeCount(), 1);
    canvas.DeleteKeyEnabled = true;
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(canvas.ShapeCount(), 0);
}

TEST_F(CanvasInput, RepaintIsAsynchronousAndOverlayOnly) {
    canvas.AddLine(0, 0, 1000, 1000, 0);
    // The first paint takes in the new line and draws the picture, so the count read next is a
    // settled baseline.
    canvas.repaint();
    const int rebuilds = canvas.Renderer().RebuildCount();
    canvas.SetDepths(5, 0, true);
    EXPECT_EQ(canvas.Renderer().RebuildCount(), rebuilds);  // nothing painted yet
    canvas.repaint();
    EXPECT_EQ(canvas.Renderer().RebuildCount(), rebuilds);  // overlays only
    canvas.ZoomAt(0, 0.2, 500, 500);
    canvas.repaint();
    // Changing the view makes the stored picture stale, and one repaint draws it again exactly
    // once.
    EXPECT_EQ(canvas.Renderer().RebuildCount(), rebuilds + 1);
}

}  // namespace
