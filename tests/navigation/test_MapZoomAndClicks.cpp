// The main window's map under the surveyor's hands: zooming by the tool buttons and by the
// wheel stops at the narrowest and the widest view, says so in the status bar and can always
// be undone; and after a drawing ended by the right button the next left press is the next
// shape's, whatever tool is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <functional>

#include "canvas/NorvikCanvas.h"
#include "navigation/TFNav.h"
#include "support/ProgramFixture.h"

namespace {

class MapHands : public nvs::test::ProgramFixture {
protected:
    MapHands() : ProgramFixture("maphands") {}
    void Start() {
        WriteSettings("");
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FNav));
        map = FNav->fcad;
        ASSERT_NE(map, nullptr);
    }
    QToolButton* Button(const char* name) {
        auto* b = FNav->findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    void Wheel(int notches) {
        const QPointF at(map->width() / 2.0, map->height() / 2.0);
        QWheelEvent e(at, map->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(map, &e);
    }
    double Width() const { return map->ViewRight - map->ViewLeft; }
    QString Status() const { return FNav->StatusPanelText(2); }
    TNorvikCanvas* map = nullptr;
};

TEST_F(MapHands, ZoomByButtonsAndWheelStopsAtTheLimitsSaysSoAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    map->SetWorldWindow(500000, 4600400, 501000, 4600400 - 1000.0 * map->height() / map->width());
    const double start = Width();
    struct Way {
        const char* name;
        std::function<void()> in, out;
    };
    const Way ways[] = {
        {"buttons", [&] { Button("Zoomin")->click(); }, [&] { Button("Zoomout")->click(); }},
        {"wheel", [&] { Wheel(1); }, [&] { Wheel(-1); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        map->SetWorldWindow(500000, 4600400, 501000, 4600400 - 1000.0 * map->height() / map->width());
        FNav->SetStatusPanelText(2, QString());
        // In until a press changes nothing: the status bar names the limit, the view is a
        // millimetre across or more, finite, and a pixel still tells two points apart.
        int presses = 0;
        double before = 0;
        do {
            before = Width();
            way.in();
            ++presses;
        } while (Width() != before && presses < 2000);
        EXPECT_LT(presses, 2000);
        EXPECT_TRUE(Status().startsWith("Zoom limit")) << Status().toStdString();
        EXPECT_TRUE(Status().contains("closest")) << Status().toStdString();
        EXPECT_GE(Width(), nvs::CanvasModel::kMinViewWidth);
        EXPECT_LT(Width(), 0.002);
        double x0, y0, x1, y1;
        map->ScreenToWorld(0, 0, x0, y0);
        map->ScreenToWorld(1, 1, x1, y1);
        EXPECT_GT(x1, x0);
        EXPECT_LT(y1, y0);
        // Out again: every press widens the view until it is back at the width it started
        // from.
        FNav->SetStatusPanelText(2, QString());
        int outs = 0;
        while (Width() < start && outs < 3 * presses) {
            before = Width();
            way.out();
            ++outs;
            ASSERT_GT(Width(), before) << "press " << outs;
        }
        EXPECT_GE(Width(), start);
        EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
        // Out until the widest: a few times the earth, finite, said so; in works from there.
        presses = 0;
        do {
            before = Width();
            way.out();
            ++presses;
        } while (Width() != before && presses < 2000);
        EXPECT_LT(presses, 2000);
        EXPECT_TRUE(Status().contains("widest")) << Status().toStdString();
        EXPECT_LE(Width(), nvs::CanvasModel::kMaxViewWidth);
        EXPECT_GT(Width(), 4.0e7);
        EXPECT_TRUE(std::isfinite(map->ViewLeft) && std::isfinite(map->ViewTop) && std::isfinite(map->ViewRight) &&
                    std::isfinite(map->ViewBottom));
        before = Width();
        way.in();
        EXPECT_LT(Width(), before);
    }
}

// Each drawing tool ended by the right button, then another tool chosen and its shape drawn by
// left clicks: the shape is there, every vertex of it.
TEST_F(MapHands, APressAfterADrawingEndedByTheRightButtonIsTheNextShapes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    map->SetWorldWindow(0, 1000, 1000, 1000 - 1000.0 * map->height() / map->width());
    auto click = [&](Qt::MouseButton b, int x, int y) { QTest::mouseClick(map, b, {}, QPoint(x, y)); };
    struct Ended {
        const char* button;
        short type;
    };
    const Ended ended[] = {{"ToolButton23", 5}, {"ToolButton28", 6}, {"ToolButton29", 8}, {"ToolButton12", 3}};
    struct Next {
        const char* button;
        short type;
        int clicks;     // left clicks that make the shape
        bool rightEnds; // a right press makes it (polylines)
        int vertices;   // vertices it must have (0: not a polyline)
    };
    const Next next[] = {{"ToolButton21", 1, 2, false, 0}, {"ToolButton27", 20, 2, false, 0},
                         {"ToolButton31", 19, 2, false, 0}, {"ToolButton23", 5, 3, true, 3},
                         {"ToolButton30", 10, 3, false, 3}};
    auto count = [&](short type) {
        int n = 0;
        for (int s : map->GetShapeNumbers()) n += map->GetShapeType(s) == type ? 1 : 0;
        return n;
    };
    for (const Ended& e : ended) {
        for (const Next& n : next) {
            SCOPED_TRACE(std::string(e.button) + " then " + n.button);
            Button(e.button)->click();
            click(Qt::LeftButton, 40, 40);
            click(Qt::LeftButton, 80, 50);
            click(Qt::LeftButton, 90, 90);
            click(Qt::RightButton, 90, 90);
            ASSERT_FALSE(map->DrawingActive);
            const int before = count(n.type);
            const int lastBefore = map->GetShapeNumbers().empty() ? 0 : map->GetShapeNumbers().back();
            Button(n.button)->click();
            for (int k = 0; k < n.clicks; ++k) click(Qt::LeftButton, 150 + 30 * k, 60 + 20 * k * k);
            if (n.rightEnds) click(Qt::RightButton, 150, 60);
            ASSERT_EQ(count(n.type), before + 1);
            const int made = map->GetShapeNumbers().back();
            EXPECT_NE(made, lastBefore);
            if (n.vertices > 0) EXPECT_EQ(map->GetPolylineCount(made), n.vertices);
            if (map->DrawingActive) QTest::keyClick(map, Qt::Key_Escape);
        }
    }
}

}  // namespace
