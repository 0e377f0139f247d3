// The navigation settings window: stored values, change handlers reaching the maps and the
// map timer, and fields checked as they are typed.
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <map>
#include <vector>

#include "ToolWindowFixture.h"
#include "tools/ColorBox.h"
#include "tools/TNavset.h"
#include "tools/UpDown.h"

namespace {

// What the main window would receive through its hooks.
struct MapRecorder {
    std::vector<int> intervals;
    std::vector<unsigned> backgrounds;
    std::map<std::string, int> widths;
    std::map<std::string, unsigned> colours, helmColours;
    int mainRepaints = 0, helmRepaints = 0;
    bool helmHasLayers = true;
    void Install() {
        using H = nvs::NavigationHooks;
        H::SetMapTimerInterval = [this](int ms) { intervals.push_back(ms); };
        H::SetMapBackground = [this](unsigned c) { backgrounds.push_back(c); };
        H::SetMainLayerPenWidth = [this](const std::string& l, int w) { widths[l] = w; return true; };
        H::SetMainLayerColor = [this](const std::string& l, unsigned c) { colours[l] = c; return true; };
        H::SetHelmLayerColor = [this](const std::string& l, unsigned c) {
            if (helmHasLayers) helmColours[l] = c;
            return helmHasLayers;
        };
        H::RepaintMainMap = [this] { ++mainRepaints; };
        H::RepaintHelmMap = [this] { ++helmRepaints; };
    }
};

class Navigation : public ToolWindowTest {
protected:
    void Create() {
        window_ = std::make_unique<TNavset>();
        Navset = window_.get();
        window_->FormCreate();
    }
    void TearDown() override {
        Navset = nullptr;
        window_.reset();
        ToolWindowTest::TearDown();
    }
    std::unique_ptr<TNavset> window_;
};

TEST_F(Navigation, FirstRunShowsTheDesignColoursAndStoresNoColourNobodyChose) {
    Create();
    window_->show();
    // A white map, a navy boat, green fixed and yellow float tracks: never black on black.
    EXPECT_EQ(window_->VesselColor->Selected(), 0x800000u);
    EXPECT_EQ(window_->fcadColor->Selected(), 0xFFFFFFu);
    EXPECT_EQ(window_->ColorTracklines1->Selected(), 0x008000u);
    EXPECT_EQ(window_->ColorTracklines0->Selected(), 0x00FFFFu);
    EXPECT_TRUE(window_->cLineOrDot->isChecked());  // stored default true, designed unchecked
    EXPECT_EQ(window_->VesselWidth->text(), "3");
    EXPECT_EQ(window_->TrackWidth->text(), "3");
    EXPECT_EQ(window_->TrackDistance->text(), "20");
    EXPECT_EQ(window_->edDepthAlert1->text(), "1");
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "500");
    window_->close();
    const nvs::IniFile ini = OnDisk();
    for (const char* key : {"VesselColor", "ColorTracklines1", "ColorTracklines0", "BackgroundColor"})
        EXPECT_FALSE(ini.ValueExists("NAVIGATION_SETTINGS", key)) << key;
    EXPECT_EQ(ini.ReadString("NAVIGATION_SETTINGS", "cLineOrDot", "x"), "1");
    EXPECT_EQ(ini.ReadString("NAVIGATION_SETTINGS", "VesselWidth", "x"), "3");
    EXPECT_EQ(ini.ReadString("NAVIGATION_SETTINGS", "edDepthAlert", "x"), "1");
    EXPECT_FALSE(ini.ValueExists("NAVIGATION_SETTINGS", "eVesselUpdateRate"));
    EXPECT_TRUE(ini.ValueExists("Navset", "Left"));
}

