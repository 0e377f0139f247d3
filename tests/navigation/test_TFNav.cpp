// The main window's creation and its close: settings read, folders made, status panels,
// extra boats, and the placements saved in one write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "foundation/TranslationDictionary.h"
#include "canvas/NorvikCanvas.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"

namespace {

// Creates the main window in two ways and reads back what it made: a bare TFNav with FormCreate
// called by hand for each settings text, and the full window table through RunStartup. Both work
// in a temporary root that the fixture selects through environment variables before the shared
// defaults are set. A settings text has to be on disk before it is reloaded or the program is
// started. FNav, the translator and the settings object are globals, so both tests end with FNav
// null.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("nav");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
        nvs::InitSharedDefaults();
    }
    void TearDown() override {
        // The variables go back to the test home instead of being unset, so later tests in the
        // process do not work in this root.
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }
    QString SettingsPath() const { return root_ + "/config/Norvik/NVS/NorvikVS.ini"; }
    QString root_;
};

TEST_F(MainWindow, CreationReadsItsSettings) {
    struct Case { const char* name; QByteArray file; QString language; QString map; int fontSize; size_t boats; };
    // Count=3 with only a GPS2 section still gives three boats, and FontSize=abc ends at 40, the
    // same as nothing stored, while 30 is taken.
    const Case cases[] = {
        {"nothing stored", "", "EN", "MAP: OFF", 40, 0},
        {"Turkish, satellite map, junk font size",
         "[SETTINGS]\nLanguage=tr\nSatelliteMapVisible=true\n[OVERLAY_SETTINGS]\nFontSize=abc\n", "TR", "MAP: ON", 40, 0},
        {"three boats, one section", "[MULTI_VESSEL]\nCount=3\n[GPS2]\nName=Tug\n[OVERLAY_SETTINGS]\nFontSize=30\n", "EN",
         "MAP: OFF", 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::test::WriteAll(SettingsPath(), c.file);
        // Main() is one object for the whole process and the file was just replaced beneath it.
        nvs::SettingsFile::Main().Reload();
        // Each case is a fresh process as far as the dictionary goes.
        delete nvs::Translator;
        // Without the null, FormCreate would meet a dangling pointer, and the check below could
        // not show that it made a dictionary.
        nvs::Translator = nullptr;
        TFNav window;
        FNav = &window;
        window.FormCreate();
        EXPECT_EQ(window.StatusPanelText(4), c.language);
        EXPECT_EQ(window.StatusPanelText(6), c.map);
        EXPECT_EQ(nvs::OverlayFontSize, c.fontSize);
        EXPECT_EQ(nvs::ExtraVessels.size(), c.boats);
        EXPECT_EQ(window.ExtraGPS.size(), c.boats);
        EXPECT_TRUE(window.MonitorLive);
        ASSERT_NE(nvs::Translator, nullptr);
        EXPECT_EQ(window.bRealtime->text(), nvs::Translator->Translate(QStringLiteral("Start")));
        // The line above compares two results of the same dictionary; the literal pins the English
        // caption itself.
        if (c.language == "EN") EXPECT_EQ(window.bRealtime->text(), "Start");
        ASSERT_NE(window.ZGPS1, nullptr);
        EXPECT_FALSE(window.ZGPS1->Active());
        ASSERT_NE(window.fcad, nullptr);
        EXPECT_EQ(window.fcad->parentWidget(), window.Panel4);
        EXPECT_FALSE(window.tMap.isActive());
        EXPECT_EQ(window.tMap.interval(), 200);
        FNav = nullptr;
    }
    const QString day = root_ + "/data/" + QDate::currentDate().toString("yyyy-MM-dd");
    for (const char* sub : {"NVP", "LOG", "XYZ", "SVP", "JPG", "MP4"}) EXPECT_TRUE(QFileInfo(day + "/" + sub).isDir()) << sub;
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
}

TEST_F(MainWindow, ShowBringsOffsetsAndCloseSavesAllPlacementsInOneWrite) {
    nvs::test::WriteAll(SettingsPath(), "[APPLICATION]\nThemeStyle=Light\n");
    const auto table = nvs::ProgramWindows();
    ASSERT_EQ(nvs::RunStartup(*qApp, table, nvs::StartupMode::CreateOnly), 0);
    ASSERT_NE(FNav, nullptr);
    FNav->show();
    EXPECT_TRUE(Offsets->isVisible());
    Navset->hide();  // hiding saves the navigation settings' placement by itself
    // Counted after the hide, whose own write must not be taken for the close's.
    const int writes = nvs::SettingsFile::Main().WriteCount();
    EXPECT_TRUE(FNav->close());
    EXPECT_EQ(nvs::SettingsFile::Main().WriteCount(), writes + 1);
    const QByteArray text = nvs::test::ReadAll(SettingsPath());
    // The stored section keeps its place and text; the placements come after it.
    EXPECT_TRUE(text.startsWith("[APPLICATION]\nThemeStyle=Light\n"));
    for (const char* section : {"[Offsets]", "[Navset]", "[FNav]", "[fRealtime]", "[fSVP]", "[fRunline1]", "[fWaterfal]", "[fJoystick]"})
        EXPECT_TRUE(text.contains(section)) << section;
    nvs::DestroyWindows(table);
    EXPECT_EQ(FNav, nullptr);
}

}  // namespace
