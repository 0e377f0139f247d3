// The program's windows as a surveyor sees them, offscreen: the whole program started in a
// temporary home, receivers on pseudo-terminals, and what is checked is what shows: the map's
// pixels, window sizes, what reaches the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

#include "app/WindowTable.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/ColorBox.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfRealtime.h"
#include "support/ProgramFixture.h"

namespace {

// The keys both port sections share. It is a macro because the compiler joins neighbouring string
// literals, so the text can stand in the middle of the settings below; a variable could not.
#define kPortFields                                                                                   \
    "Data Width     =8\nStop Bits      =1\nParity         =None\nPriority       =Normal\n"          \
    "Delay          =5\nNMEA LOG       =False\nLog Time       =False\nEnable DTR     =True\n" \
    "Enable RTS     =True\n"

// COM17 and COM18 go with the PtyPort(17) and PtyPort(18) the tests open, so the numbers must
// change together. The value under InverseFlattening is the flattening itself, about 1/298.257.
// Tests that need no sounder replace the text "Sensor Enabled     =1", and QByteArray::replace
// does nothing when the text is not found, so the spaces in that key matter.
const QByteArray kReceivers =
    "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM17\nBaud Rate      =115200\n" kPortFields
    "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =1\nPort No         =COM18\nBaud Rate      =9600\n" kPortFields
    "cSBESMessage=NMEA DPT\neSBESFormat=%*6s,%lf\n"
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474\nScale_PPM=0\n"
    "X_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\nCentral_Meridian=27\n"
    "Reference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\nFalse_Northing=0\n";

// Turns decimal degrees into the degrees and minutes of NMEA: the whole part is the degrees, the
// fraction times 60 the minutes. 28.99 gives 028 and 0.99 * 60 = 59.4, written "02859.400000". The
// hemispheres are fixed at N and E, so both angles must be zero or more, and second must lie in 0
// to 59 to keep the time six digits long.
std::string Gga(int second, double lat, double lon) {
    char body[160];
    std::snprintf(body, sizeof body, "GPGGA,1100%02d.00,%02d%09.6f,N,%03d%09.6f,E,4,12,0.8,10.0,M,30.0,M,,", second,
                  static_cast<int>(lat), (lat - static_cast<int>(lat)) * 60, static_cast<int>(lon),
                  (lon - static_cast<int>(lon)) * 60);
    return nvs::test::WithChecksum(body);
}

// A receiver standing still at 41 N, 28.99 E that reports five times a second, as a receiver
// does, while it is on.
class StillReceiver {
public:
    // Keeps a reference, so the port must outlive the receiver. The lambda holds this, but the
    // connection ends with timer_, a member, so no report comes after destruction. Reports after
    // the first need a running event loop, which the tests' waits provide.
    explicit StillReceiver(nvs::test::PtyPort& port) : port_(port) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Report(); });
    }
    // The first report goes out at once, not after the first 200 ms, so a test gets its first fix
    // sooner.
    void On() {
        Report();
        timer_.start(200);
    }
    void Off() { timer_.stop(); }

private:
    // Five reports share one second of the clock: reports 0 to 4 carry second 0, reports 5 to 9
    // second 1, and report 300 is back at second 0 (300 / 5 % 60).
    void Report() { EXPECT_TRUE(port_.Write(Gga(tenths_++ / 5 % 60, 41.0, 28.99) + "\r\n")); }
    nvs::test::PtyPort& port_;
    QTimer timer_;
    // Counts the reports sent, 200 ms apart. Off() leaves it alone, so a receiver switched on
    // again goes on from where its clock stopped.
    int tenths_ = 0;
};

// Uses the program's own conversion, so an expected pixel is made from a colour number just as
// ColorBox makes it.
QColor Rgb(unsigned bgr) { return ColorBox::ToQColor(bgr); }

// Pixels where the map with the boat differs clearly from the same map without it, within a
// square around the centre (where the map follows the boat).
int BoatPixels(const QImage& with, const QImage& without, int half) {
    int n = 0;
    const int cx = with.width() / 2, cy = with.height() / 2;
    // The square is cut to the image, so a small map is never read outside its edges. With half =
    // 60 in an image 900 wide, x runs from 390 to 509.
    for (int y = std::max(0, cy - half); y < std::min(with.height(), cy + half); ++y)
        for (int x = std::max(0, cx - half); x < std::min(with.width(), cx + half); ++x) {
            const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
            // The three channel differences add up to 0 to 765. A faint change does not count: 30
            // on each channel gives 90 and is left out, 31 on each gives 93 and is counted.
            const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            if (d > 90) ++n;
        }
    return n;
}

