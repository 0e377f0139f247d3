// The main window's commands through its own menus, tool bars and keys: the program started
// offscreen in a temporary home, every menu item and tool button walked, the shortcuts
// pressed, Exit and Restart, the Tools menu's utilities, the geodesy log at realtime start
// (the position receiver a pseudo-terminal) and the on-screen keypads typing into the offsets
// window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <map>
#include <set>

#include "app/WindowTable.h"
#include "canvas/NorvikCanvas.h"
#include "canvas/TileDiskCache.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/AppPaths.h"
#include "platform/FileDialog.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/NavigationHooks.h"
#include "tools/TFShape.h"
#include "tools/TNavset.h"
#include "tools/TNorvikNumericKeypad.h"
#include "tools/TNorvikSimpleKeyboard.h"
#include "tools/TOffsets.h"
#include "tools/TfLatency.h"
#include "tools/TfRealtime.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"
#include "tools/TfTheme.h"
#include "tools/TfTranslationEditor.h"
#include "tools/TformAbout.h"
#include "support/ProgramFixture.h"
#include "support/FileDialogAnswer.h"

namespace {

// Starts the whole program offscreen from a written settings file and drives it through its
// actions, buttons and keys, then checks windows, map view, messages, logs and files. Start writes
// the settings, launches the program and waits for an active main window, so a test that runs
// realtime makes its pseudo-terminal first. Folder openings go to a hook and file dialogs are
// answered or recorded, and these have to be arranged before the command is triggered. Sensors,
// hooks, settings and environment are shared by the process, so the fixture puts back what the
// tests change. Ending the program is tested inside a running event loop where its exit code
// matters.
#define kPortLines                                                                            \
    "Data Width     =8\nStop Bits      =1\nParity         =None\nPriority       =Normal\n"  \
    "Delay          =5\nNMEA LOG       =False\nLog Time       =False\nEnable DTR     =True\n" \
    "Enable RTS     =True\n"

const QByteArray kSettings =
    "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM7\nBaud Rate      =115200\n" kPortLines
    "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\nPort No         =COM8\nBaud Rate      =9600\n" kPortLines
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378137.0\nInverseFlattening=0.0033528106647474805\nName of Datum=ITRF96\n"
    "Use DTP=1\nX_Rotation=0.5\nY_Rotation=-0.3\nZ_Rotation=0.8\nX_Shift=-87.0\nY_Shift=-98.0\nZ_Shift=-121.0\n"
    "Scale_PPM=1.2\nUse Projection=true\nCentral_Meridian=27\nReference_Latitude=0\nScale_Factor=0.9996\n"
    "False_Easting=500000\nFalse_Northing=0\ncbUseLCCProjection=0\neLCCSP1=36\neLCCSP2=42\neLCCCP=39\n"
    "eLCCM=35\neLCCFE=1000000\neLCCFN=0\n";

class Commands : public nvs::test::ProgramFixture {
protected:
    Commands() : ProgramFixture("cmd") {}
    void SetUp() override {
        ProgramFixture::SetUp();
        // The tile cache cleared by the menu is this test's own.
        qputenv("XDG_CACHE_HOME", (root_ + "/cache").toUtf8());
    }
    // The folder hook goes first because the tests' lambdas hold references to vectors of a test
    // body that has already returned. Sensors and the tracking index are globals that the F4 test
    // changes; an empty list with index -1 is the state without a tracked sensor.
    void TearDown() override {
        nvs::NavigationHooks::OpenFolder = nullptr;
        ProgramFixture::TearDown();
        nvs::VesselSensors.clear();
        nvs::ActiveTrackingSensor = -1;
        qputenv("XDG_CACHE_HOME", (nvs::test::TempHome() + "/.cache").toUtf8());
    }
    // The settings must be on disk before the launch, as the program reads them while starting.
    // The wait for an active window is needed by the tests that send keys. ASSERT_NO_FATAL_FAILURE
    // leaves Start when the launch failed, so FNav is not used then.
    void Start(const QByteArray& settings = kSettings) {
        WriteSettings(settings);
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        FNav->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FNav));
    }
    // Run before a command is triggered, so that a window seen afterwards was shown by that
    // command and not by an earlier one. A table entry whose window does not exist gives null and
    // is skipped. The NTRIP window is treated separately and may not exist yet.
    void HideToolWindows() {
        for (const nvs::WindowCreator& w : table_)
            if (QWidget* widget = w.current(); widget != nullptr && widget != FNav) widget->hide();
        if (frmNTRIPSettings) frmNTRIPSettings->hide();
    }
};

using nvs::test::AnswerFileDialog;

using Handler = void (TFNav::*)();

// Returns the first binding of the source, or null when it has none, which is the expected answer
// for Zoompan. The pointer leads into FNav's own list, so it is good only while that list stays
// unchanged.
const TFNav::CommandBinding* BindingOf(const QObject* source) {
    for (const TFNav::CommandBinding& b : FNav->CommandBindings)
        if (b.source == source) return &b;
    return nullptr;
}

// Goes through the signal of the item, not straight to its handler, so the connection is tested
// too. Qt ignores both calls on a disabled item, so a greyed-out command fails its row's check.
void Trigger(QObject* source) {
    if (auto* a = qobject_cast<QAction*>(source))
        a->trigger();
    else if (auto* b = qobject_cast<QToolButton*>(source))
        b->click();
}

double ViewWidth() { return FNav->fcad->ViewRight - FNav->fcad->ViewLeft; }

