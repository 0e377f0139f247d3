// The display page and the I/O monitor: the grid handed to the canvas, the display globals,
// the screenshot timer, the monitor memos and the live-echo flag.
#include <QTest>
#include <QTimer>
#include <vector>

#include "platform/MessageSink.h"
#include "support/FinishedField.h"
#include "SettingsWindowFixture.h"
#include "gnss/ColourChoice.h"

namespace {

using nvs::test::SettingsWindowTest;
using DisplayPage = SettingsWindowTest;

// Drives the display controls and checks what reaches the canvas, the globals, the screenshot
// timer and the monitor memos. The recorder takes the place of the main window's canvas: it keeps
// each grid it is handed and counts repaint requests. Tests bind it before creating the window, so
// the grid sent during creation is caught as well. Clicking the lock check box saves the page,
// which separates settings that act at once from those that wait for the save.
struct CanvasRecorder {
    std::vector<nvs::CanvasGrid> grids;
    int invalidates = 0;
    void Bind() {
        // Both links capture this recorder by address, so it must stay in place, neither moved nor
        // destroyed, while the window can still call them.
        nvs::MainWindowLinks().SetCanvasGrid = [this](const nvs::CanvasGrid& g) { grids.push_back(g); };
        nvs::MainWindowLinks().InvalidateCanvas = [this] { ++invalidates; };
    }
};

TEST_F(DisplayPage, CreationReadsTheSectionsSetsTheGlobalsAndTheCanvasGrid) {
    CanvasRecorder canvas;
    canvas.Bind();
    // Written before the window exists, because creation reads it. The spacing abc and the font
    // size x are deliberately no numbers and must give the defaults 100 and 12. Colours are stored
    // as decimal integers: 65280 is 0x00FF00.
    WriteSettings(
        "[GRID_SETTINGS]\nGridVisible=0\nAutoGrid=0\nGridSpacingX=25\nGridSpacingY=abc\nGridColor=255\n"
        "[DEPTH_LABEL_SETTINGS]\nShowDepthLabels=0\nLabelSpacing=2.5\nFontName=Tahoma\nFontSize=x\nTextColor=65280\n"
        "[EVENT_LABEL_SETTINGS]\nFontSize=30\nTextColor=16711680\n"
        "[OVERLAY_SETTINGS]\nFontSize=60\nDepthColor=128\nSpeedColor=8421504\n");
    // Compared again at the end: creation may replace unreadable values in memory but must not
    // write the file.
    const QByteArray before = SettingsBytes();
    Create();
    EXPECT_FALSE(nvs::GridSettingsVisible);
    EXPECT_DOUBLE_EQ(nvs::GridSettingsSpacingX, 25);
    EXPECT_DOUBLE_EQ(nvs::GridSettingsSpacingY, 100);
    EXPECT_EQ(nvs::GridSettingsColor, 255u);
    EXPECT_FALSE(nvs::ShowDepthLabels);
    EXPECT_DOUBLE_EQ(nvs::DepthLabelSpacing, 2.5);
    EXPECT_EQ(nvs::DepthLabelFontName, "Tahoma");
    EXPECT_EQ(nvs::DepthLabelFontSize, 12);
    EXPECT_EQ(nvs::DepthLabelTextColor, 65280u);
    EXPECT_EQ(nvs::EventLabelFontSize, 30);
    EXPECT_EQ(nvs::EventLabelColor, 16711680u);
    EXPECT_EQ(nvs::OverlayFontSize, 60);
    EXPECT_EQ(nvs::OverlayDepthColor, 128u);
    EXPECT_EQ(nvs::OverlaySpeedColor, 8421504u);
    // Stops the test here if no grid came, since taking the last element of an empty vector is
    // undefined.
    ASSERT_FALSE(canvas.grids.empty());
    const nvs::CanvasGrid g = canvas.grids.back();
    EXPECT_FALSE(g.visible);
    EXPECT_DOUBLE_EQ(g.spacingX, 25);
    EXPECT_DOUBLE_EQ(g.spacingY, 100);
    EXPECT_EQ(g.color, 255u);
    EXPECT_EQ(SettingsBytes(), before);
}

TEST_F(DisplayPage, GridHandlersReachTheCanvasAtOnce) {
    CanvasRecorder canvas;
    canvas.Bind();
    TFGPS& w = Create();
    nvs::test::Finished(w.edGridSpacingX, "40");
    nvs::test::Finished(w.edGridSpacingY, "60");
    // Auto is passed to the canvas as spacing 0, while the fields keep 40 and 60 for when it is
    // switched off again.
    w.cbAutoGrid->setChecked(true);
    EXPECT_FALSE(w.edGridSpacingX->isEnabled());
    EXPECT_DOUBLE_EQ(canvas.grids.back().spacingX, 0);
    EXPECT_DOUBLE_EQ(canvas.grids.back().spacingY, 0);
    EXPECT_TRUE(nvs::GridSettingsAuto);
    w.cbAutoGrid->setChecked(false);
    EXPECT_TRUE(w.edGridSpacingX->isEnabled());
    EXPECT_DOUBLE_EQ(canvas.grids.back().spacingX, 40);
    EXPECT_DOUBLE_EQ(canvas.grids.back().spacingY, 60);
    EXPECT_DOUBLE_EQ(nvs::GridSettingsSpacingX, 100);  // the globals wait for the save
    nvs::SetColourChoice(w.cbGridColor, 0x00FF00);
    EXPECT_EQ(canvas.grids.back().color, 0x00FF00u);
    // The colour reaches its global at once, unlike the spacings, which still read 100 there.
    EXPECT_EQ(nvs::GridSettingsColor, 0x00FF00u);
    w.cbGridVisible->setChecked(false);
    EXPECT_FALSE(canvas.grids.back().visible);
    EXPECT_DOUBLE_EQ(canvas.grids.back().spacingX, 40);
    // A typed spacing that is no number is refused at the save, which stores the one in force.
    w.edGridSpacingX->setText("abc");
    // Cleared so that the count below covers only messages raised by the save.
    nvs::MessageSink::ClearRecorded();
    // Locking is what saves. The text was set without finishing the edit, so the save is the first
    // to judge it.
    w.LockStateCheck1->click();
    EXPECT_DOUBLE_EQ(canvas.grids.back().spacingX, 40);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().filter("Grid Spacing X: 'abc' is not a number").size(), 1);
    EXPECT_EQ(w.edGridSpacingX->text(), "40");
    w.LockStateCheck1->click();  // unlocked again
    // Earlier steps may have asked for repaints too, so the check is for exactly one more than
    // now.
    const int before = canvas.invalidates;
    nvs::test::Finished(w.edEventLabelFontSize, "31");  // takes effect when finished
    EXPECT_EQ(nvs::EventLabelFontSize, 31);
    EXPECT_EQ(canvas.invalidates, before + 1);
}

