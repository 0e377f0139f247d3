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

// A value typed and finished (Enter, leaving the field): what the user does.
void Finished(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->editingFinished();
}

TEST_F(Navigation, UpdateRateReachesTheMapTimerNeverBelow50) {
    MapRecorder map;
    map.Install();
    Create();
    struct Case {
        const char* text;
        int interval;
    };
    const Case cases[] = {{"0", 50}, {"20", 50}, {"50", 50}, {"75", 75}, {"5000", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Finished(window_->eVesselUpdateRate, QStringLiteral("1234"));
        Finished(window_->eVesselUpdateRate, QString::fromLatin1(c.text));
        ASSERT_FALSE(map.intervals.empty());
        EXPECT_EQ(map.intervals.back(), c.interval);
        EXPECT_EQ(window_->MapTimerInterval(), c.interval);
    }
    // Not a number, or nothing: refused, and the timer keeps its period.
    Finished(window_->eVesselUpdateRate, QStringLiteral("75"));
    const size_t calls = map.intervals.size();
    for (const char* bad : {"7x", ""}) {
        Finished(window_->eVesselUpdateRate, QString::fromLatin1(bad));
        EXPECT_EQ(map.intervals.size(), calls);
        EXPECT_EQ(window_->MapTimerInterval(), 75);
        EXPECT_EQ(window_->eVesselUpdateRate->text(), "75");
    }
    EXPECT_EQ(nvs::MessageSink::Recorded().size(), 2);

    // The arrows step by 50 within 0..5000; below 50 the timer still gets 50.
    Finished(window_->eVesselUpdateRate, QStringLiteral("100"));
    window_->UpDown4->Step(-1);
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "50");
    window_->UpDown4->Step(-1);
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "0");
    EXPECT_EQ(map.intervals.back(), 50);
    window_->UpDown4->Step(-1);
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "0");
    Finished(window_->eVesselUpdateRate, QStringLiteral("4990"));
    window_->UpDown4->Step(+1);
    EXPECT_EQ(window_->eVesselUpdateRate->text(), "5000");
    EXPECT_EQ(map.intervals.back(), 5000);
}

// Widths reach the maps when finished; a cleared field is refused and shows the value in force.
TEST_F(Navigation, FinishedWidthsReachTheMapsAndClearedFieldsKeepTheValueInForce) {
    MapRecorder map;
    map.Install();
    Create();
    Finished(window_->TrackWidth, QStringLiteral("4"));
    Finished(window_->VesselWidth, QStringLiteral("5"));
    // The track width went to the three track layers of the main map, not to the helm map.
    EXPECT_EQ(map.widths["track_fix"], 4);
    EXPECT_EQ(map.widths["track_float"], 4);
    EXPECT_EQ(map.widths["track_nofix"], 4);
    EXPECT_EQ(map.widths["~~Norvik Vessel"], 5);
    EXPECT_GT(map.mainRepaints, 0);
    EXPECT_EQ(map.helmRepaints, 0);
    struct Case {
        const char* name;
        QLineEdit* TNavset::*field;
        const char* inForce;
    };
    const Case cases[] = {{"track width", &TNavset::TrackWidth, "4"},
                          {"vessel width", &TNavset::VesselWidth, "5"},
                          {"track distance", &TNavset::TrackDistance, "3"},
                          {"depth alert", &TNavset::edDepthAlert1, "3"}};
    Finished(window_->TrackDistance, QStringLiteral("3"));
    Finished(window_->edDepthAlert1, QStringLiteral("3"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        QLineEdit* edit = (*window_).*(c.field);
        Finished(edit, QString());
        EXPECT_EQ(edit->text(), c.inForce);
        ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().first().contains("the field is empty"));
    }
    EXPECT_EQ(map.widths["track_fix"], 4);
    EXPECT_EQ(map.widths["~~Norvik Vessel"], 5);
    EXPECT_DOUBLE_EQ(window_->TrackDistanceValue(), 3);
    EXPECT_DOUBLE_EQ(window_->DepthAlertValue(), 3);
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

// Typed key by key, nothing applies until the field is finished: a prefix of a good value
// never reaches the maps, and a finished bad value is refused once with the value in force kept.
TEST_F(Navigation, TypedFieldsApplyOnlyWhenFinished) {
    MapRecorder map;
    map.Install();
    Create();
    window_->show();
    Finished(window_->TrackWidth, QStringLiteral("4"));
    window_->TrackWidth->selectAll();
    QTest::keyClicks(window_->TrackWidth, QStringLiteral("12"));
    EXPECT_EQ(window_->TrackWidthValue(), 4);
    EXPECT_EQ(map.widths["track_fix"], 4);  // not 1 on the way to 12
    window_->edDepthAlert1->selectAll();
    QTest::keyClicks(window_->edDepthAlert1, QStringLiteral("1.-"));
    EXPECT_DOUBLE_EQ(window_->DepthAlertValue(), 1.0);  // the stored "1"
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty());  // nothing while typing

    emit window_->TrackWidth->editingFinished();
    EXPECT_EQ(window_->TrackWidthValue(), 12);
    EXPECT_EQ(map.widths["track_fix"], 12);
    EXPECT_EQ(nvs::MessageSink::Recorded().size(), 0);
    emit window_->edDepthAlert1->editingFinished();
    ASSERT_EQ(nvs::MessageSink::Recorded().size(), 1);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().first(),
              "Shallow water alert: '1.-' is not a number; it takes a number from 0 to 12000 m, with '.' as the "
              "decimal point. 1 m stays in force.");
    EXPECT_EQ(window_->edDepthAlert1->text(), "1");
    emit window_->edDepthAlert1->editingFinished();  // good now: no further message
    EXPECT_EQ(nvs::MessageSink::Recorded().size(), 1);
}

}  // namespace
