// The settings window's save-and-lock and the order in which it reads and writes its sections:
// what is read at creation, what on each show, what only the save writes, what the extra-vessel
// panels write on every change; and a restored lock never writes anything.
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <functional>

#include "support/FinishedField.h"
#include "SettingsWindowFixture.h"
#include "support/PtyPort.h"
#include "foundation/FormPlacement.h"
#include "gnss/ColourChoice.h"
#include <QDir>
#include "navigation/TFNav.h"
#include "tools/NavigationHooks.h"

namespace {

using nvs::test::SettingsWindowTest;
using SaveAndLock = SettingsWindowTest;

// Looks at the page's direct child widgets, not at the page. Because isEnabled() is also false
// under a disabled parent, true here means that neither the child nor anything above it is
// disabled. A page without child widgets passes.
bool PageControlsEnabled(QWidget* page) {
    bool all = true;
    for (QObject* child : page->children())
        if (auto* w = qobject_cast<QWidget*>(child)) all = all && w->isEnabled();
    return all;
}
// Not the negation of PageControlsEnabled: with three children of which one is enabled, both
// helpers return false. A half-locked page therefore fails whichever of the two a test asks for.
bool PageControlsDisabled(QWidget* page) {
    bool none = true;
    for (QObject* child : page->children())
        if (auto* w = qobject_cast<QWidget*>(child)) none = none && !w->isEnabled();
    return none;
}

TEST_F(SaveAndLock, RestoringAStoredLockAtCreationAndShowNeverWrites) {
    // The CRLF line ends matter for the byte comparison at the end: a rewrite that kept the values
    // but changed the line ends would still show up.
    WriteSettings("[LOCK SETTINGS]\r\nLock Settings=1\r\n[GPS2]\r\nName=Tug\r\n");
    const QByteArray before = SettingsBytes();
    // Counted after the test's own setup and before Create(), so a write made during creation
    // counts against the window.
    const int writes = nvs::SettingsFile::Main().WriteCount();
    TFGPS& w = Create();
    EXPECT_TRUE(w.LockStateCheck1->isChecked());
    for (QWidget* page : {w.GPSTabSheet, w.SensorTabSheet, w.ParametersTabSheet, w.tGlobalSetting, w.FMultiGPSTab})
        EXPECT_TRUE(PageControlsDisabled(page)) << page->objectName().toStdString();
    // The sheet, the box and the button stay usable under a lock; if the box were disabled along
    // with the pages, the user could not unlock the window again.
    EXPECT_TRUE(w.TabSheet1->isEnabled());
    EXPECT_TRUE(w.LockStateCheck1->isEnabled());
    EXPECT_TRUE(w.BitBtn2->isEnabled());
    w.show();
    w.hide();
    // The panels are read on show, not at creation, so "Tug" proves that the show really read the
    // file and that the unchanged write count below is not just the result of nothing having
    // happened.
    EXPECT_EQ(w.edV1Nm->text(), "Tug");
    EXPECT_EQ(nvs::SettingsFile::Main().WriteCount(), writes);
    EXPECT_EQ(SettingsBytes(), before);
    // A save appends to the events log, so an absent log is a second sign that restoring the lock
    // did not go through the save.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(nvs::EventsLogPath())));
}

TEST_F(SaveAndLock, OldLockKeyAtCreationAndOnShow) {
    struct Case {
        const char* name;
        const char* value;
        // The older key acts at two moments: its text can disable pages at creation, and it can
        // tick the box on show. Each row gives the expected result for both, as they do not go
        // together: "true" affects only the first, "1" only the second.
        bool pagesEnabledAtCreation;
        bool boxAfterShow;
    };
    const Case cases[] = {
        {"\"true\" disables the four pages, box stays clear", "true", false, false},
        {"\"false\" leaves them enabled", "false", true, false},
        {"\"1\" ticks the box when shown", "1", true, true},
        {"other text does nothing", "yes", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(QByteArray("[LOCK SETTINGS]\nSettings Locked (true/false)=") + c.value + "\n");
        const QByteArray before = SettingsBytes();
        TFGPS& w = Create();
        EXPECT_FALSE(w.LockStateCheck1->isChecked());
        // This asks the page widgets themselves, unlike the stored lock of the test above, which
        // is checked on the controls inside the pages. FMultiGPSTab is not among the pages checked
        // for this key.
        for (QWidget* page : {w.GPSTabSheet, w.SensorTabSheet, w.ParametersTabSheet, w.tGlobalSetting})
            EXPECT_EQ(page->isEnabled(), c.pagesEnabledAtCreation);
        w.show();
        EXPECT_EQ(w.LockStateCheck1->isChecked(), c.boxAfterShow);
        if (c.boxAfterShow) EXPECT_TRUE(PageControlsDisabled(w.GPSTabSheet));
        w.hide();
        // In the "1" row the box has been ticked by the show, yet the file must be unchanged: a
        // tick that restores a state must not save, although a tick set by program later on does.
        EXPECT_EQ(SettingsBytes(), before);
        DropWindow();
    }
}

// Unlocking is not a save. The two edits made while locked stay in their fields, but only the lock
// key goes to the file.
TEST_F(SaveAndLock, ClearingTheBoxWritesOnlyTheLockKey) {
    WriteSettings("[LOCK SETTINGS]\nLock Settings=1\n");
    TFGPS& w = Create();
    w.show();
    // setText works on a disabled field too, so the edits can be made while the lock is on. They
    // give the unlock something it could wrongly write.
    w.edCM->setText("33");
    w.edGridSpacingX->setText("250");
    w.LockStateCheck1->click();
    EXPECT_FALSE(w.LockStateCheck1->isChecked());
    EXPECT_EQ(Stored("LOCK SETTINGS", "Lock Settings"), "0");
    // "<missing>" is what Stored gives for an absent key, which tells "not written" apart from
    // "written empty".
    EXPECT_EQ(Stored("GEODETIC_PARAMETERS", "Central_Meridian"), "<missing>");
    EXPECT_EQ(Stored("GRID_SETTINGS", "GridSpacingX"), "<missing>");
    EXPECT_TRUE(PageControlsEnabled(w.GPSTabSheet));
    EXPECT_TRUE(PageControlsEnabled(w.FMultiGPSTab));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(nvs::EventsLogPath())));
}