// The map as shown, and the same map with the boat's layer hidden for the moment.
std::pair<QImage, QImage> MapWithAndWithoutBoat() {
    // Pending events are handled first so the picture is up to date. None are processed on purpose
    // between the two grabs: a new fix or a map tick there could move the map, and the pictures
    // would differ by more than the boat.
    QApplication::processEvents();
    const QImage with = FNav->fcad->grab().toImage();
    nvs::TNLayer* layer = FNav->fcad->LayerById(FNav->MainVesselLayerId);
    // Without a boat layer both pictures are the same, so BoatPixels gives 0 and the caller's
    // check fails instead of the test crashing.
    if (layer == nullptr) return {with, with};
    layer->Visible = false;
    FNav->fcad->Repaint();
    const QImage without = FNav->fcad->grab().toImage();
    // Put back before returning, since the program keeps running and later pictures need the boat.
    layer->Visible = true;
    FNav->fcad->Repaint();
    return {with, without};
}

// Each test writes the settings file, starts the program, acts on its windows and, where storage
// matters, reads the file back with Stored(). WriteSettings must come before Start(), because the
// program is to find the settings there. Stop() followed by Start() within one test stands for the
// user's next session on the same file.
class WindowsAsSeen : public nvs::test::ProgramFixture {
protected:
    WindowsAsSeen() : ProgramFixture("seen") {}
    void TearDown() override {
        // The program is closed before the base fixture is torn down, also when a failed ASSERT
        // left the test early. Recorded messages are cleared last, so those given while closing do
        // not reach the next test.
        Stop();
        ProgramFixture::TearDown();
        nvs::MessageSink::ClearRecorded();
    }
    // Reads the file itself, not the settings the program holds in memory, so it shows what really
    // was written. "<missing>" tells a key that is absent from one stored with an empty value.
    std::string Stored(const char* section, const char* key) {
        nvs::IniFile ini;
        ini.LoadFromBytes(nvs::test::ReadAll(SettingsPath()).toStdString());
        return ini.ValueExists(section, key) ? ini.ReadString(section, key, "") : "<missing>";
    }
    // The program as started by the user: every window created, the main window shown.
    void Start() { LaunchProgram(); }
    // The user closes the main window; the process ends.
    void Stop() {
        // With no main window there is nothing to close, so TearDown may call this even when a
        // test never got as far as Start().
        if (FNav == nullptr) return;
        CloseProgram();
        // All sessions of a test share one process and one Main() settings object. Reading the
        // file again makes the next Start() begin from what is stored, as a new process would.
        nvs::SettingsFile::Main().Reload();
    }
};

TEST_F(WindowsAsSeen, OneLongOrBinarySounderLineNeverWidensTheMainWindow) {
    nvs::test::PtyPort gps(17), sounder(18);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    WriteSettings(kReceivers);
    Start();
    const QSize before = FNav->size();
    const int minimumBefore = FNav->minimumSizeHint().width();
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    std::string binary;
    // 37 is odd, so the 128 bytes are all different, control characters and bytes above 127 among
    // them. Both line ends occur: i = 83 gives 3082 & 0xFF = 10 and i = 90 gives 3341 & 0xFF = 13.
    // They are replaced below, since they would split the data into several lines.
    for (int i = 0; i < 128; ++i) binary += static_cast<char>((i * 37 + 11) & 0xFF);
    std::replace(binary.begin(), binary.end(), '\n', 'x');
    std::replace(binary.begin(), binary.end(), '\r', 'y');
    // The first line is well formed but far too long and its checksum does not match; the second
    // is no sentence at all.
    const std::string lines[] = {"$SDDPT," + std::string(2000, '9') + "*00", binary};
    for (const std::string& line : lines) {
        const long long seen = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(line + "\r\n"));
        // The counter has to rise for unusable lines too; it is the sign that the line was read
        // and the panel can be checked.
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines > seen; }));
        QApplication::processEvents();
        const QString shown = FNav->StatusPanelText(5);
        EXPECT_LE(shown.size(), 96);
        for (QChar c : shown) EXPECT_FALSE(c.category() == QChar::Other_Control) << int(c.unicode());
        EXPECT_EQ(FNav->size(), before);
        // The layout's minimum width is checked as well as the size, because a long text in a
        // panel would raise it and so push the window wider. Up to 400 pixels is accepted even if
        // the start value was lower.
        EXPECT_LE(FNav->minimumSizeHint().width(), std::max(minimumBefore, 400));
        EXPECT_LE(FNav->StatusPanel(5)->width(), FNav->width());
    }
}