TEST_F(Commands, EveryMenuItemAndToolButtonReachesItsCommand) {
    Start();
    TFNav& w = *FNav;
    std::vector<std::string> opened;
    nvs::NavigationHooks::OpenFolder = [&](const std::string& f) { opened.push_back(f); };
    // A line on the map, so "extents" has something to show.
    const int layer = w.fcad->AddLayer("walk");
    // The two extents rows first move the view to 0..10, far from this line. The view can only
    // hold 5000..5400 afterwards if it was worked out anew from the drawing.
    w.fcad->AddLine(5000, 7000, 5400, 7300, layer);

    // Takes the address of the global pointer and not its value: some windows may be made only by
    // the command, so the pointer has to be read again at each poll.
    const auto visible = [](QWidget* const* window) { return [window] { return *window && (*window)->isVisible(); }; };
    const auto drawMode = [&w](int mode) { return [&w, mode] { return w.fcad->DrawMode == mode && !w.fcad->KeepDrawMode; }; };
    // Compares only the start of a text, because some messages go on with details, such as the
    // tile counts after "Satellite image cache cleared". The record is emptied before each row, so
    // a match comes from the row's own command.
    const auto message = [](const char* start) {
        return [start] {
            for (const QString& t : nvs::MessageSink::RecordedTexts())
                if (t.startsWith(QLatin1String(start))) return true;
            return false;
        };
    };
    double before = 0;
    // One command: what the user operates, the handler that must be bound to it, and how to tell
    // that it ran. Both functions are kept for later and run in the loop below, so what they
    // capture by reference is read at that time.
    struct Row {
        QObject* source;
        Handler handler;
        std::function<void()> prepare;  // may be empty
        std::function<bool()> reached;  // empty: the handler belongs to a command built elsewhere
    };
    // The width before the zoom is captured by reference because it is still 0 when the rows are
    // built; remember fills it just before the trigger. The factor is copied, as the parameter is
    // gone by then. The tolerance is relative: from a width of 1000, zooming in must give 800 to
    // within 0.001.
    const auto zoomBy = [&](double factor) {
        return [&, factor] { return std::abs(ViewWidth() - before * factor) < 1e-6 * before; };
    };
    const auto remember = [&] { before = ViewWidth(); };
    // Clears the mode left by an earlier row. The menu item and the tool button for the window
    // zoom both expect -3, so without this the second would pass without doing anything.
    const auto reset = [&] {
        w.fcad->DrawMode = 0;
        w.fcad->KeepDrawMode = false;
    };
    int saves = 0;
    // The Events log is not emptied between rows, so saves are counted from here: with two lines
    // before the click there must be exactly three after it. Merely looking for the text would
    // accept an earlier row's save.
    const auto forgetSave = [&] { saves = static_cast<int>(EventsLog().count("Auto-saved: ")); };
    const auto saved = [&] { return EventsLog().count("Auto-saved: ") == saves + 1; };
    bool dialogShown = false;
    // The program's own file dialogs: asked once (and cancelled, as nothing is queued).
    const auto fileAsked = [](const char* title, bool save) {
        return [title, save] {
            const QList<nvs::AskedFileDialog> asked = nvs::FileDialog::Asked();
            // The rows that use this empty the record first, so one entry means that the command
            // asked once. The save flag tells the export dialog from the import dialog.
            return asked.size() == 1 && asked.first().title == QLatin1String(title) && asked.first().save == save;
        };
    };
    // The rows run from top to bottom in one running program, so what one leaves behind is there
    // for the next. A menu item and its tool button share a handler and are checked alike. The
    // numbers in button and handler names need not agree: ToolButton7 belongs to ToolButton10Click
    // and ToolButton12 to ToolButton9Click. Take the pairing from this table, not from the names.
    const std::vector<Row> rows = {
        // Declined, so the line drawn above stays for "extents".
        {w.New1, &TFNav::New1Click, [] { nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::No); },
         message("Entire layout will be cleared! Continue?")},
        {w.Open1, &TFNav::Open1Click, [&] { dialogShown = false; AnswerFileDialog(QString(), &dialogShown); }, [&] { return dialogShown; }},
        {w.Save1, &TFNav::Save1Click, forgetSave, saved},
        {w.SaveAs1, &TFNav::SaveAs1Click, [&] { dialogShown = false; AnswerFileDialog(QString(), &dialogShown); }, [&] { return dialogShown; }},
        {w.Import1, &TFNav::Import1Click, nvs::FileDialog::ClearRecorded, fileAsked("Dialog Open", false)},
        {w.Export1, &TFNav::Export1Click, nvs::FileDialog::ClearRecorded, fileAsked("Dialog Save", true)},
        {w.In1, &TFNav::ZoominClick, remember, zoomBy(0.8)},
        {w.Out1, &TFNav::ZoomoutClick, remember, zoomBy(1.2)},
        {w.Extents1, &TFNav::ZoomextentsClick, [&] { w.fcad->SetWorldWindow(0, 10, 10, 0); },
         [&] { return w.fcad->ViewLeft <= 5000 && w.fcad->ViewRight >= 5400 && w.fcad->ViewBottom <= 7000 && w.fcad->ViewTop >= 7300; }},
        {w.Window1, &TFNav::ZoomwindowClick, reset, drawMode(-3)},
        {w.Dynamic1, &TFNav::ZoomdynamicClick, reset, drawMode(-4)},
        {w.VesselShape1, &TFNav::VesselShape1Click, {}, visible(reinterpret_cast<QWidget* const*>(&FShape))},
        {w.OpenLogFolder1, &TFNav::OpenLogFolder1Click, [&] { opened.clear(); }, [&] { return opened.size() == 1; }},
        {w.LatencyWatchSet1, &TFNav::LatencyWatchSet1Click, {}, visible(reinterpret_cast<QWidget* const*>(&fLatency))},
        {w.ImportOldNVS1, &TFNav::ImportOldNVS1Click, [&] { dialogShown = false; AnswerFileDialog(QString(), &dialogShown); },
         [&] { return dialogShown; }},
        {w.ShowSatelliteImage1, &TFNav::ShowSatelliteImage1Click, {},
         [&] { return w.fcad->GetShowSatelliteImage() && w.StatusPanelText(6) == "MAP: ON"; }},
        {w.ClearSatelliteImageCahses1, &TFNav::ClearSatelliteImageCahses1Click, {}, message("Satellite image cache cleared")},
        {w.ClearUnfixedTracks1, &TFNav::tbFloatClick, {}, message("Float/DGPS tracking points to be cleared. Continue?")},
        {w.ClearFixedTracks1, &TFNav::tbFixedClick, {}, message("Fixed (RTK fix) tracking points to be cleared. Continue?")},
        {w.ClearUserAddedShapes1, &TFNav::ToolButton11Click, {}, message("User added shapes to be deleted! Continue?")},
        {w.Deletetracksselected1, &TFNav::Deletetracksselected1Click, {}, {}},
        {w.Followvessel1, &TFNav::bFollowVesselClick, {}, {}},
        {w.Donotfollowvessel1, &TFNav::ToolButton13Click, {}, {}},
        {w.MarkEvent1, &TFNav::btEventAddClick, {}, {}},
        {w.NavigationSettings1, &TFNav::NavigationSettings1Click, {}, visible(reinterpret_cast<QWidget* const*>(&Navset))},
        {w.OffsetsandValues1, &TFNav::OffsetsandValues1Click, {}, visible(reinterpret_cast<QWidget* const*>(&Offsets))},
        {w.themeSelection1, &TFNav::themeSelection1Click, {}, visible(reinterpret_cast<QWidget* const*>(&fTheme))},
        {w.SoundVelocityProfile1, &TFNav::SoundVelocityProfile1Click, {}, visible(reinterpret_cast<QWidget* const*>(&fSVP))},
        {w.NorvikNTRIPClient1, &TFNav::NorvikNTRIPClient1Click, {},
         [] { return frmNTRIPSettings && frmNTRIPSettings->isVisible() && frmNTRIPSettings->OpenedFromMenu; }},
        {w.GenerateRunline1, &TFNav::Generate1Click, forgetSave,
         [&] { return fRunline1->isVisible() && saved(); }},
        {w.Parameters1, &TFNav::Parameters1Click, {}, visible(reinterpret_cast<QWidget* const*>(&FGPS))},
        {w.mRealtimeWindow1, &TFNav::mRealtimeWindow1Click, {}, visible(reinterpret_cast<QWidget* const*>(&fRealtime))},
        {w.Echogram1, &TFNav::Echogram1Click, {}, message("Sensor is not connected.")},
        {w.HelsmanWindow1, &TFNav::HelsmanWindow1Click, {}, [&w] { return w.HelmForm != nullptr && w.HelmForm->isVisible(); }},
        // Turkish first: the walk ends in English, the language the menus are read in below.
        {w.Turkish1, &TFNav::Turkish1Click, {}, [&] { return w.menuBar()->actions().first()->text() != "File"; }},
        {w.English1, &TFNav::English1Click, {}, [&] { return w.menuBar()->actions().first()->text() == "File"; }},
        {w.TranslationEditor1, &TFNav::TranslationEditor1Click, {}, visible(reinterpret_cast<QWidget* const*>(&fTranslationEditor))},
        {w.RemoteSupport1, &TFNav::RemoteSupport1Click, {}, message("The remote support tool NorvikUD was not found")},
        {w.About1, &TFNav::About1Click, {}, visible(reinterpret_cast<QWidget* const*>(&formAbout))},
        {w.tbRunline, &TFNav::tbRunlineClick, {}, visible(reinterpret_cast<QWidget* const*>(&fRunline1))},
        {w.ConnectIcon, &TFNav::ConnectIconClick, {}, visible(reinterpret_cast<QWidget* const*>(&FGPS))},
        {w.tbFixed, &TFNav::tbFixedClick, {}, message("Fixed (RTK fix) tracking points to be cleared. Continue?")},
        {w.tbFloat, &TFNav::tbFloatClick, {}, message("Float/DGPS tracking points to be cleared. Continue?")},
        {w.tbAuto, &TFNav::tbAutoClick, {}, message("Autonomous/NoFix tracking points to be cleared. Continue?")},
        {w.bSelectTracks, &TFNav::bSelectTracksClick, {}, {}},
        {w.bDelSelected, &TFNav::bDelSelectedClick, {}, {}},
        {w.bFollowVessel, &TFNav::bFollowVesselClick, {}, {}},
        {w.ToolButton13, &TFNav::ToolButton13Click, {}, {}},
        {w.bOpen, &TFNav::Open1Click, [&] { dialogShown = false; AnswerFileDialog(QString(), &dialogShown); }, [&] { return dialogShown; }},
        {w.bSave, &TFNav::Save1Click, forgetSave, saved},
        {w.Zoomin, &TFNav::ZoominClick, remember, zoomBy(0.8)},
        {w.Zoomout, &TFNav::ZoomoutClick, remember, zoomBy(1.2)},
        {w.Zoomextents, &TFNav::ZoomextentsClick, [&] { w.fcad->SetWorldWindow(0, 10, 10, 0); },
         [&] { return w.fcad->ViewLeft <= 5000 && w.fcad->ViewRight >= 5400; }},
        {w.Zoomwindow, &TFNav::ZoomwindowClick, reset, drawMode(-3)},
        {w.Zoomdynamic, &TFNav::ZoomdynamicClick, reset, drawMode(-4)},
        {w.bMouseSelect, &TFNav::bMouseSelectClick, {}, {}},
        {w.ToolButton11, &TFNav::ToolButton11Click, {}, message("User added shapes to be deleted! Continue?")},
        {w.btEventAdd, &TFNav::btEventAddClick, {}, {}},
        {w.btEventReset, &TFNav::btEventResetClick, {}, {}},
        {w.ToolButton7, &TFNav::ToolButton10Click, reset, drawMode(17)},
        {w.ToolButton12, &TFNav::ToolButton9Click, reset, drawMode(3)},
        {w.ToolButton21, &TFNav::ToolButton16Click, reset, drawMode(1)},
        {w.ToolButton23, &TFNav::ToolButton14Click, reset, drawMode(5)},
        {w.ToolButton27, &TFNav::ToolButton19Click, reset, drawMode(4)},
        {w.ToolButton28, &TFNav::ToolButton15Click, reset, drawMode(6)},
        {w.ToolButton29, &TFNav::ToolButton17Click, reset, drawMode(8)},
        {w.ToolButton30, &TFNav::ToolButton20Click, reset, drawMode(10)},
        {w.ToolButton31, &TFNav::ToolButton18Click, reset, drawMode(19)},
    };
    // Ending the program (Exit1, bExit, bRestart) and the Start button have tests of their own.
    const std::set<QObject*> ownTests = {w.Exit1, w.bExit, w.bRestart, w.bRealtime};

    for (const Row& row : rows) {
        SCOPED_TRACE(row.source->objectName().toStdString());
        const TFNav::CommandBinding* binding = BindingOf(row.source);
        ASSERT_NE(binding, nullptr);
        // For rows without a reached function this comparison is the check that the item leads to
        // the right command; they are still triggered, but their effect is not looked at here.
        EXPECT_TRUE(binding->handler == row.handler) << "bound to " << binding->handlerName;
        HideToolWindows();
        nvs::MessageSink::ClearRecorded();
        // Comes after hiding and clearing and directly before the trigger, so a remembered width
        // or save count is not out of date, and a queued answer goes to this command.
        if (row.prepare) row.prepare();
        Trigger(row.source);
        // Polled instead of read once, so a result that arrives through the event loop still
        // counts.
        if (row.reached) EXPECT_TRUE(nvs::test::WaitFor(row.reached)) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    }

    // The walk covers everything the window offers: each item of each menu, each button of
    // each tool bar (Zoompan has no command: the map pans with its middle button).
    std::set<QObject*> walked = ownTests;
    // With the sources that have tests of their own already in the set, a menu item or tool button
    // found below but not here fails by its object name. A new command in the window therefore
    // needs a row above or an entry in ownTests.
    for (const Row& row : rows) walked.insert(row.source);
    int items = 0;
    for (QAction* top : w.menuBar()->actions()) {
        ASSERT_NE(top->menu(), nullptr);
        for (QAction* a : top->menu()->actions()) {
            if (a->isSeparator()) continue;
            ++items;
            EXPECT_TRUE(walked.count(a)) << a->objectName().toStdString();
        }
    }
    EXPECT_EQ(w.menuBar()->actions().size(), 7);
    // Only direct children are taken, so buttons nested inside another widget on a bar are not
    // asked for a row.
    for (QToolBar* bar : {w.tRealtime, w.tDraw, w.tShape})
        for (QToolButton* b : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (b->objectName().startsWith("qt_") || b == w.Zoompan) continue;  // the bar's own overflow button
            EXPECT_TRUE(walked.count(b)) << b->objectName().toStdString();
        }
    EXPECT_EQ(BindingOf(w.Zoompan), nullptr);
    EXPECT_GT(items, 0);

    // The menus as the surveyor reads them, in order.
    const std::vector<std::pair<QString, QStringList>> menus = {
        {"File", {"New", "Open...", "Save", "Save As...", "Import...", "Export...", "Exit"}},
        {"Zoom", {"In", "Out", "Extents", "Window", "Dynamic"}},
        {"Tools", {"Vessel Shape...", "Open Log Folder", "Latency Watch/Set", "Import Old NVS...",
                   "Show Satellite Image", "Clear Satellite Image Cahses..."}},
        {"Edit", {"Clear tracks unfixed", "Clear tracks fixed", "Clear shapes user added", "Delete tracks selected",
                  "Follow vessel", "Do not follow vessel", "Mark Event"}},
        {"Window", {"Navigation Settings...", "Offsets...", "Theme Selection...", "Sound Velocity Profile...",
                    "Norvik NTRIP Client...", "Generate Runline...", "Device Settings...", "Realtime Window...",
                    "Echogram...", "Helsman Window..."}},
        {"Languages", {"English", "Turkish", "Translation Editor"}},
        {"Help", {"Remote Support...", "About..."}},
    };
    const QList<QAction*> tops = w.menuBar()->actions();
    ASSERT_EQ(tops.size(), static_cast<qsizetype>(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
        EXPECT_EQ(tops[static_cast<int>(m)]->text(), menus[m].first);
        QStringList captions;
        // Keeps what stands before the tab: "Out\tCtrl+O" is compared as "Out". The key text
        // behind the tab is checked by the shortcut test.
        for (QAction* a : tops[static_cast<int>(m)]->menu()->actions()) captions << a->text().section('\t', 0, 0);
        EXPECT_EQ(captions, menus[m].second);
    }
}