TEST_F(Navigation, StoredValuesComeBackAndEditsAreStored) {
    StoreSettings("[NAVIGATION_SETTINGS]\nVesselWidth=4\nTrackWidth=5\nTrackDistance=35\nVesselColor=8388608\n"
                  "ColorTracklines1=32768\nColorTracklines0=0x00FFFF\nBackgroundColor=12345678\ncLineOrDot=0\n"
                  "edDepthAlert=2.5\n");
    Create();
    window_->show();
    EXPECT_EQ(window_->VesselWidth->text(), "4");
    EXPECT_EQ(window_->VesselWidthValue(), 4);
    EXPECT_EQ(window_->TrackWidthValue(), 5);
    EXPECT_DOUBLE_EQ(window_->TrackDistanceValue(), 35);
    EXPECT_DOUBLE_EQ(window_->DepthAlertValue(), 2.5);
    EXPECT_EQ(window_->VesselColor->Selected(), 0x800000u);
    EXPECT_EQ(window_->ColorTracklines1->Selected(), 0x008000u);
    EXPECT_EQ(window_->ColorTracklines0->Selected(), 0x00FFFFu);
    EXPECT_EQ(window_->fcadColor->Selected(), 12345678u);  // a custom colour
    EXPECT_FALSE(window_->cLineOrDot->isChecked());

    window_->TrackDistance->setText(QStringLiteral("40"));
    window_->fcadColor->Choose(0xFFFF00);
    window_->cLineOrDot->setChecked(true);
    const int writesBefore = nvs::SettingsFile::Main().WriteCount();
    window_->close();
    // Settings and placement in one write; the hide that ends the close stores the placement.
    EXPECT_LE(nvs::SettingsFile::Main().WriteCount(), writesBefore + 2);
    const nvs::IniFile ini = OnDisk();
    EXPECT_EQ(ini.ReadString("NAVIGATION_SETTINGS", "TrackDistance", ""), "40");
    EXPECT_EQ(ini.ReadInteger("NAVIGATION_SETTINGS", "BackgroundColor", 0), 0xFFFF00);
    EXPECT_EQ(ini.ReadString("NAVIGATION_SETTINGS", "cLineOrDot", ""), "1");

    // The next show reloads what was stored.
    window_->TrackDistance->setText(QStringLiteral("7"));
    window_->show();
    EXPECT_EQ(window_->TrackDistance->text(), "40");
}

TEST_F(Navigation, UpdateRateReachesTheMapTimerNeverBelow50) {
    MapRecorder map;
    map.Install();
    Create();
    struct Case {
        const char* text;
        int interval;
    };
    const Case cases[] = {{"", 500}, {"0", 50}, {"20", 50}, {"50", 50}, {"75", 75}, {"5000", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window_->eVesselUpdateRate->setText(QStringLiteral("1234"));
        window_->eVesselUpdateRate->setText(QString::fromLatin1(c.text));
        ASSERT_FALSE(map.intervals.empty());
        EXPECT_EQ(map.intervals.back(), c.interval);
        EXPECT_EQ(window_->MapTimerInterval(), c.interval);
    }
    // Not a number: the timer keeps its period.
    window_->eVesselUpdateRate->setText(QStringLiteral("75"));
    const size_t calls = map.intervals.size();
    window_->eVesselUpdateRate->setText(QStringLiteral("7x"));
    EXPECT_EQ(map.intervals.size(), calls);
    EXPECT_EQ(window_->MapTimerInterval(), 75);

    // The arrows step by 50 within 0..5000; below 50 the timer still gets 50.
    window_->eVesselUpdateRate->setText(QStringLiteral("100"));
    window_->UpDown4->Step(-1);
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "50");
    window_->UpDown4->Step(-1);
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "0");
    EXPECT_EQ(map.intervals.back(), 50);
    window_->UpDown4->Step(-1);
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "0");
    window_->eVesselUpdateRate->setText(QStringLiteral("4990"));
    window_->UpDown4->Step(+1);
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "5000");
}

