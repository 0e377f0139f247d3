// The realtime panel: low-frequency frame, the once-only format check, bare map mode and
// the day folder.
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "ToolWindowFixture.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfRealtime.h"
#include "tools/TfWaterfal.h"

namespace {

class Realtime : public ToolWindowTest {
protected:
    void Create() {
        window_ = std::make_unique<TfRealtime>();
        fRealtime = window_.get();
        window_->FormCreate();
    }
    void TearDown() override {
        fRealtime = nullptr;
        window_.reset();
        ToolWindowTest::TearDown();
    }
    int ClientHeight() const { return window_->height(); }
    std::unique_ptr<TfRealtime> window_;
};

TEST_F(Realtime, LowFrequencyFrameOperationsAreIdempotent) {
    Create();
    EXPECT_EQ(window_->Timer1.interval(), 10000);
    EXPECT_TRUE(window_->Timer1.isActive());
    EXPECT_FALSE(window_->DepthFrameLo->isHidden());
    window_->HideLowFrequencyDepth();
    EXPECT_TRUE(window_->DepthFrameLo->isHidden());
    // As tall as designed, or as its controls need where that is more: always the same.
    const int withoutLow = ClientHeight();
    EXPECT_GE(withoutLow, 289);
    window_->setFixedHeight(300);
    window_->HideLowFrequencyDepth();  // already hidden: nothing
    EXPECT_EQ(ClientHeight(), 300);
    window_->ShowLowFrequencyDepth();
    EXPECT_FALSE(window_->DepthFrameLo->isHidden());
    const int withLow = ClientHeight();
    EXPECT_GE(withLow, 387);
    window_->setFixedHeight(350);
    window_->ShowLowFrequencyDepth();  // twice sets the height once
    EXPECT_EQ(ClientHeight(), 350);
    // Hidden and shown again, it is as tall as before each time; with neither depth frame
    // (realtime started), shorter, with no blank band where they were.
    window_->HideLowFrequencyDepth();
    EXPECT_EQ(ClientHeight(), withoutLow);
    window_->ShowLowFrequencyDepth();
    EXPECT_EQ(ClientHeight(), withLow);
    window_->DepthFrameHi->hide();
    window_->DepthFrameLo->hide();
    EXPECT_LT(ClientHeight(), withoutLow);
    EXPECT_GE(ClientHeight(), 191);
    window_->DepthFrameHi->show();
    EXPECT_EQ(ClientHeight(), withoutLow);
    EXPECT_EQ(window_->lDepthHi->text(), "---");
    EXPECT_EQ(window_->Fixed->text(), "---");
}

TEST_F(Realtime, FormatCheckOnceAfterStartKeepsATypedPattern) {
    struct Case {
        const char* name;
        QByteArray file;
        bool lowHiddenBefore;
        bool lowHiddenAfter;
    };
    const Case cases[] = {
        {"nothing stored: Norvik SMT", "", false, true},
        {"Norvik XDR LO", "[SENSOR COMUNICATION SETTINGS]\ncSBESMessage=Norvik XDR LO\n", true, false},
        {"Norvik XDR H/L", "[SENSOR COMUNICATION SETTINGS]\ncSBESMessage=Norvik XDR H/L\n", true, false},
        {"ODC HI", "[SENSOR COMUNICATION SETTINGS]\ncSBESMessage=ODC HI\n", false, true},
        {"OTHER leaves the frames", "[SENSOR COMUNICATION SETTINGS]\ncSBESMessage=OTHER\neSBESFormat=%*5s,%lf\n", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreSettings(c.file);
        const QByteArray before = nvs::test::ReadAll(SettingsPath());
        Create();
        if (c.lowHiddenBefore) window_->HideLowFrequencyDepth();
        window_->Timer1.setInterval(30);  // the check runs once, never shown
        QTest::qWait(150);
        EXPECT_FALSE(window_->Timer1.isActive());
        EXPECT_FALSE(window_->isVisible());
        EXPECT_EQ(window_->DepthFrameLo->isHidden(), c.lowHiddenAfter);
        // The stored pattern, a typed one for "OTHER" included, is not touched.
        EXPECT_EQ(nvs::test::ReadAll(SettingsPath()), before);
        EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadString("SENSOR COMUNICATION SETTINGS", "eSBESFormat", ""),
                  c.file.contains("eSBESFormat") ? "%*5s,%lf" : "");
        // It never fires again.
        window_->ShowLowFrequencyDepth();
        window_->HideLowFrequencyDepth();
        const bool hidden = window_->DepthFrameLo->isHidden();
        QTest::qWait(80);
        EXPECT_EQ(window_->DepthFrameLo->isHidden(), hidden);
    }
}

TEST_F(Realtime, FormatFromTheSettingsWindowWins) {
    StoreSettings("[SENSOR COMUNICATION SETTINGS]\ncSBESMessage=Norvik SMT\n");
    nvs::NavigationHooks::SounderFormat = [] { return std::string("Norvik XDR H/L"); };
    Create();
    window_->HideLowFrequencyDepth();
    window_->Timer1Timer();
    EXPECT_FALSE(window_->DepthFrameLo->isHidden());
}

TEST_F(Realtime, BareMapModeInAndOut) {
    TNavset navset;
    Navset = &navset;
    navset.FormCreate();
    navset.show();
    TfWaterfal waterfall;
    fWaterfal = &waterfall;
    waterfall.FormCreate();
    waterfall.show();
    std::vector<bool> bare;
    bool echogramRunning = false;
    nvs::NavigationHooks::SetBareMapMode = [&](bool on) { bare.push_back(on); };
    nvs::NavigationHooks::EchogramRunning = [&] { return echogramRunning; };
    Create();
    window_->show();

    QTest::mouseClick(window_->btHide, Qt::LeftButton);
    EXPECT_EQ(window_->btHideImageIndex, 1);
    EXPECT_EQ(bare, (std::vector<bool>{true}));
    EXPECT_FALSE(navset.isVisible());
    EXPECT_TRUE(nvs::SettingsFile::Main().Ini().SectionExists("NAVIGATION_SETTINGS"));  // closed, so stored
    EXPECT_FALSE(waterfall.isVisible());
    // The panel and its button stay on screen: they are the way back.
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->btHide->isEnabled());