TEST_F(Commands, EachShortcutRunsTheOneItemItBelongsTo) {
    Start();
    TFNav& w = *FNav;
    // No key sequence on two actions: Qt would find it ambiguous and run neither.
    std::map<QString, QString> owners;
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->shortcut().isEmpty()) continue;
        const QString key = a->shortcut().toString();
        // emplace adds nothing when the key is already there and returns false in second. The
        // first owner stays in the map, so the failure text can name both actions.
        EXPECT_TRUE(owners.emplace(key, a->objectName()).second)
            << key.toStdString() << " on " << a->objectName().toStdString() << " and " << owners[key].toStdString();
    }
    struct Case {
        QKeySequence keys;
        QAction* runs;
        QString shownOn;  // another item showing the same keys beside its caption
    };
    const Case cases[] = {
        {QKeySequence("Ctrl+N"), w.New1, {}},
        {QKeySequence("Ctrl+O"), w.Open1, "Out"},
        {QKeySequence("Ctrl+S"), w.Save1, {}},
        {QKeySequence("Ctrl+W"), w.SaveAs1, "Window"},
        {QKeySequence("Ctrl+I"), w.Import1, "In"},
        {QKeySequence("Ctrl+X"), w.Export1, {}},
        {QKeySequence("Ctrl+Alt+E"), w.Extents1, {}},
        {QKeySequence("Ctrl+Alt+D"), w.Dynamic1, {}},
        {QKeySequence("Ctrl+L"), w.OpenLogFolder1, {}},
        {QKeySequence("F12"), w.MarkEvent1, {}},
        {QKeySequence("F10"), w.Parameters1, {}},
        {QKeySequence("Ctrl+Q"), w.Exit1, {}},  // last: it closes the window
    };
    std::vector<std::string> opened;
    nvs::NavigationHooks::OpenFolder = [&](const std::string& f) { opened.push_back(f); };
    // The text behind the tab is only shown beside the caption. Three items show Ctrl+O here, yet
    // Open1 alone may own the shortcut; the spies below prove that pressing it runs Open1 and none
    // of these.
    EXPECT_EQ(w.Out1->text(), "Out\tCtrl+O");
    EXPECT_EQ(w.OffsetsandValues1->text(), "Offsets...\tCtrl+O");
    EXPECT_EQ(w.Echogram1->text(), "Echogram...\tCtrl+O");
    EXPECT_EQ(w.In1->text(), "In\tCtrl+I");
    EXPECT_EQ(w.Window1->text(), "Window\tCtrl+W");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        // New spies for each case start from zero. There is one for each action found in the
        // window, with or without a shortcut, in the same order as the list, so index i means the
        // same action in both.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        const QList<QAction*> all = w.findChildren<QAction*>();
        for (QAction* a : all) spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
        HideToolWindows();
        // Keys go to the window the user works in: the main window, not the file dialog just
        // closed (a dialog counts as "active" for its parent's window, so wait on the widget).
        w.activateWindow();
        ASSERT_TRUE(nvs::test::WaitFor([&w] { return QApplication::activeWindow() == &w; }));
        // Open and Save As bring up their file dialog, which is cancelled once it is up.
        const bool asksFile = c.runs == w.Open1 || c.runs == w.SaveAs1;
        bool dialogShown = false;
        // Arranged before the keys are sent, because the file dialog runs inside that call and
        // would otherwise wait for an answer. When the call returns the dialog is closed, so the
        // flag can be read without waiting. For the other shortcuts it must still be false.
        if (asksFile) AnswerFileDialog(QString(), &dialogShown);
        // The keys go to the map and not to a menu, so each shortcut has to work from where the
        // surveyor draws.
        QTest::keySequence(w.fcad, c.keys);
        EXPECT_EQ(dialogShown, asksFile);
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(spies[static_cast<size_t>(i)]->count(), all[i] == c.runs ? 1 : 0) << all[i]->objectName().toStdString();
    }
    EXPECT_FALSE(w.isVisible());  // Ctrl+Q closed it
}