// The box does what it says however it is ticked: by the mouse, the keyboard, a program or an
// assistive tool's toggle (which sets the state without a click).
TEST_F(SaveAndLock, TickedAnyWayItSavesAndLocks) {
    struct Case {
        const char* name;
        std::function<void(QCheckBox*)> tick;
    };
    const Case cases[] = {
        {"mouse click", [](QCheckBox* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }},
        {"space key", [](QCheckBox* b) {
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Space);
         }},
        {"set by program", [](QCheckBox* b) { b->setChecked(true); }},
        {"accessibility toggle", [](QCheckBox* b) {
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
             // An ASSERT inside a lambda returns from the lambda only. The test then goes on to
             // the wait below, which fails as well because the box was never ticked.
             ASSERT_NE(a, nullptr);
             ASSERT_NE(a->actionInterface(), nullptr);
             ASSERT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
             a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings("[LOCK SETTINGS]\nLock Settings=0\n");
        // The log outlives the window, so it is removed for each row; otherwise the file left by
        // the first row would satisfy the log check of the later ones.
        QFile::remove(QString::fromStdString(nvs::EventsLogPath()));
        TFGPS& w = Create();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.edCM->setText("33");
        ASSERT_FALSE(w.LockStateCheck1->isChecked());
        c.tick(w.LockStateCheck1);
        // Polls for up to five seconds, so that a way of ticking that takes effect only after its
        // call returns is accepted too.
        ASSERT_TRUE(nvs::test::WaitFor([&] { return w.LockStateCheck1->isChecked(); }, 5000));
        EXPECT_EQ(Stored("LOCK SETTINGS", "Lock Settings"), "1");
        EXPECT_EQ(Stored("GEODETIC_PARAMETERS", "Central_Meridian"), "33");
        EXPECT_TRUE(PageControlsDisabled(w.ParametersTabSheet));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(nvs::EventsLogPath())));
        w.hide();
        DropWindow();
    }
}

