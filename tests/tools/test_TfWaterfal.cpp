// The echogram window: its two settings held in bounds and handed to the main window's
// timer, edge zones, dragging, and the drawing only while it is visible.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include "ToolWindowFixture.h"
#include "tools/RealtimeHooks.h"
#include "tools/TfWaterfal.h"

namespace {

// Drives a TfWaterfal through its form handlers and checks what reaches the settings, a timer and
// the picture. The fixture stands in for the main window: it fills the interval hook with a lambda
// that sets its own QTimer, publishes the window in the fWaterfal global and calls FormCreate.
// From there a test stores settings, shows the window so that they are read, acts on it, and reads
// the written settings back. TearDown clears the global before deleting the window, so the pointer
// never refers to a deleted object.
class EchogramWindow : public nvs::test::ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        // The main window's echogram timer, reached through the slot the main window fills.
        echogramTimer_.setInterval(200);
        nvs::RealtimeHooks::SetEchogramInterval = [this](int ms) { echogramTimer_.setInterval(ms); };
        window_ = new TfWaterfal;
        fWaterfal = window_;
        window_->FormCreate();
    }
    void TearDown() override {
        fWaterfal = nullptr;
        delete window_;
        ToolWindowTest::TearDown();
    }
    QTimer echogramTimer_;
    TfWaterfal* window_ = nullptr;
};

// One window serves all the cases, so every show has to read the settings afresh. The order
// matters for the last row: the case before it leaves 200 and 50 behind, so getting 50 and 100
// from junk proves that unreadable text brings the defaults back and does not keep the previous
// values.
TEST_F(EchogramWindow, StoredSettingsAreHeldInBoundsAndReachTheTimer) {
    struct Case { const char* name; QByteArray stored; int width, interval; };
    const Case cases[] = {
        {"nothing stored", "", 50, 100},
        {"as stored", "[ECHOGRAM]\nDataWidth=120\nInterval=250\n", 120, 250},
        {"width 0, interval 0", "[ECHOGRAM]\nDataWidth=0\nInterval=0\n", 1, 50},
        {"width too wide, negative interval", "[ECHOGRAM]\nDataWidth=201\nInterval=-10\n", 200, 50},
        {"junk", "[ECHOGRAM]\nDataWidth=wide\nInterval=fast\n", 50, 100},
    };
    EXPECT_EQ(echogramTimer_.interval(), 200);  // its built-in period until the first show
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before show(), which is where the stored values are taken up; close() then
        // writes the bounded ones, so a stored 201 comes back as 200.
        StoreSettings(c.stored);
        window_->show();
        EXPECT_EQ(window_->DataWidth, c.width);
        EXPECT_EQ(window_->Interval, c.interval);
        EXPECT_EQ(echogramTimer_.interval(), c.interval);
        window_->close();
        const nvs::IniFile ini = WrittenSettings();
        // The fallback of -1 lies outside both permitted ranges, so a key that was not written
        // fails the comparison.
        EXPECT_EQ(ini.ReadInteger("ECHOGRAM", "DataWidth", -1), c.width);
        EXPECT_EQ(ini.ReadInteger("ECHOGRAM", "Interval", -1), c.interval);
        EXPECT_TRUE(ini.SectionExists("fWaterfal"));
    }
}

// The edge band is 6 pixels deep: x = 5 would still be left and x = 6 is client, while on the far
// side w - 6 = 382 is right and w - 7 = 381 is client. Where two bands meet, the corner code wins
// over both edges.
TEST_F(EchogramWindow, EdgeZones) {
    struct Case { int x, y, code; };
    const int w = 388, h = 147;
    const Case cases[] = {
        {2, 2, TfWaterfal::kTopLeft},      {385, 2, TfWaterfal::kTopRight},
        {2, 144, TfWaterfal::kBottomLeft}, {w - 3, h - 3, TfWaterfal::kBottomRight},
        {0, 70, TfWaterfal::kLeft},        {w - 6, 70, TfWaterfal::kRight},
        {200, 5, TfWaterfal::kTop},        {200, h - 6, TfWaterfal::kBottom},
        {6, 6, TfWaterfal::kClient},       {w - 7, h - 7, TfWaterfal::kClient},
        {-40, 70, TfWaterfal::kLeft},  // a monitor left of the primary one: still the left edge
    };
    for (const Case& c : cases) EXPECT_EQ(TfWaterfal::HitZone(c.x, c.y, w, h), c.code) << c.x << "," << c.y;
}

TEST_F(EchogramWindow, DraggingMovesAndStoresThePlacement) {
    window_->show();
    window_->move(100, 120);
    // Read back instead of assuming (100, 120), since the window system may place the window
    // elsewhere.
    const QPoint start = window_->pos();
    window_->FormMouseDown(Qt::RightButton, 150, 70);
    EXPECT_FALSE(window_->Dragging);
    window_->FormMouseDown(Qt::LeftButton, 150, 70);
    EXPECT_TRUE(window_->Dragging);
    window_->FormMouseMove(170, 60);
    // The window moves by the pointer's distance from the press point: (170 - 150, 60 - 70) = (20,
    // -10).
    EXPECT_EQ(window_->pos(), start + QPoint(20, -10));
    window_->FormMouseUp(Qt::LeftButton, 170, 60);
    EXPECT_FALSE(window_->Dragging);
    // The window is still open here, so it is the release of the button that stores the placement,
    // not the closing.
    const nvs::IniFile ini = WrittenSettings();
    EXPECT_EQ(ini.ReadInteger("fWaterfal", "Left", -1), window_->frameGeometry().left());
    // A press in a corner sizes, it does not drag.
    window_->FormMouseDown(Qt::LeftButton, window_->width() - 3, window_->height() - 3);
    EXPECT_FALSE(window_->Dragging);
}

TEST_F(EchogramWindow, DrawsOnlyWhileVisible) {
    // With the default width of 50 columns the newest depth belongs at index 49, which is why that
    // slot is watched throughout this test.
    EXPECT_FALSE(window_->DrawEchogram(12.0, 0.0, 50.0, window_->DataWidth));
    EXPECT_EQ(window_->Echogram.Depths()[49], 0.0);  // the history is not touched either
    window_->show();
    ASSERT_TRUE(window_->DrawEchogram(12.0, 0.0, 50.0, window_->DataWidth));
    EXPECT_EQ(window_->Echogram.Depths()[49], 12.0);
    EXPECT_EQ(window_->EchogramImage().size(), window_->size());
    // NaN is refused before the history shifts, so 12.0 stays the newest depth.
    EXPECT_FALSE(window_->DrawEchogram(std::nan(""), 0.0, 50.0, window_->DataWidth));
    EXPECT_EQ(window_->Echogram.Depths()[49], 12.0);
    const QImage grab = window_->grab().toImage();
    // This point lies inside the yellow depth box at the lower right, to the right of the "12.0m"
    // text, so it shows the plain box colour. Using grab() also proves that the widget paints the
    // picture.
    EXPECT_EQ(grab.pixelColor(window_->width() - 10, window_->height() - 10), QColor(0xFF, 0xFF, 0x00));
}

}  // namespace