    // Leaving, with the sounder silent: the echogram stays away.
    window_->btHideClick();
    EXPECT_EQ(window_->btHideImageIndex, 0);
    EXPECT_EQ(bare, (std::vector<bool>{true, false}));
    EXPECT_TRUE(navset.isVisible());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(waterfall.isVisible());

    // With the sounder open and the echogram timer running it comes back.
    window_->btHideClick();
    echogramRunning = true;
    window_->btHideClick();
    EXPECT_TRUE(waterfall.isVisible());

    // Any other flag value does nothing.
    window_->btHideImageIndex = 7;
    window_->btHideClick();
    EXPECT_EQ(bare.size(), 4u);
    Navset = nullptr;
    fWaterfal = nullptr;
}

TEST_F(Realtime, ToolButtonsReachTheMainWindowAndTheOffsets) {
    int zoomIn = 0, zoomOut = 0;
    nvs::NavigationHooks::ZoomIn = [&] { ++zoomIn; };
    nvs::NavigationHooks::ZoomOut = [&] { ++zoomOut; };
    TOffsets offsets;
    Offsets = &offsets;
    offsets.FormCreate();
    Create();
    QTest::mouseClick(window_->ToolButton2, Qt::LeftButton);
    QTest::mouseClick(window_->ToolButton3, Qt::LeftButton);
    QTest::mouseClick(window_->ToolButton3, Qt::LeftButton);
    EXPECT_EQ(zoomIn, 1);
    EXPECT_EQ(zoomOut, 2);
    QTest::mouseClick(window_->btShowOffsets, Qt::LeftButton);
    EXPECT_TRUE(offsets.isVisible());
    offsets.hide();
    Offsets = nullptr;
    EXPECT_EQ(window_->btHide->toolTip(), "Hide Window");
    EXPECT_EQ(window_->btOpenLogFolder->toolTip(), "Open Log Folder");
}

TEST_F(Realtime, OpenLogFolderOpensTheDayFolder) {
    std::vector<std::string> opened;
    nvs::NavigationHooks::OpenFolder = [&](const std::string& folder) { opened.push_back(folder); };
    Create();
    // No receiver log: the parent of LogFolder, made when missing.
    window_->btOpenLogFolderClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], nvs::DayFolder);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(nvs::DayFolder)).isDir());
    // The receiver's log inside another day's LOG folder: that day folder.
    const std::string other = (root_ + "/data/1999-01-02/").toStdString();
    nvs::NavigationHooks::PositionLogFileName = [&] { return other + "LOG/1999-01-02 NVS_GNSS_V3.log"; };
    window_->btOpenLogFolderClick();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], other);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(other)).isDir());
}

}  // namespace