TEST_F(WindowsAsSeen, TheBoatShowsOnEveryBackgroundTheSettingsOffer) {
    nvs::test::PtyPort gps(17);
    ASSERT_TRUE(gps.ok());
    QByteArray settings = kReceivers;
    // The sounder is switched off because this test opens a pseudo-terminal for the GPS only.
    settings.replace("Sensor Enabled     =1", "Sensor Enabled     =0");
    WriteSettings(settings);
    Start();
    FNav->resize(900, 600);
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    StillReceiver receiver(gps);
    receiver.On();
    ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->Position.State().validFixes >= 1 && FNav->tMap.isActive(); }))
        << FNav->Position.State().validFixes << " " << FNav->tMap.isActive();
    // Zero can only mean that no position has been projected yet: with central meridian 27 and
    // false easting 500000, a receiver at 28.99 E has an easting well above 500000.
    ASSERT_TRUE(nvs::test::WaitFor([] { return nvs::FixEasting != 0.0; }));

    ColorBox* box = Navset->fcadColor;
    const unsigned vessel = Navset->VesselColor->Selected();
    for (int i = 0; i < box->count() - 1; ++i) {  // every named colour (the last entry asks for a custom one)
        box->setCurrentIndex(i);
        // QComboBox sends activated only when the user picks an entry, not on setCurrentIndex, so
        // the signal is sent by hand to act as the user's choice.
        emit box->activated(i);
        const unsigned background = box->Selected();
        SCOPED_TRACE(box->itemText(i).toStdString());
        // The next fix and the map timer's tick after it draw the boat on the new background.
        const int fixes = FNav->Position.State().validFixes;
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes > fixes; }));
        // The spy is made after the new fix has been counted, so the tick it waits for is one that
        // comes after that fix.
        QSignalSpy tick(&FNav->tMap, &QTimer::timeout);
        ASSERT_TRUE(tick.wait(5000));
        const auto [with, without] = MapWithAndWithoutBoat();
        // The corners show the background the user chose.
        EXPECT_EQ(with.pixelColor(2, 2), Rgb(background));
        // The boat stands out from it, whatever the two colours are.
        EXPECT_GT(BoatPixels(with, without, 60), 30) << "background " << std::hex << background << " vessel " << vessel;
    }
}

TEST_F(WindowsAsSeen, FirstStartIsNotBlackOnBlackAndOnlyChosenColoursAreStored) {
    WriteSettings("");
    Start();
    // With an empty settings file these are the program's default colours.
    EXPECT_EQ(Navset->fcadColor->Selected(), 0xFFFFFFu);
    EXPECT_EQ(Navset->VesselColor->Selected(), 0x800000u);
    EXPECT_EQ(Navset->ColorTracklines1->Selected(), 0x008000u);
    EXPECT_EQ(Navset->ColorTracklines0->Selected(), 0x00FFFFu);
    EXPECT_EQ(FNav->fcad->grab().toImage().pixelColor(3, 3), QColor(Qt::white));
    // The user picks a track colour, nothing else.
    Navset->ColorTracklines1->Choose(0x0000FF);
    Stop();
    // "<missing>" is the point here: a default that was written out would look like a choice of
    // the user from then on.
    EXPECT_EQ(Stored("NAVIGATION_SETTINGS", "BackgroundColor"), "<missing>");
    EXPECT_EQ(Stored("NAVIGATION_SETTINGS", "VesselColor"), "<missing>");
    EXPECT_EQ(Stored("NAVIGATION_SETTINGS", "ColorTracklines0"), "<missing>");
    // Colours are stored as decimal numbers: 0x0000FF is 255.
    EXPECT_EQ(Stored("NAVIGATION_SETTINGS", "ColorTracklines1"), "255");

    // Second start: the map is white again, the chosen colour is back.
    Start();
    EXPECT_EQ(FNav->fcad->grab().toImage().pixelColor(3, 3), QColor(Qt::white));
    EXPECT_EQ(Navset->ColorTracklines1->Selected(), 0x0000FFu);
    EXPECT_EQ(Navset->VesselColor->Selected(), 0x800000u);
}