TEST_F(DisplayPage, ScreenshotIntervalDrivesTheTimer) {
    QTimer shots;
    // The link is set before the window is created, so the page has a timer to drive from the
    // start.
    nvs::MainWindowLinks().ScreenshotTimer = &shots;
    TFGPS& w = Create();
    // Refused texts leave the timer as the value in force set it.
    const std::pair<const char*, int> cases[] = {{"30", 30000}, {"0", -1}, {"abc", -1}, {"-5", -1}, {"2", 2000},
                                                 {"", 2000}};
    for (const auto& [text, interval] : cases) {
        SCOPED_TRACE(text);
        nvs::test::Finished(w.eScreenshotInterval, text);
        EXPECT_EQ(shots.isActive(), interval > 0);
        if (interval > 0) EXPECT_EQ(shots.interval(), interval);
    }
}

TEST_F(DisplayPage, MonitorEmptiesAt101LinesAndPausesWhileHeld) {
    bool live = true;
    nvs::MainWindowLinks().MonitorLive = &live;
    TFGPS& w = Create();
    EXPECT_EQ(w.MemoGPS->toPlainText(), "NMEA POSITION DATA");
    EXPECT_EQ(w.MemoSensor->toPlainText(), "NMEA SENSOR DATA");
    for (int i = 1; i < 100; ++i) w.MemoGPS->appendPlainText(QString("line %1").arg(i));
    EXPECT_EQ(w.MemoGPS->blockCount(), 100);
    w.MemoGPS->appendPlainText("line 100");
    EXPECT_EQ(w.MemoGPS->toPlainText(), "");
    w.MemoGPS->appendPlainText("next");
    // An empty memo still has one empty block, which the first append fills, so the count is 1 and
    // not 2.
    EXPECT_EQ(w.MemoGPS->blockCount(), 1);
    w.show();
    // Sent to the viewport, the child widget that receives the mouse in a scrolling text box.
    QTest::mousePress(w.MemoSensor->viewport(), Qt::LeftButton);
    EXPECT_FALSE(live);
    QTest::mouseRelease(w.MemoSensor->viewport(), Qt::LeftButton);
    EXPECT_TRUE(live);
}

TEST_F(DisplayPage, DepthLabelFontSizeWaitsForTheSaveEventLabelSizeDoesNot) {
    CanvasRecorder canvas;
    canvas.Bind();
    TFGPS& w = Create();
    const int depthBefore = nvs::DepthLabelFontSize;
    // If the size were already 30, the check that it stays unchanged would prove nothing.
    ASSERT_NE(depthBefore, 30);
    nvs::test::Finished(w.edDepthLabelFontSize, "30");
    nvs::test::Finished(w.edEventLabelFontSize, "30");
    EXPECT_EQ(nvs::DepthLabelFontSize, depthBefore) << "the depth labels change only with the save";
    EXPECT_EQ(nvs::EventLabelFontSize, 30) << "the event labels change at once";
    // The click locks the page and saves, which carries the typed depth label size to its global;
    // the event label size must survive the same save.
    w.LockStateCheck1->click();
    EXPECT_EQ(nvs::DepthLabelFontSize, 30);
    EXPECT_EQ(nvs::EventLabelFontSize, 30);
}

}  // namespace