// Each case changes the controls of one section; the save writes them, a restart with a
// dropped settings object reads them back, and every control of the window is identical.
TEST_F(SaveAndLock, EverySectionSurvivesARestart) {
    struct Case {
        // Serves both as the trace text and as the section name passed to Stored, so a row that
        // lists stored keys must name exactly one real section.
        const char* section;
        std::function<void(TFGPS&)> edit;
        // Only a sample of the section's keys. The controls without a pair here are covered by
        // comparing the snapshots before and after the restart.
        std::vector<std::pair<const char*, const char*>> stored;  // key, value in the section
    };
    const Case cases[] = {
        {"GPS1 COMUNICATION SETTINGS",
         [](TFGPS& w) {
             w.Port->setCurrentText("COM7");
             w.BaudRate->setCurrentText("115200");
             w.DataWidth->setCurrentText("7");
             w.StopBits->setCurrentText("1.5");
             w.Parity->setCurrentText("Odd");
             w.Priority->setCurrentText("Highest");
             w.Delay->setCurrentText("200");
             w.NMEALog->setCurrentText("True");
             w.LogTime->setCurrentText("True");
             w.EnableDTR->setCurrentText("False");
             w.EnableRTS->setCurrentText("False");
             w.GyroEnabled->setChecked(false);
         },
         {{"Port No", "COM7"}, {"Baud Rate", "115200"}, {"Stop Bits", "1.5"}, {"Enable RTS", "False"}}},
        {"SENSOR COMUNICATION SETTINGS",
         [](TFGPS& w) {
             w.SPort->setCurrentText("COM12");
             w.SBaudRate->setCurrentText("4800");
             w.SParity->setCurrentText("Even");
             w.SDelay->setCurrentText("50");
             w.SensorEnabled->setChecked(false);
             w.cSBESMessage->setCurrentText("OTHER");
             // The commas and percent signs must come back unchanged, as the text is compared both
             // in the file and in the field after the restart.
             w.eSBESFormat->setText("DPT,%lf,%*lf");
         },
         {{"Port No", "COM12"}, {"Sensor Enabled", "0"}, {"cSBESMessage", "OTHER"}, {"eSBESFormat", "DPT,%lf,%*lf"}}},
        {"GEODETIC_PARAMETERS",
         [](TFGPS& w) {
             w.edSMA->setText("6378388");
             w.edIF->setText("0.003367003367003");
             w.edRX->setText("0.1");
             w.edRY->setText("-0.25");
             w.edRZ->setText("1.5e-1");
             w.edSX->setText("-87");
             w.edSY->setText("-98");
             w.edSZ->setText("-121");
             w.edPPM->setText("0");
             w.edCM->setText("27");
             w.edRL->setText("0");
             w.edSF->setText("0.9996");
             w.edFE->setText("500000");
             w.edFN->setText("0");
             // The non-ASCII letter checks that the text encoding survives both the write and the
             // read back.
             w.edNameOfDatum->setText("ED50 Türkiye");
             w.eLCCSP1->setText("36.5");
             w.eLCCSP2->setText("41.5");
             w.eLCCSF->setText("1");
             w.eLCCCP->setText("39");
             w.eLCCM->setText("35");
             w.eLCCFE->setText("1000000");
             w.eLCCFN->setText("200000");
             // With this box ticked the section is expected to hold "Use Projection" as 0 beside
             // cbUseLCCProjection as 1, so the two flags are checked as a pair.
             w.cbUseLCCProjection->setChecked(true);
             w.cLambert1->setChecked(true);
         },
         {{"SemiMajorAxis", "6378388"}, {"Name of Datum", "ED50 Türkiye"}, {"Use Projection", "0"},
          {"cbUseLCCProjection", "1"}, {"cLambert1", "1"}}},
        {"GRID_SETTINGS",
         [](TFGPS& w) {
             w.cbGridVisible->setChecked(false);
             w.cbAutoGrid->setChecked(true);
             w.edGridSpacingX->setText("12.5");
             w.edGridSpacingY->setText("20");
             // Colours are stored as decimal numbers: 0x123456 is 1193046, the text expected for
             // GridColor below.
             nvs::SetColourChoice(w.cbGridColor, 0x123456);
         },
         {{"GridVisible", "0"}, {"AutoGrid", "1"}, {"GridSpacingX", "12.5"}, {"GridColor", "1193046"}}},
        {"DEPTH_LABEL_SETTINGS",
         [](TFGPS& w) {
             w.cbShowDepthLabels->setChecked(false);
             w.edDepthLabelSpacing->setText("2.5");
             w.edDepthLabelFontName->setText("Tahoma");
             w.edDepthLabelFontSize->setText("9");
             nvs::SetColourChoice(w.cbTextColor, 0xFF0000);
         },
         {{"ShowDepthLabels", "0"}, {"FontName", "Tahoma"}, {"TextColor", "16711680"}}},
        {"EVENT_LABEL_SETTINGS and OVERLAY_SETTINGS",
         [](TFGPS& w) {
             // This row spans two sections, so its label names no real one and its list of stored
             // pairs stays empty. The snapshot comparison alone checks these fields.
             w.edEventLabelFontSize->setText("30");
             nvs::SetColourChoice(w.cbEventLabelColor, 0x00FF00);
             w.edOverlayFontSize->setText("55");
             nvs::SetColourChoice(w.cbOverlayDepthColor, 0x0000FF);
             nvs::SetColourChoice(w.cbOverlaySpeedColor, 0xABCDEF);
         },
         {}},
        {"SENSOR_FORWARD",
         [](TFGPS& w) {
             w.rbForwardSerial->setChecked(true);
             w.edUDPIP->setText("192.168.7.20");
             w.edUDPPort->setText("20100");
             w.cbSerialPort->setCurrentText("COM9");
             nvs::test::Finished(w.cbSerialBaud->lineEdit(), "38400");
             w.cbSensorSelect->setCurrentText("GPS");
         },
         {{"Enabled", "0"}, {"UseUDP", "0"}, {"UDPIP", "192.168.7.20"}, {"UDPPort", "20100"},
          {"SerialPort", "COM9"}, {"SerialBaud", "38400"}, {"SensorSelect", "GPS"}}},
        {"GPS_UDP",
         [](TFGPS& w) {
             w.cbEnableTCP->setChecked(true);
             w.edTCPPort->setText("5123");
             w.cbTCPAutoConnect->setChecked(true);
         },
         {{"Enabled", "1"}, {"Port", "5123"}, {"AutoConnect", "1"}}},
        {"GPS2",
         [](TFGPS& w) {
             // Panel numbers run one behind the section numbers: the V1 controls belong to GPS2,
             // V2 to GPS3 and V3 to GPS4.
             w.chkV1En->setChecked(true);
             w.edV1Nm->setText("Survey 2");
             w.cbV1Pt->setCurrentText("COM33");
             w.cbV1Bd->setCurrentText("115200");
             nvs::SetColourChoice(w.cbxV1Cl, 0x00FF00);
             nvs::SetColourChoice(w.cbxV1Tc, 0x654321);
             w.edV1Wd->setText("4");
             // The spacing chosen first: its preset fills the sizes typed over next.
             nvs::test::Finished(w.cbV1Sp->lineEdit(), "0.5");
             w.edV1Fw->setText("12.6");
             w.edV1Sd->setText("0.1");
             w.edV1R1->setText("7.25");
             w.edV1Iv->setText("3");
             w.edV1N->setText("5");
         },
         {{"Name", "Survey 2"}, {"Port", "COM33"}, {"BaudRate", "115200"}, {"BArrow", "12.6"}, {"LArrow", "0.1"},
          {"Radious", "7.25"}, {"RunlineSpacing", "0.5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // Each case starts from an empty file, so nothing saved by the previous section can stand
        // in for a value this one failed to write.
        WriteSettings("");
        TFGPS& w = Create();
        w.show();
        c.edit(w);
        // Set in every case, whatever the section, because this field needs the main window to
        // come back and is checked separately further down.
        w.eScreenshotInterval->setText("45");
        w.LockStateCheck1->click();
        ASSERT_TRUE(w.LockStateCheck1->isChecked());
        // Every value in the table has to be accepted: a refused one would leave a message here,
        // and the later comparison would then be testing a replaced value.
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("\n").toStdString();
        const std::string section = c.section;
        for (const auto& [key, value] : c.stored) EXPECT_EQ(Stored(section.c_str(), key), value) << key;
        EXPECT_EQ(Stored("SCREENSHOT", "Interval"), "45");
        EXPECT_EQ(Stored("LOCK SETTINGS", "Lock Settings"), "1");
        // Taken after the save, with the window locked, so the restarted window must match in its
        // lock state as well as in its values.
        auto before = Snapshot(w);
        const QByteArray firstSave = SettingsBytes();
        w.hide();

        TFGPS& again = Restart();
        again.show();
        auto after = Snapshot(again);
        // Written only; the main window fills it when it is shown.
        before.erase("eScreenshotInterval");
        after.erase("eScreenshotInterval");
        // Walks the names seen before the restart. The lookup in the second map creates an empty
        // entry for a name that is gone, so a vanished control shows up as a mismatch unless its
        // text was empty.
        for (const auto& [name, value] : before)
            EXPECT_EQ(after[name].toStdString(), value.toStdString()) << name.toStdString();
        EXPECT_TRUE(again.LockStateCheck1->isChecked());
        // The main window, shown as at start-up, puts the stored screenshot interval into the
        // field; saving the read-back window again then writes the same bytes.
        {
            TFNav main;
            FNav = &main;
            main.FormCreate();
            main.show();
            EXPECT_EQ(again.eScreenshotInterval->text(), "45");
            main.hide();
            // The global must be cleared while main still exists; it is a local object, and the
            // pointer would dangle once this block ends.
            FNav = nullptr;
        }
        // main has been destroyed by now. Links or hooks still leading to it must be gone before
        // the clicks below make the settings window save again.
        nvs::MainWindowLinks() = nvs::SettingsWindowLinks{};
        nvs::NavigationHooks::Clear();
        // The box is ticked after the restart, so the first click unlocks and writes only the lock
        // key as 0; the second saves everything and puts it back to 1. Only after both can the
        // file equal the first save.
        again.LockStateCheck1->click();
        again.LockStateCheck1->click();
        EXPECT_EQ(SettingsBytes().toStdString(), firstSave.toStdString());
        again.hide();
        DropWindow();
        // The messages are shared between cases; any left here would fail the next case's check
        // that nothing was said.
        nvs::MessageSink::ClearRecorded();
    }
}

TEST_F(SaveAndLock, SaveAppendsTheSettingsToTheEventsLogAndSetsTheGlobals) {
    TFGPS& w = Create();
    w.show();
    w.Port->setCurrentText("COM3");
    w.BaudRate->setCurrentText("38400");
    w.SPort->setCurrentText("COM4");
    w.SBaudRate->setCurrentText("9600");
    w.edNameOfDatum->setText("ED50");
    w.edCM->setText("27");
    w.edRL->setText("0");
    w.edSF->setText("0.9996");
    w.edFE->setText("500000");
    w.edFN->setText("0");
    w.eLCCSP1->setText("36");
    w.eLCCSP2->setText("42");
    // Not a number on purpose. The save still completes, and the overlay size global ends at 40;
    // the port text "x" below likewise ends as 5000.
    w.edOverlayFontSize->setText("abc");
    w.edDepthLabelSpacing->setText("7.5");
    w.edTCPPort->setText("x");
    w.LockStateCheck1->click();
    const QString log = EventsLog();
    const QStringList expected = {"=== SETTINGS SAVED ===",
                                  "GPS: Port=COM3, Baud=38400",
                                  "Sensor: Port=COM4, Baud=9600, Enabled=Yes",
                                  "Datum: ED50, DTP=Yes",
                                  "TM: CM=27, RefLat=0, SF=0.9996, FE=500000, FN=0",
                                  "LCC: Disabled, SP1=36, SP2=42",
                                  "======================"};
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. One missing line sets the position to -1 and makes the following ones fail too: the
    // first failure is the one to read.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = log.indexOf("\t" + line, at);
        EXPECT_GE(found, 0) << line.toStdString();
        at = found;
    }
    // The two unreadable entries give 40 and 5000, while the readable 7.5 between them is taken as
    // typed: one bad field does not hold back the others.
    EXPECT_EQ(nvs::OverlayFontSize, 40);
    EXPECT_DOUBLE_EQ(nvs::DepthLabelSpacing, 7.5);
    EXPECT_EQ(nvs::GpsUdpPort, 5000);
    EXPECT_EQ(nvs::DepthLabelFontName, "Arial");
}

TEST_F(SaveAndLock, UnwritableSettingsFileLosesNothing) {
    WriteSettings("[GEODETIC_PARAMETERS]\nCentral_Meridian=30\n");
    TFGPS& w = Create();
    w.show();
    w.edCM->setText("33");
    w.edV1Nm->setText("Pilot");  // written by the panels at once
    // That write has landed before the file's place is taken.
    nvs::SettingsFile::Main().WaitForWrites();
    // The outcome of a write can arrive as a queued call. This delivers the calls already queued
    // for this thread's objects now, so that none of them turns up in the middle of the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The settings file's name now holds a folder: the rename over it fails.
    QFile::remove(SettingsPath());
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    w.LockStateCheck1->click();
    // Said once the write has failed: the window does not wait for the disk.
    ASSERT_TRUE(nvs::test::WaitFor(
        [] { return !nvs::MessageSink::RecordedTexts().filter("The settings could not be saved").isEmpty(); }, 10000));
    const QStringList messages = nvs::MessageSink::RecordedTexts();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("could not be saved")) << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains(SettingsPath())) << messages.last().toStdString();
    // The failed save takes the tick back, as a ticked box would claim that the values are on
    // disk. The pages open again and keep the typed text, so the user can simply retry.
    EXPECT_FALSE(w.LockStateCheck1->isChecked());
    EXPECT_TRUE(PageControlsEnabled(w.ParametersTabSheet));
    EXPECT_EQ(w.edCM->text(), "33");
    EXPECT_EQ(w.edV1Nm->text(), "Pilot");

    ASSERT_TRUE(QDir().rmdir(SettingsPath()));
    // The failure cleared the box, so this one click is a fresh tick and starts a new save.
    w.LockStateCheck1->click();
    nvs::SettingsFile::Main().WaitForWrites();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_TRUE(w.LockStateCheck1->isChecked());
    EXPECT_EQ(Stored("GEODETIC_PARAMETERS", "Central_Meridian"), "33");
    // The file that held "Pilot" was deleted above and the name has not been typed again. Finding
    // it here shows that the retry writes the whole settings, not only what changed since the last
    // good write.
    EXPECT_EQ(Stored("GPS2", "Name"), "Pilot");
}