TEST_F(WindowsAsSeen, ClosingTheMainWindowClosesTheToolWindowsSoTheirEditsAreStored) {
    WriteSettings("");
    Start();
    ASSERT_TRUE(Navset->isVisible());
    // Nothing but the closing of the program comes between these edits and the check of the file,
    // so they can be stored only on the way out.
    Navset->TrackDistance->setText("35");
    Navset->VesselWidth->setText("4");
    Stop();
    EXPECT_EQ(Stored("NAVIGATION_SETTINGS", "TrackDistance"), "35");
    EXPECT_EQ(Stored("NAVIGATION_SETTINGS", "VesselWidth"), "4");
    // The echogram window's section is written by its own close.
    EXPECT_EQ(Stored("ECHOGRAM", "DataWidth"), "50");
    Start();
    EXPECT_EQ(Navset->TrackDistance->text(), "35");
}

TEST_F(WindowsAsSeen, TheStoredScreenshotIntervalIsShownAndSaveAndLockKeepsIt) {
    WriteSettings("[SCREENSHOT]\nInterval=15\n");
    Start();
    ASSERT_NE(FGPS, nullptr);
    EXPECT_EQ(FGPS->eScreenshotInterval->text(), "15");
    // The setting is in seconds, the timer in milliseconds: 15 becomes 15000.
    EXPECT_EQ(FNav->tScreenshot.interval(), 15000);
    EXPECT_TRUE(FNav->tScreenshot.isActive());
    FGPS->show();
    // The click locks the window, which saves its fields; the interval must come through that
    // unchanged.
    FGPS->LockStateCheck1->click();
    ASSERT_TRUE(FGPS->LockStateCheck1->isChecked());
    EXPECT_EQ(Stored("SCREENSHOT", "Interval"), "15");
}

// An interval past the longest the timer can run (2000000 s, its milliseconds an int), stored
// by hand or typed: the timer runs at the longest, the field shows that, and the limit is said
// once.
TEST_F(WindowsAsSeen, AScreenshotIntervalPastTheLimitShowsTheIntervalThatRuns) {
    // 2000000 s / 86400 is a little over 23 days. The text is compared whole, so a change of
    // wording in the program must be made here too.
    const QString limitSaid = "The screenshot interval is at most 2000000 seconds (23 days): screenshots are taken "
                              "every 2000000 seconds.";
    struct Case {
        const char* stored;
        const char* shown;
        int intervalMs;
    };
    // The values lie just below, at and just above the limit, then where seconds still fit an int
    // but milliseconds do not (2147483647), where the seconds do not fit either (99999999999), and
    // a long text of leading zeros whose number is only 3000000. The longest interval, 2000000000
    // ms, stays below the int limit of 2147483647.
    const Case cases[] = {{"1999999", "1999999", 1999999000}, {"2000000", "2000000", 2000000000},
                          {"2000001", "2000000", 2000000000}, {"3000000", "2000000", 2000000000},
                          {"2147483647", "2000000", 2000000000}, {"99999999999", "2000000", 2000000000},
                          {"000000000000000003000000", "2000000", 2000000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        nvs::MessageSink::ClearRecorded();
        WriteSettings(QByteArray("[SCREENSHOT]\nInterval=") + c.stored + "\n");
        Start();
        EXPECT_EQ(FGPS->eScreenshotInterval->text(), c.shown);
        EXPECT_TRUE(FNav->tScreenshot.isActive());
        EXPECT_EQ(FNav->tScreenshot.interval(), c.intervalMs);
        // Text is compared, not numbers: in this table a value within the limit is shown exactly
        // as stored. A new case with leading zeros but within the limit would wrongly count as
        // past it.
        const bool past = QByteArray(c.stored) != c.shown;
        // The filter leaves out other messages of the start. Comparing the whole list also catches
        // the limit being said twice.
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().filter("screenshot interval"),
                  past ? QStringList{limitSaid} : QStringList{});
        Stop();
    }

    // Typed in the settings window and finished: a value past the longest is refused with the
    // range, and what runs stays what the field shows.
    WriteSettings("[SCREENSHOT]\nInterval=60\n");
    Start();
    FGPS->show();
    nvs::MessageSink::ClearRecorded();
    // Selecting everything first makes the typed digits replace the old value instead of being
    // added to it.
    FGPS->eScreenshotInterval->selectAll();
    QTest::keyClicks(FGPS->eScreenshotInterval, "30000000");
    // Return finishes the edit; the new value is judged only then.
    QTest::keyClick(FGPS->eScreenshotInterval, Qt::Key_Return);
    EXPECT_EQ(FGPS->eScreenshotInterval->text(), "60");
    EXPECT_EQ(FNav->tScreenshot.interval(), 60000);
    EXPECT_TRUE(FNav->tScreenshot.isActive());
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(),
              QStringList{"Screenshot interval: 30000000 s is out of range; it takes a whole number from 0 to 2000000 "
                          "s. 60 s stays in force."});
    nvs::MessageSink::ClearRecorded();
    FGPS->eScreenshotInterval->selectAll();
    QTest::keyClicks(FGPS->eScreenshotInterval, "90");
    EXPECT_EQ(FNav->tScreenshot.interval(), 60000);  // not while typed
    QTest::keyClick(FGPS->eScreenshotInterval, Qt::Key_Return);
    EXPECT_EQ(FNav->tScreenshot.interval(), 90000);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
    // What runs is what is stored.
    FGPS->LockStateCheck1->click();
    ASSERT_TRUE(FGPS->LockStateCheck1->isChecked());
    EXPECT_EQ(Stored("SCREENSHOT", "Interval"), "90");
}