TEST_F(Navigation, ClearedFieldsGetTheirFallbackTexts) {
    MapRecorder map;
    map.Install();
    Create();
    struct Case {
        const char* name;
        QLineEdit* TNavset::*field;
        const char* fallback;
    };
    const Case cases[] = {{"track width", &TNavset::TrackWidth, "2"},
                          {"vessel width", &TNavset::VesselWidth, "2"},
                          {"track distance", &TNavset::TrackDistance, "1"},
                          {"depth alert", &TNavset::edDepthAlert1, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* edit = (*window_).*(c.field);
        edit->setText(QStringLiteral("9"));
        edit->clear();
        EXPECT_EQ(edit->text(), c.fallback);
    }
    // The track width went to the three track layers of the main map, not to the helm map.
    EXPECT_EQ(map.widths["track_fix"], 2);
    EXPECT_EQ(map.widths["track_float"], 2);
    EXPECT_EQ(map.widths["track_nofix"], 2);
    EXPECT_EQ(map.widths["~~Norvik Vessel"], 2);
    EXPECT_GT(map.mainRepaints, 0);
    EXPECT_EQ(map.helmRepaints, 0);
    EXPECT_DOUBLE_EQ(window_->TrackDistanceValue(), 1);
    EXPECT_DOUBLE_EQ(window_->DepthAlertValue(), 0);
}

TEST_F(Navigation, ColourChangesReachTheMaps) {
    MapRecorder map;
    map.Install();
    Create();
    window_->ColorTracklines1->Choose(0x0000FF);
    EXPECT_EQ(map.colours["track_fix"], 0x0000FFu);
    EXPECT_EQ(map.helmColours["track_fix"], 0x0000FFu);
    EXPECT_EQ(map.helmRepaints, 1);
    window_->ColorTracklines0->Choose(0x00FF00);
    EXPECT_EQ(map.colours["track_float"], 0x00FF00u);
    EXPECT_EQ(map.helmRepaints, 2);
    window_->VesselColor->Choose(0x808080);
    EXPECT_EQ(map.colours["~~Norvik Vessel"], 0x808080u);
    window_->fcadColor->Choose(0xC0C0C0);
    EXPECT_EQ(map.backgrounds, (std::vector<unsigned>{0xC0C0C0}));

    // No helmsman layer: no helm repaint. Restoring stored colours raises nothing.
    map.helmHasLayers = false;
    window_->ColorTracklines0->Choose(0x000080);
    EXPECT_EQ(map.colours["track_float"], 0x000080u);
    EXPECT_EQ(map.helmRepaints, 2);
    const size_t backgrounds = map.backgrounds.size();
    window_->show();
    EXPECT_EQ(map.backgrounds.size(), backgrounds);
}

TEST_F(Navigation, HalfTypedFieldsKeepTheLastGoodValueAndAreReportedOnce) {
    Create();
    window_->show();
    window_->TrackWidth->setText(QStringLiteral("4"));
    window_->TrackWidth->setText(QStringLiteral("4x"));
    EXPECT_EQ(window_->TrackWidthValue(), 4);
    window_->edDepthAlert1->setText(QStringLiteral("1."));
    window_->edDepthAlert1->setText(QStringLiteral("1.-"));
    EXPECT_DOUBLE_EQ(window_->DepthAlertValue(), 1.0);
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty());  // nothing while typing

    emit window_->TrackWidth->editingFinished();
    ASSERT_EQ(nvs::MessageSink::Recorded().size(), 1);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().first(), "'4x' is not a valid number.");
    EXPECT_EQ(window_->TrackWidth->text(), "4");
    emit window_->edDepthAlert1->editingFinished();
    EXPECT_EQ(window_->edDepthAlert1->text(), "1");
    EXPECT_EQ(nvs::MessageSink::Recorded().size(), 2);
    emit window_->edDepthAlert1->editingFinished();  // good now: no further message
    EXPECT_EQ(nvs::MessageSink::Recorded().size(), 2);
}

}  // namespace