TEST_F(Commands, StartButtonStartsAndStopsByMouseKeyboardAndToggle) {
    // Port 7 is the receiver's COM7 in the settings. The pseudo-terminal has to exist before
    // realtime opens it and to stay until the last stop.
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start();
    TFNav& w = *FNav;
    struct Press {
        const char* how;
        std::function<void()> press;
    };
    const Press presses[] = {
        {"mouse", [&] { QTest::mouseClick(w.bRealtime, Qt::LeftButton); }},
        {"space bar", [&] {
             w.bRealtime->setFocus();
             QTest::keyClick(w.bRealtime, Qt::Key_Space);
         }},
        {"toggle, as assistive technology does", [&] { w.bRealtime->toggle(); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.how);
        // The same press first starts and then stops. toggle() changes the checked state without a
        // clicked signal, so a command tied to clicked alone would miss it. A mouse click sends
        // both toggled and clicked, so a command tied to both would run twice. Running state, port
        // and button must agree after each press.
        p.press();
        EXPECT_TRUE(w.RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        EXPECT_TRUE(w.ZGPS1->Active());
        EXPECT_TRUE(w.bRealtime->isChecked());
        p.press();
        EXPECT_FALSE(w.RealtimeRunning());
        EXPECT_FALSE(w.ZGPS1->Active());
        EXPECT_FALSE(w.bRealtime->isChecked());
    }
}

TEST_F(Commands, ExitButtonClosesTheSurveyThenEndsWithoutTheCloseQuery) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start();
    TFNav& w = *FNav;
    QTest::mouseClick(w.bRealtime, Qt::LeftButton);
    ASSERT_TRUE(w.RealtimeRunning());
    // Opened so that the exit has an NTRIP window to take down; its pointer must be null at the
    // end.
    w.NorvikNTRIPClient1->trigger();
    ASSERT_NE(frmNTRIPSettings, nullptr);
    // Counted once realtime runs and the NTRIP window is open, so that only writes made by the
    // exit itself are measured.
    const int writes = nvs::SettingsFile::Main().WriteCount();
    // Posted, not called, because ending the event loop has an effect only while it runs. The
    // click then happens inside exec, whose result is the exit code the button gives: -1.
    QTimer::singleShot(0, [&] { w.bExit->click(); });
    EXPECT_EQ(qApp->exec(), -1);
    // The survey was stopped properly: port closed, stop logged, NTRIP window and worker gone.
    EXPECT_FALSE(w.RealtimeRunning());
    EXPECT_FALSE(w.ZGPS1->Active());
    EXPECT_TRUE(EventsLog().contains("Realtime STOPPED"));
    EXPECT_EQ(frmNTRIPSettings, nullptr);
    // No close query: no project saved, no placements written beyond the NTRIP window's own.
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadString("FILE", "Last File Saved", ""), "");
    EXPECT_FALSE(EventsLog().contains("Auto-saved"));
    EXPECT_LE(nvs::SettingsFile::Main().WriteCount(), writes + 1);
}