TEST_F(WindowsAsSeen, TypedGridSpacingsEndAutoScale) {
    WriteSettings("");
    Start();
    FGPS->show();
    // The box toggles, so the window is brought to the unlocked state first. Otherwise the click
    // meant to save below would unlock instead.
    if (FGPS->LockStateCheck1->isChecked()) FGPS->LockStateCheck1->click();
    FGPS->cbGridVisible->setChecked(true);
    FGPS->cbAutoGrid->setChecked(true);
    FGPS->LockStateCheck1->click();  // save: the map takes the grid
    EXPECT_TRUE(FNav->fcad->GridAutoScale);
    FGPS->LockStateCheck1->click();  // unlock to edit
    FGPS->cbAutoGrid->setChecked(false);
    FGPS->edGridSpacingX->setText("250");
    FGPS->edGridSpacingY->setText("125");
    // Locking again hands the typed spacings to the map; until then the map still has the
    // automatic grid.
    FGPS->LockStateCheck1->click();
    EXPECT_FALSE(FNav->fcad->GridAutoScale);
    EXPECT_DOUBLE_EQ(FNav->fcad->GridSpacingX, 250);
    EXPECT_DOUBLE_EQ(FNav->fcad->GridSpacingY, 125);
}

TEST_F(WindowsAsSeen, BareMapModeIsLeftByEscapeAndByThePanelsButton) {
    WriteSettings("");
    Start();
    fRealtime->show();
    // Measured with all bars showing. Both rounds compare with it, so the second round also relies
    // on the first having brought everything back.
    const int mapHeight = FNav->fcad->height();
    for (const char* way : {"Escape", "button"}) {
        SCOPED_TRACE(way);
        fRealtime->btHide->click();
        // Lets the layout settle, since the map gets its new height only when the layout is
        // redone.
        QApplication::processEvents();
        EXPECT_FALSE(FNav->menuBar()->isVisible());
        EXPECT_FALSE(FNav->tRealtime->isVisible());
        EXPECT_FALSE(FNav->sStatusBar->isVisible());
        EXPECT_GT(FNav->fcad->height(), mapHeight);
        // The way back stays on screen.
        EXPECT_TRUE(fRealtime->isVisible());
        EXPECT_TRUE(fRealtime->btHide->isEnabled());
        if (std::string(way) == "Escape") {
            FNav->activateWindow();
            // The key is sent only once the window is active, as it would be for a user pressing
            // Escape.
            ASSERT_TRUE(QTest::qWaitForWindowActive(FNav));
            QTest::keyClick(FNav, Qt::Key_Escape);
        } else {
            fRealtime->btHide->click();
        }
        QApplication::processEvents();
        EXPECT_TRUE(FNav->menuBar()->isVisible());
        EXPECT_TRUE(FNav->tRealtime->isVisible());
        EXPECT_TRUE(FNav->bRealtime->isVisible());
        EXPECT_TRUE(FNav->sStatusBar->isVisible());
        EXPECT_EQ(FNav->fcad->height(), mapHeight);
        EXPECT_EQ(fRealtime->btHideImageIndex, 0);
    }
}