TEST_F(SaveAndLock, AFailedSaveLeavesTheSettingsAsTheyWereOnDiskAndInMemory) {
    WriteSettings("[GEODETIC_PARAMETERS]\nCentral_Meridian=30\n");
    TFGPS& w = Create();
    w.show();
    w.edCM->setText("33");
    // Both copies are taken after the field was edited but before the save, so they hold
    // Central_Meridian as 30: typing alone stores nothing in this section.
    const QByteArray onDisk = SettingsBytes();
    const std::string inMemory = nvs::SettingsFile::Main().Ini().ToText();
    QFile::remove(SettingsPath());
    ASSERT_TRUE(QDir().mkdir(SettingsPath()));
    w.LockStateCheck1->click();
    // The click ticks the box at once and the failure clears it later. Waiting for the clear state
    // means waiting for the save to be undone, after which the memory can be compared.
    ASSERT_TRUE(nvs::test::WaitFor([&] { return !w.LockStateCheck1->isChecked(); }, 10000));
    // If the failed save left 33 or the lock key in memory, the next unrelated write would carry
    // them to disk although the user was told that the save failed.
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ToText(), inMemory);
    ASSERT_TRUE(QDir().rmdir(SettingsPath()));
    nvs::test::WriteAll(SettingsPath(), onDisk);
    // The next write of anything else (a window's placement at close) stores only that.
    {
        // The placement is stored under the widget's object name, hence the "Offsets" section
        // looked up below.
        QWidget window;
        window.setObjectName("Offsets");
        nvs::SaveFormPlacement(&window);
    }
    EXPECT_EQ(Stored("LOCK SETTINGS", "Lock Settings"), "<missing>");
    EXPECT_EQ(Stored("GEODETIC_PARAMETERS", "Central_Meridian"), "30");
    EXPECT_NE(Stored("Offsets", "WindowState"), "<missing>");
}