TEST_F(Commands, RestartStartsTheNewInstanceAfterTheSettingsAreWritten) {
    Start();
    // The "new instance": a script that copies the settings file as it finds them and the
    // arguments it was given.
    const QString seen = root_ + "/seen.ini";
    const QString args = root_ + "/args.txt";
    const QString script = root_ + "/restart.sh";
    // The argument count is written first and the copy last, so once the copy is there both can be
    // read. The copy is made under another name and then renamed, because the wait below looks
    // only for the file's existence and could otherwise catch it half written.
    nvs::test::WriteAll(script, QByteArray("#!/bin/sh\necho \"$#\" > '") + args.toUtf8() + "'\ncp '" +
                                    SettingsPath().toUtf8() + "' '" + seen.toUtf8() + ".part' && mv '" +
                                    seen.toUtf8() + ".part' '" + seen.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Takes the place of the program to be started, so the restart runs the script and not a
    // second copy of the test program.
    FNav->RestartProgram = script;
    FNav->bRestart->click();
    EXPECT_FALSE(FNav->isVisible());
    // The script is a separate process that the test does not own, so its file is the sign that it
    // ran; the longer limit leaves it time to start.
    ASSERT_TRUE(nvs::test::WaitFor([&] { return QFileInfo::exists(seen); }, 10000));
    // The close query had written the project name and the main window's placement.
    const QByteArray copy = nvs::test::ReadAll(seen);
    EXPECT_TRUE(copy.contains("Last File Saved")) << copy.toStdString();
    // "$#" is the number of arguments, so the new instance must be started without any.
    EXPECT_EQ(nvs::test::ReadAll(args).trimmed(), "0");
}

TEST_F(Commands, KeysOfTheMainWindow) {
    Start();
    TFNav& w = *FNav;
    // Two sensors give F4 a cycle of three: the two names and the antenna, shown as "GPS".
    nvs::VesselSensors.resize(2);
    nvs::VesselSensors[0].Name = "Transducer";
    nvs::VesselSensors[1].Name = "Crane";
    const int depthCorner = w.fcad->DepthOverlayCorner;
    QTest::keyClick(w.fcad, Qt::Key_F2);
    // The corners run from 0 to 3 and then start again, so a start at 3 must give 0. Taking the
    // start from the window keeps the check free of the default corner.
    EXPECT_EQ(w.fcad->DepthOverlayCorner, (depthCorner + 1) % 4);
    const int statusCorner = w.fcad->StatusBoxCorner;
    QTest::keyClick(w.fcad, Qt::Key_F3);
    EXPECT_EQ(w.fcad->StatusBoxCorner, (statusCorner + 1) % 4);
    // F4: antenna, sensor 0, sensor 1, antenna, ...; each in panel 0 and the Events log.
    const char* const tracking[] = {"Tracking: Transducer", "Tracking: Crane", "Tracking: GPS", "Tracking: Transducer"};
    for (const char* t : tracking) {
        QTest::keyClick(w.fcad, Qt::Key_F4);
        EXPECT_EQ(w.StatusPanelText(0), t);
    }
    // Four presses go once round the cycle of three and one step further, so the first sensor is
    // logged twice and the antenna once. More lines would mean that a press was logged more than
    // once.
    EXPECT_EQ(EventsLog().count("Tracking: Transducer"), 2);
    EXPECT_EQ(EventsLog().count("Tracking: GPS"), 1);
    // F5 switches the imagery and stores the choice.
    const bool shown = w.fcad->GetShowSatelliteImage();
    QTest::keyClick(w.fcad, Qt::Key_F5);
    EXPECT_NE(w.fcad->GetShowSatelliteImage(), shown);
    // The old state is given as the default, so a key that was not stored reads as the old state
    // and fails the check.
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadBool("SETTINGS", "SatelliteMapVisible", shown), !shown);
    EXPECT_EQ(w.StatusPanelText(6), shown ? "MAP: OFF" : "MAP: ON");
    // Escape leaves the bare map the realtime panel made.
    fRealtime->show();
    fRealtime->btHide->click();
    // These two have to hold before Escape is sent; otherwise the checks after it would pass
    // without Escape having done anything.
    ASSERT_EQ(fRealtime->btHideImageIndex, 1);
    ASSERT_FALSE(w.menuBar()->isVisible());
    QTest::keyClick(w.fcad, Qt::Key_Escape);
    EXPECT_EQ(fRealtime->btHideImageIndex, 0);
    EXPECT_TRUE(w.menuBar()->isVisible());
    // F4 without sensors changes nothing.
    nvs::VesselSensors.clear();
    // The last F4 above left the first sensor tracked, and the list is now empty. The marker text
    // shows whether F4 touches the panel in that state.
    w.SetStatusPanelText(0, "before");
    QTest::keyClick(w.fcad, Qt::Key_F4);
    EXPECT_EQ(w.StatusPanelText(0), "before");
}