TEST_F(WindowsAsSeen, ThePanelsZoomButtonsAreNeverSilent) {
    WriteSettings("");
    Start();
    fRealtime->show();
    // Looked up by object name, as the main window may come without zoom buttons; the test then
    // checks the other rule, that the panel's buttons are disabled.
    auto* zoomIn = FNav->findChild<QToolButton*>(QStringLiteral("Zoomin"));
    if (zoomIn == nullptr) {
        // Without the main window's zoom buttons the panel's cannot act: they are disabled.
        EXPECT_FALSE(fRealtime->ToolButton2->isEnabled());
        EXPECT_FALSE(fRealtime->ToolButton3->isEnabled());
        return;
    }
    ASSERT_TRUE(fRealtime->ToolButton2->isEnabled());
    // The width of the world on screen measures the zoom: zooming in makes it smaller.
    const double width = FNav->fcad->GetWorldWidth();
    fRealtime->ToolButton2->click();
    EXPECT_LT(FNav->fcad->GetWorldWidth(), width);
    // Two clicks out against one in: a single one might just bring back the starting width, and
    // the check asks for more than that.
    fRealtime->ToolButton3->click();
    fRealtime->ToolButton3->click();
    EXPECT_GT(FNav->fcad->GetWorldWidth(), width);
}

TEST_F(WindowsAsSeen, StartWithNothingConnectedGivesOneMessageNamingEveryFieldToFix) {
    // A first start: the ports named but not there, the other port fields never stored.
    WriteSettings("[GPS1 COMUNICATION SETTINGS]\nPort No        =COM200\n"
                  "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =1\nPort No         =COM201\n");
    Start();
    // Cleared after the start, so only what the click on the button says is counted.
    nvs::MessageSink::ClearRecorded();
    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());
    const QStringList messages = nvs::MessageSink::RecordedTexts();
    // An ASSERT, because messages[0] is read next and would not exist in an empty list.
    ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
    for (const char* part : {"Settings window", "\"GPS Settings\"", "COM200", "\"Sensor (SBES) Settings\"", "COM201",
                             "\"Port No\""})
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(part))) << part << ": " << messages[0].toStdString();
    EXPECT_EQ(FNav->bRealtime->text(), "Start");
}

TEST_F(WindowsAsSeen, TheBoatShowsOnABackgroundChosenBeforeStart) {
    nvs::test::PtyPort gps(17);
    ASSERT_TRUE(gps.ok());
    QByteArray settings = kReceivers;
    settings.replace("Sensor Enabled     =1", "Sensor Enabled     =0");
    WriteSettings(settings);
    Start();
    FNav->resize(900, 600);
    // 0x800000 is also the default vessel colour, and these settings store no other, so the last
    // round has boat and background of the same colour.
    for (unsigned background : {0xFFFFFFu, 0xFF0000u, 0x808080u, 0x800080u, 0x800000u}) {
        SCOPED_TRACE(background);
        // Chosen while no survey runs, so the survey starts on this background; the other boat
        // test changes it during the survey.
        Navset->fcadColor->Choose(background);
        FNav->bRealtime->click();
        ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        // Lives for one round only, so its timer stops before the next survey is started.
        StillReceiver receiver(gps);
        receiver.On();
        ASSERT_TRUE(nvs::test::WaitFor([] { return FNav->tMap.isActive(); }));
        // Two ticks of the map timer itself.
        for (int tick = 0; tick < 2; ++tick) {
            QSignalSpy ticks(&FNav->tMap, &QTimer::timeout);
            ASSERT_TRUE(ticks.wait(5000));
        }
        const auto [with, without] = MapWithAndWithoutBoat();
        EXPECT_EQ(with.pixelColor(2, 2), Rgb(background));
        EXPECT_GT(BoatPixels(with, without, 60), 30);
        FNav->bRealtime->click();
        // The button toggles, so the survey must really have ended; otherwise the next round's
        // click would stop it instead of starting one.
        ASSERT_FALSE(FNav->RealtimeRunning());
    }
}

}  // namespace