TEST_F(SaveAndLock, SectionsReadAtCreationAndOnEachShow) {
    WriteSettings(
        "[GEODETIC_PARAMETERS]\nCentral_Meridian=27\n"
        "[GRID_SETTINGS]\nGridSpacingX=40\n"
        "[SENSOR_FORWARD]\nUDPIP=10.1.1.1\n"
        "[GPS_UDP]\nPort=6000\n"
        "[GPS2]\nName=Tug\n");
    TFGPS& w = Create();
    // Creation: the geodetic and grid sections; not forwarding, UDP input or the panels.
    EXPECT_EQ(w.edCM->text(), "27");
    EXPECT_EQ(w.edGridSpacingX->text(), "40");
    EXPECT_EQ(w.edUDPIP->text(), "127.0.0.1");
    EXPECT_EQ(w.edTCPPort->text(), "5000");
    EXPECT_EQ(w.edV1Nm->text(), "");
    w.show();
    EXPECT_EQ(w.edUDPIP->text(), "10.1.1.1");
    EXPECT_EQ(w.edTCPPort->text(), "6000");
    EXPECT_EQ(w.edV1Nm->text(), "Tug");
    w.hide();

    // Another writer changes the file; the next show reads forwarding, UDP input and panels
    // again, never the creation sections.
    {
        nvs::SettingsBatch b;
        b.Ini().WriteString("SENSOR_FORWARD", "UDPIP", "10.2.2.2");
        b.Ini().WriteString("GPS_UDP", "Port", "6001");
        b.Ini().WriteString("GPS2", "Name", "Barge");
        b.Ini().WriteString("GEODETIC_PARAMETERS", "Central_Meridian", "33");
        b.Ini().WriteString("GRID_SETTINGS", "GridSpacingX", "80");
    }
    w.show();
    EXPECT_EQ(w.edUDPIP->text(), "10.2.2.2");
    EXPECT_EQ(w.edTCPPort->text(), "6001");
    EXPECT_EQ(w.edV1Nm->text(), "Barge");
    // The file now says 33 and 80. Reading these sections again on show would throw away whatever
    // the user had typed and not yet saved.
    EXPECT_EQ(w.edCM->text(), "27");
    EXPECT_EQ(w.edGridSpacingX->text(), "40");
}