TEST_F(Commands, ImportOldSettingsFile) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start();
    TFNav& w = *FNav;
    // Read after the launch, so it includes what starting wrote. The refusals below are compared
    // with it byte for byte, which also means that the realtime run in between may not write to
    // the file.
    const QByteArray current = nvs::test::ReadAll(SettingsPath());
    const QString notSettings = root_ + "/photo.ini";
    // The length is given because the text holds zero bytes, at which a plain conversion would
    // stop: eight bytes and three zeros make 11.
    nvs::test::WriteAll(notSettings, QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
    const QString prose = root_ + "/notes.ini";
    nvs::test::WriteAll(prose, "Remember to check the draft.\n");
    const QString old = root_ + "/old.ini";
    // Has CR LF line ends, unlike the settings written by the fixture, so the comparison after the
    // import also shows that they are kept.
    nvs::test::WriteAll(old, "[SETTINGS]\r\nLanguage=tr\r\n[SCREENSHOT]\r\nInterval=120\r\n");

    // While realtime runs the import is refused before any dialog.
    QTest::mouseClick(w.bRealtime, Qt::LeftButton);
    ASSERT_TRUE(w.RealtimeRunning());
    w.ImportOldNVS1->trigger();
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().join("|").contains("Stop realtime before importing"));
    QTest::mouseClick(w.bRealtime, Qt::LeftButton);
    ASSERT_FALSE(w.RealtimeRunning());

    struct Refused {
        QString file;
        const char* message;
    };
    const Refused refused[] = {{notSettings, "is not a settings file: it is not a text file"},
                               {prose, "is not a settings file: line 1"}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.file.toStdString());
        // Emptied for each file, so that the second cannot pass on a message of the first.
        nvs::MessageSink::ClearRecorded();
        bool shown = false;
        AnswerFileDialog(r.file, &shown);
        w.ImportOldNVS1->trigger();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().join("|").contains(r.message))
            << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        EXPECT_EQ(nvs::test::ReadAll(SettingsPath()), current);
    }

    nvs::MessageSink::ClearRecorded();
    bool shown = false;
    // The import runs inside the program's event loop, and its dialog is answered from there.
    QTimer::singleShot(0, [&] { w.ImportOldNVS1->trigger(); });
    AnswerFileDialog(old, &shown);
    EXPECT_EQ(qApp->exec(), -1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().contains("INI file imported successfully. The application will now close."));
    // The import ends the program, and closing normally writes settings. Equal bytes show that
    // nothing was written over the imported file on the way out.
    EXPECT_EQ(nvs::test::ReadAll(SettingsPath()), nvs::test::ReadAll(old));
    // The settings held in memory must have changed as well, since a later write from the old
    // values would undo the import.
    EXPECT_EQ(nvs::SettingsFile::Main().Ini().ReadString("SETTINGS", "Language", ""), "tr");
    // Nothing of the program's own folder-temporary files is left beside the settings.
    EXPECT_EQ(QDir(root_ + "/config/Norvik/NVS").entryList({"*.tmp*", "*~"}, QDir::Files).size(), 0);
}

TEST_F(Commands, ClearSatelliteCacheEmptiesTheTileCacheThatTilesComeFrom) {
    Start();
    TFNav& w = *FNav;
    // Tiles as the loader stores them, in the cache folder it uses.
    const QString folder = nvs::TileDiskCache::DefaultFolder();
    // The names are joined directly to the folder, which therefore ends in a slash. Two subfolders
    // are used so that clearing only one of them would not be enough.
    for (const char* f : {"15/100_200.jpg", "15/101_200.jpg", "16/7_9.jpg"}) nvs::test::WriteAll(folder + f, "tile");
    w.ClearSatelliteImageCahses1->trigger();
    EXPECT_FALSE(QFileInfo::exists(folder + "15/100_200.jpg"));
    EXPECT_FALSE(QFileInfo::exists(folder + "16/7_9.jpg"));
    const QString text = nvs::MessageSink::RecordedTexts().join("|");
    // The files were put straight on disk and never loaded as tiles, hence 0 from memory. The 3 is
    // exact because SetUp gave this test a cache folder of its own.
    EXPECT_TRUE(text.contains("Satellite image cache cleared: 0 tiles from memory and 3 tile files from " + folder))
        << text.toStdString();
}

TEST_F(Commands, StatusBarProjectFolderClick) {
    Start();
    TFNav& w = *FNav;
    std::vector<std::string> opened;
    nvs::NavigationHooks::OpenFolder = [&](const std::string& f) { opened.push_back(f); };
    QLabel* panel3 = w.StatusPanel(3);
    ASSERT_NE(panel3, nullptr);
    // The project name is a global that may already be set, so the case without a project has to
    // be made on purpose.
    nvs::CurrentProjectFile.clear();
    QTest::mouseClick(panel3, Qt::LeftButton);
    EXPECT_TRUE(opened.empty());  // before any project
    // The click opens the folder above NVP, two steps up from the file:
    // jobs/harbour/NVP/survey.nvpx gives jobs/harbour.
    const QString project = root_ + "/jobs/harbour/NVP/survey.nvpx";
    nvs::test::WriteAll(project, "");
    nvs::CurrentProjectFile = project.toStdString();
    QTest::mouseClick(w.StatusPanel(1), Qt::LeftButton);
    EXPECT_TRUE(opened.empty());  // another panel
    QTest::mouseClick(panel3, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (root_ + "/jobs/harbour").toStdString());
    // A double click switches the imagery (its first click lands on panel 3 too).
    const bool shown = w.fcad->GetShowSatelliteImage();
    QTest::mouseDClick(panel3, Qt::LeftButton);
    EXPECT_NE(w.fcad->GetShowSatelliteImage(), shown);
}

TEST_F(Commands, GeodesyLogGetsOneBlockPerRealtimeStart) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start();
    TFNav& w = *FNav;
    // The second start has to add to the first one's file: the heading stays single and the block
    // appears twice.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(w.bRealtime, Qt::LeftButton);
        ASSERT_TRUE(w.RealtimeRunning());
        QTest::mouseClick(w.bRealtime, Qt::LeftButton);
        ASSERT_FALSE(w.RealtimeRunning());
    }
    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
    const QString path = QString::fromStdString(nvs::LogFolder) + date + " Geodesy.txt";
    const QString text = QString::fromLatin1(nvs::test::ReadAll(path));
    ASSERT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(text.count('\n'), text.count("\r\n"));  // every line ends in CR LF
    const QStringList lines = text.chopped(2).split("\r\n");
    // Three heading lines and two blocks of 27 make 57. The last CR LF is cut off before splitting
    // because it would otherwise add an empty line at the end; the block's own empty last line
    // stays.
    ASSERT_EQ(lines.size(), 3 + 2 * 27) << text.toStdString();
    const auto line = [&](int i) { return lines[i]; };
    EXPECT_EQ(line(0), "GEODETIC PARAMETERS LOG - " + date);
    EXPECT_EQ(line(1), QString(40, '='));
    EXPECT_EQ(line(2), "");
    // The values are the texts of kSettings, with switches turned into Yes or No. The settings
    // hold nothing for the "Lambert 1" line, so it says No and leaves its factor empty.
    const char* const block[] = {
        nullptr,  // the session start line, checked below
        "",
        "--- ELLIPSOID ---",
        "Semi-Major Axis: 6378137.0",
        "Inverse Flattening: 0.0033528106647474805",
        "",
        "--- DATUM TRANSFORMATION ---",
        "Name of Datum: ITRF96",
        "Use DTP: Yes",
        "X/Y/Z Rotation: 0.5, -0.3, 0.8",
        "X/Y/Z Shift: -87.0, -98.0, -121.0",
        "Scale PPM: 1.2",
        "",
        "--- TRANSVERSE MERCATOR ---",
        "Use TM: Yes",
        "CM: 27, Ref Lat: 0, SF: 0.9996",
        "FE: 500000, FN: 0",
        "",
        "--- LAMBERT CONFORMAL CONIC ---",
        "Use LCC: No",
        "SP1: 36, SP2: 42",
        "CP: 39, CM: 35",
        "FE: 1000000, FN: 0",
        "Lambert 1: No, SF: ",
        "",
        "----------------------------------------",
        "",
    };
    for (int b = 0; b < 2; ++b) {
        const int first = 3 + 27 * b;
        EXPECT_TRUE(QRegularExpression("^=== SESSION START: \\d{9} ===$").match(line(first)).hasMatch()) << line(first).toStdString();
        for (int i = 1; i < 27; ++i) EXPECT_EQ(line(first + i), block[i]) << "block " << b << " line " << i;
    }
}