TEST_F(SaveAndLock, ChangesNeverLockedAreNotWrittenExceptThePanels) {
    TFGPS& w = Create();
    // Before the panels were read, their changes write nothing.
    w.edV1Nm->setText("Early");
    EXPECT_EQ(Stored("GPS2", "Name"), "<missing>");
    w.show();
    // Counted after the show, so the count covers only the three edits that follow, none of which
    // may write.
    const int writes = nvs::SettingsFile::Main().WriteCount();
    w.edCM->setText("45");
    w.edUDPIP->setText("10.9.9.9");
    w.cbGridVisible->setChecked(false);
    EXPECT_EQ(nvs::SettingsFile::Main().WriteCount(), writes);
    w.edV1Nm->setText("Late");
    EXPECT_EQ(Stored("GPS2", "Name"), "Late");
    // Closing saves the panels, so it does write; the checks below make sure that the unsaved
    // edits of the other sections do not go along with it.
    w.close();
    EXPECT_EQ(Stored("GEODETIC_PARAMETERS", "Central_Meridian"), "<missing>");
    EXPECT_EQ(Stored("SENSOR_FORWARD", "UDPIP"), "<missing>");
    EXPECT_EQ(Stored("GRID_SETTINGS", "GridVisible"), "<missing>");
    // Closing emptied the monitors.
    EXPECT_EQ(w.MemoGPS->toPlainText(), "");
}

}  // namespace