TEST_F(Commands, GeodesyLogFailureIsReportedOnceAndRealtimeStarts) {
    nvs::test::PtyPort pty(7);
    ASSERT_TRUE(pty.ok());
    Start();
    TFNav& w = *FNav;
    // A folder where the log file should be: it cannot be opened for writing.
    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(nvs::LogFolder) + date + " Geodesy.txt"));
    // The second start meets the same obstacle and has to run without a second message; a lost log
    // may not keep the survey from starting.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(w.bRealtime, Qt::LeftButton);
        EXPECT_TRUE(w.RealtimeRunning());
        QTest::mouseClick(w.bRealtime, Qt::LeftButton);
    }
    int reports = 0;
    // Each comparison adds 0 or 1. The messages are not cleared between the two starts, so a
    // repeated report would make this 2.
    for (const QString& t : nvs::MessageSink::RecordedTexts()) reports += t.startsWith("The geodesy log could not be written");
    EXPECT_EQ(reports, 1);
}

TEST_F(Commands, KeypadAndKeyboardTypeIntoTheOffsetsFieldsTheyWereOpenedFor) {
    Start();
    TFNav& w = *FNav;
    Offsets->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Offsets));
    // Finds a key by the caption it shows at this moment, so it is asked again after each press:
    // Shift changes the letters. Null means that no key shows the caption, which the Shift checks
    // below use to tell the case.
    const auto key = [](const QList<QToolButton*>& keys, const QString& caption) -> QToolButton* {
        for (QToolButton* k : keys)
            if (k->text() == caption) return k;
        return nullptr;
    };

    // The numeric keypad, for the draft field: bottom right of the main window.
    QTest::mouseClick(Offsets->OffsetA, Qt::LeftButton);
    TNorvikNumericKeypad* pad = w.NumericKeypad;
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->parentWidget(), &w);
    // The keypad is 170 by 200 and keeps 10 from both edges: in a window of 1000 by 700 its corner
    // is at 820, 490.
    EXPECT_EQ(pad->geometry(), QRect(w.width() - 170 - 10, w.height() - 200 - 10, 170, 200));
    // The field may already hold a value. It is read first because the keys add to its end and do
    // not replace it.
    const QString draft = Offsets->OffsetA->text();
    QTest::mouseClick(key(pad->Keys, "3"), Qt::LeftButton);
    QTest::mouseClick(key(pad->Keys, "7"), Qt::LeftButton);
    EXPECT_EQ(Offsets->OffsetA->text(), draft + "37");
    QTest::mouseClick(key(pad->Keys, "Back"), Qt::LeftButton);
    EXPECT_EQ(Offsets->OffsetA->text(), draft + "3");
    // Opened again for the tide field, the same keypad types there.
    QTest::mouseClick(Offsets->TideHt, Qt::LeftButton);
    // The keypad is made once and pointed at another field, so the draft must stay as it was while
    // the tide takes the 5.
    EXPECT_EQ(w.NumericKeypad, pad);
    const QString tide = Offsets->TideHt->text();
    QTest::mouseClick(key(pad->Keys, "5"), Qt::LeftButton);
    EXPECT_EQ(Offsets->TideHt->text(), tide + "5");
    EXPECT_EQ(Offsets->OffsetA->text(), draft + "3");
    // Enter closes the keypad without adding to the field or taking anything away; what was typed
    // is already there.
    QTest::mouseClick(key(pad->Keys, "Enter"), Qt::LeftButton);
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(Offsets->TideHt->text(), tide + "5");

    // The letter keyboard, for the surveyor's name: centred at the bottom.
    QTest::mouseClick(Offsets->Surveyor, Qt::LeftButton);
    TNorvikSimpleKeyboard* keys = w.SimpleKeyboard;
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->isVisible());
    // Centred across the window and 10 above its lower edge: a width of 1000 puts the left side at
    // 290.
    EXPECT_EQ(keys->geometry(), QRect((w.width() - 420) / 2, w.height() - 200 - 10, 420, 200));
    Offsets->Surveyor->clear();
    // The field grows from "Q" to "QW", "QWa", "QWa " and "QWa 7", and Back then takes only the 7.
    // The blank at the end has to stay, after Back as well as after Enter.
    QTest::mouseClick(key(keys->Keys, "Q"), Qt::LeftButton);
    QTest::mouseClick(keys->ShiftKey, Qt::LeftButton);
    EXPECT_NE(key(keys->Keys, "W"), nullptr);  // still upper case after the first Shift
    QTest::mouseClick(key(keys->Keys, "W"), Qt::LeftButton);
    ASSERT_NE(key(keys->Keys, "a"), nullptr);  // the one-shot Shift went off: lower case
    QTest::mouseClick(key(keys->Keys, "a"), Qt::LeftButton);
    QTest::mouseClick(keys->SpaceKey, Qt::LeftButton);
    QTest::mouseClick(key(keys->Keys, "7"), Qt::LeftButton);
    QTest::mouseClick(keys->BackKey, Qt::LeftButton);
    EXPECT_EQ(Offsets->Surveyor->text(), "QWa ");
    QTest::mouseClick(keys->EnterKey, Qt::LeftButton);
    EXPECT_FALSE(keys->isVisible());
    EXPECT_EQ(Offsets->Surveyor->text(), "QWa ");
}

}  // namespace
