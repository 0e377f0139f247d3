// The main window's main menu and its three tool bars: every item and button made with its
// name and caption, and bound to its handler.
//
// A key sequence is given to exactly one action: where the menu shows the same shortcut on
// several items, the first item in menu order (File before Zoom before Window) owns it and
// the others only show it beside their caption. Two actions with one sequence would be
// ambiguous, and an ambiguous shortcut runs nothing at all.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "gnss/NorvikSerialGPS.h"
#include "navigation/TFNav.h"
#include "tools/NavigationHooks.h"
#include "tools/RealtimeHooks.h"

namespace {

// Makes a menu item, with its shortcut either bound or just shown. Item(Zoom1, "Out1", "Out", {},
// "Ctrl+O") gives the text "Out", a tab and "Ctrl+O", and binds no key. The translation pass
// splits the text at that tab, so the caption itself must not contain one.
QAction* Item(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {},
              const char* shownShortcut = nullptr) {
    QString text = QString::fromLatin1(caption);
    // A shortcut owned by an earlier item: shown, not bound.
    if (shownShortcut != nullptr) text += QLatin1Char('\t') + QString::fromLatin1(shownShortcut);
    QAction* a = menu->addAction(text);
    // The object name is part of the program's wiring: other methods find items by it, as
    // CenterOnMainVesselClick does with "Followvessel1". Renaming one breaks such a search without
    // a compiler error.
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    return a;
}

QMenu* Menu(QMenuBar* bar, const char* name, const char* caption) {
    QMenu* m = bar->addMenu(QString::fromLatin1(caption));
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// Makes a tool button owned by the bar, with the caption also used as its tooltip.
// TranslateAllForms finds buttons by the object name given here, so a name changed in one place
// must be changed in the other.
QToolButton* Button(QToolBar* bar, const char* name, const char* caption, bool textShown = true) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setToolTip(QString::fromLatin1(caption));
    b->setToolButtonStyle(textShown ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    bar->addWidget(b);
    return b;
}

}  // namespace

// Creates the menus from left to right and keeps every item in a field. It must run before
// BindCommands, which reads those fields. Nothing is connected here, so an item added to this
// method needs its own line there to do anything.
void TFNav::BuildMainMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    File1 = Menu(bar, "File1", "File");
    // The items of this menu own their key sequences. Before giving a new item a shortcut, check
    // it against these and the bound ones further down, as a sequence used twice stops working for
    // both.
    New1 = Item(File1, "New1", "New", QKeySequence(Qt::CTRL | Qt::Key_N));
    Open1 = Item(File1, "Open1", "Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
    Save1 = Item(File1, "Save1", "Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAs1 = Item(File1, "SaveAs1", "Save As...", QKeySequence(Qt::CTRL | Qt::Key_W));
    Import1 = Item(File1, "Import1", "Import...", QKeySequence(Qt::CTRL | Qt::Key_I));
    Export1 = Item(File1, "Export1", "Export...", QKeySequence(Qt::CTRL | Qt::Key_X));
    Exit1 = Item(File1, "Exit1", "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    Zoom1 = Menu(bar, "Zoom1", "Zoom");
    // Ctrl+I, and below it Ctrl+O and Ctrl+W, are bound to Import1, Open1 and SaveAs1 in the File
    // menu. Here they are text beside the caption, and pressing them runs the File command.
    In1 = Item(Zoom1, "In1", "In", {}, "Ctrl+I");
    Out1 = Item(Zoom1, "Out1", "Out", {}, "Ctrl+O");
    Extents1 = Item(Zoom1, "Extents1", "Extents", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    Window1 = Item(Zoom1, "Window1", "Window", {}, "Ctrl+W");
    Dynamic1 = Item(Zoom1, "Dynamic1", "Dynamic", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));

    Settings1 = Menu(bar, "Settings1", "Tools");
    VesselShape1 = Item(Settings1, "VesselShape1", "Vessel Shape...");
    OpenLogFolder1 = Item(Settings1, "OpenLogFolder1", "Open Log Folder", QKeySequence(Qt::CTRL | Qt::Key_L));
    LatencyWatchSet1 = Item(Settings1, "LatencyWatchSet1", "Latency Watch/Set");
    ImportOldNVS1 = Item(Settings1, "ImportOldNVS1", "Import Old NVS...");
    ShowSatelliteImage1 = Item(Settings1, "ShowSatelliteImage1", "Show Satellite Image");
    ClearSatelliteImageCahses1 = Item(Settings1, "ClearSatelliteImageCahses1", "Clear Satellite Image Cahses...");

    ools1 = Menu(bar, "ools1", "Edit");
    ClearUnfixedTracks1 = Item(ools1, "ClearUnfixedTracks1", "Clear tracks unfixed");
    ClearFixedTracks1 = Item(ools1, "ClearFixedTracks1", "Clear tracks fixed");
    ClearUserAddedShapes1 = Item(ools1, "ClearUserAddedShapes1", "Clear shapes user added");
    Deletetracksselected1 = Item(ools1, "Deletetracksselected1", "Delete tracks selected");
    Followvessel1 = Item(ools1, "Followvessel1", "Follow vessel");
    Donotfollowvessel1 = Item(ools1, "Donotfollowvessel1", "Do not follow vessel");
    // The pair shows by its check mark whether the map follows the vessel (it does at start).
    Followvessel1->setCheckable(true);
    // setChecked does not emit triggered, the signal BindCommands connects. Code can therefore set
    // these marks without running the follow commands.
    Followvessel1->setChecked(true);
    // The two items are not joined in an action group, so checking one does not clear the other;
    // whoever changes the follow state has to set both marks.
    Donotfollowvessel1->setCheckable(true);
    MarkEvent1 = Item(ools1, "MarkEvent1", "Mark Event", QKeySequence(Qt::Key_F12));

    mWindow = Menu(bar, "mWindow", "Window");
    NavigationSettings1 = Item(mWindow, "NavigationSettings1", "Navigation Settings...");
    // Ctrl+O is shown here and on Echogram1 too, but it stays bound to Open1.
    OffsetsandValues1 = Item(mWindow, "OffsetsandValues1", "Offsets...", {}, "Ctrl+O");
    themeSelection1 = Item(mWindow, "themeSelection1", "Theme Selection...");
    SoundVelocityProfile1 = Item(mWindow, "SoundVelocityProfile1", "Sound Velocity Profile...");
    NorvikNTRIPClient1 = Item(mWindow, "NorvikNTRIPClient1", "Norvik NTRIP Client...");
    GenerateRunline1 = Item(mWindow, "GenerateRunline1", "Generate Runline...");
    Parameters1 = Item(mWindow, "Parameters1", "Device Settings...", QKeySequence(Qt::Key_F10));
    mRealtimeWindow1 = Item(mWindow, "mRealtimeWindow1", "Realtime Window...");
    Echogram1 = Item(mWindow, "Echogram1", "Echogram...", {}, "Ctrl+O");
    HelsmanWindow1 = Item(mWindow, "HelsmanWindow1", "Helsman Window...");

    Language1 = Menu(bar, "Language1", "Languages");
    English1 = Item(Language1, "English1", "English");
    Turkish1 = Item(Language1, "Turkish1", "Turkish");
    TranslationEditor1 = Item(Language1, "TranslationEditor1", "Translation Editor");

    Help1 = Menu(bar, "Help1", "Help");
    RemoteSupport1 = Item(Help1, "RemoteSupport1", "Remote Support...");
    About1 = Item(Help1, "About1", "About...");
}

// Builds two horizontal bars in two rows and a vertical one at the left edge. Like the menu, it
// must run before BindCommands, which reads the button fields. The captions given here are
// starting texts: TranslateAllForms later replaces many of them with its own English keys or their
// translations.
void TFNav::BuildToolBars() {
    tRealtime = addToolBar(QStringLiteral("Realtime"));
    tRealtime->setObjectName(QStringLiteral("tRealtime"));
    bRealtime = Button(tRealtime, "bRealtime", "Realtime");
    // Being checkable lets the button show whether realtime is running. BindCommands reacts to its
    // toggled signal, not to clicks, so a setChecked from code also starts or stops realtime
    // unless the signals are blocked.
    bRealtime->setCheckable(true);
    tbRunline = Button(tRealtime, "tbRunline", "Runline");
    // Starts as "Settings"; the language pass sets it to "Connect", or the translation of that
    // word.
    ConnectIcon = Button(tRealtime, "ConnectIcon", "Settings");
    tbFixed = Button(tRealtime, "tbFixed", "Fixed");
    tbFloat = Button(tRealtime, "tbFloat", "Float");
    tbAuto = Button(tRealtime, "tbAuto", "Auto");
    tRealtime->addSeparator();
    bSelectTracks = Button(tRealtime, "bSelectTracks", "Select Track");
    bDelSelected = Button(tRealtime, "bDelSelected", "Delete Slected");
    tRealtime->addSeparator();
    bFollowVessel = Button(tRealtime, "bFollowVessel", "Follow");
    ToolButton13 = Button(tRealtime, "ToolButton13", "No follow");

    // Starts a new row. The break has to be added before tDraw, otherwise both bars would share
    // the first row.
    addToolBarBreak();
    tDraw = addToolBar(QStringLiteral("Draw"));
    tDraw->setObjectName(QStringLiteral("tDraw"));
    bOpen = Button(tDraw, "bOpen", "Open");
    bSave = Button(tDraw, "bSave", "Save");
    tDraw->addSeparator();
    Zoomin = Button(tDraw, "Zoomin", "Zoom In");
    Zoomout = Button(tDraw, "Zoomout", "Zoom Out");
    // Image buttons; without images their captions are shown so they can be told apart.
    Zoomextents = Button(tDraw, "Zoomextents", "Zoom Extents");
    Zoomwindow = Button(tDraw, "Zoomwindow", "Zoom Window");
    Zoomdynamic = Button(tDraw, "Zoomdynamic", "Zoom Dynamic");
    Zoompan = Button(tDraw, "Zoompan", "Pan");
    tDraw->addSeparator();
    bMouseSelect = Button(tDraw, "bMouseSelect", "Select");
    ToolButton11 = Button(tDraw, "ToolButton11", "Clear User Shapes");
    tDraw->addSeparator();
    btEventAdd = Button(tDraw, "btEventAdd", "Add Event");
    btEventReset = Button(tDraw, "btEventReset", "Reset Event");
    tDraw->addSeparator();
    bExit = Button(tDraw, "bExit", "Exit");
    bRestart = Button(tDraw, "bRestart", "Restart");

    // Made by hand because addToolBar with just a title puts the bar at the top; the overload that
    // takes an area places this one at the left.
    tShape = new QToolBar(QStringLiteral("Shape"), this);
    tShape->setObjectName(QStringLiteral("tShape"));
    tShape->setOrientation(Qt::Vertical);
    addToolBar(Qt::LeftToolBarArea, tShape);
    ToolButton7 = Button(tShape, "ToolButton7", "Point");
    ToolButton12 = Button(tShape, "ToolButton12", "Line");
    ToolButton21 = Button(tShape, "ToolButton21", "Rectangle");
    ToolButton23 = Button(tShape, "ToolButton23", "Polyline");
    ToolButton27 = Button(tShape, "ToolButton27", "Ellipse");
    ToolButton28 = Button(tShape, "ToolButton28", "Polygon");
    ToolButton29 = Button(tShape, "ToolButton29", "Spline");
    ToolButton30 = Button(tShape, "ToolButton30", "Arc");
    ToolButton31 = Button(tShape, "ToolButton31", "Circle");
}

// Fills the table of commands, connects every entry, and then sets up what does not fit the table:
// the realtime toggle, the key preview, the hooks for other windows and the screenshot timer. It
// must run once, after the menu and tool bars exist. A second call would add the entries again and
// connect the whole list anew, so one click would run its command several times.
void TFNav::BindCommands() {
// Stores the source, the handler's name as text and the handler itself: NVS_BIND(Open1,
// Open1Click) gives {Open1, "Open1Click", &TFNav::Open1Click}. The name comes from the same word
// as the pointer, so the two cannot drift apart. Handlers take no arguments and return nothing.
#define NVS_BIND(source, handler) CommandBindings.push_back({source, #handler, &TFNav::handler})
    // File
    NVS_BIND(New1, New1Click);
    NVS_BIND(Open1, Open1Click);
    NVS_BIND(Save1, Save1Click);
    NVS_BIND(SaveAs1, SaveAs1Click);
    NVS_BIND(Import1, Import1Click);
    NVS_BIND(Export1, Export1Click);
    NVS_BIND(Exit1, Exit1Click);
    // Zoom
    NVS_BIND(In1, ZoominClick);
    NVS_BIND(Out1, ZoomoutClick);
    NVS_BIND(Extents1, ZoomextentsClick);
    NVS_BIND(Window1, ZoomwindowClick);
    NVS_BIND(Dynamic1, ZoomdynamicClick);
    // Tools
    NVS_BIND(VesselShape1, VesselShape1Click);
    NVS_BIND(OpenLogFolder1, OpenLogFolder1Click);
    NVS_BIND(LatencyWatchSet1, LatencyWatchSet1Click);
    NVS_BIND(ImportOldNVS1, ImportOldNVS1Click);
    NVS_BIND(ShowSatelliteImage1, ShowSatelliteImage1Click);
    NVS_BIND(ClearSatelliteImageCahses1, ClearSatelliteImageCahses1Click);
    // Edit
    NVS_BIND(ClearUnfixedTracks1, tbFloatClick);
    NVS_BIND(ClearFixedTracks1, tbFixedClick);
    NVS_BIND(ClearUserAddedShapes1, ToolButton11Click);
    NVS_BIND(Deletetracksselected1, Deletetracksselected1Click);
    NVS_BIND(Followvessel1, bFollowVesselClick);
    NVS_BIND(Donotfollowvessel1, ToolButton13Click);
    NVS_BIND(MarkEvent1, btEventAddClick);
    // Window
    NVS_BIND(NavigationSettings1, NavigationSettings1Click);
    NVS_BIND(OffsetsandValues1, OffsetsandValues1Click);
    NVS_BIND(themeSelection1, themeSelection1Click);
    NVS_BIND(SoundVelocityProfile1, SoundVelocityProfile1Click);
    NVS_BIND(NorvikNTRIPClient1, NorvikNTRIPClient1Click);
    NVS_BIND(GenerateRunline1, Generate1Click);
    NVS_BIND(Parameters1, Parameters1Click);
    NVS_BIND(mRealtimeWindow1, mRealtimeWindow1Click);
    NVS_BIND(Echogram1, Echogram1Click);
    NVS_BIND(HelsmanWindow1, HelsmanWindow1Click);
    // Languages, Help
    NVS_BIND(English1, English1Click);
    NVS_BIND(Turkish1, Turkish1Click);
    NVS_BIND(TranslationEditor1, TranslationEditor1Click);
    NVS_BIND(RemoteSupport1, RemoteSupport1Click);
    NVS_BIND(About1, About1Click);
    // Tool bar tRealtime (bRealtime is bound below: it is a toggle)
    NVS_BIND(tbRunline, tbRunlineClick);
    NVS_BIND(ConnectIcon, ConnectIconClick);
    NVS_BIND(tbFixed, tbFixedClick);
    NVS_BIND(tbFloat, tbFloatClick);
    NVS_BIND(tbAuto, tbAutoClick);
    NVS_BIND(bSelectTracks, bSelectTracksClick);
    NVS_BIND(bDelSelected, bDelSelectedClick);
    NVS_BIND(bFollowVessel, bFollowVesselClick);
    NVS_BIND(ToolButton13, ToolButton13Click);
    // Tool bar tDraw (Zoompan has no command: the map pans with the middle button)
    NVS_BIND(bOpen, Open1Click);
    NVS_BIND(bSave, Save1Click);
    NVS_BIND(Zoomin, ZoominClick);
    NVS_BIND(Zoomout, ZoomoutClick);
    NVS_BIND(Zoomextents, ZoomextentsClick);
    NVS_BIND(Zoomwindow, ZoomwindowClick);
    NVS_BIND(Zoomdynamic, ZoomdynamicClick);
    NVS_BIND(bMouseSelect, bMouseSelectClick);
    NVS_BIND(ToolButton11, ToolButton11Click);
    NVS_BIND(btEventAdd, btEventAddClick);
    NVS_BIND(btEventReset, btEventResetClick);
    NVS_BIND(bExit, bExitClick);
    NVS_BIND(bRestart, bRestartClick);
    // Tool bar tShape: the nine drawing tools
    NVS_BIND(ToolButton7, ToolButton10Click);
    NVS_BIND(ToolButton12, ToolButton9Click);
    NVS_BIND(ToolButton21, ToolButton16Click);
    NVS_BIND(ToolButton23, ToolButton14Click);
    NVS_BIND(ToolButton27, ToolButton19Click);
    NVS_BIND(ToolButton28, ToolButton15Click);
    NVS_BIND(ToolButton29, ToolButton17Click);
    NVS_BIND(ToolButton30, ToolButton20Click);
    NVS_BIND(ToolButton31, ToolButton18Click);
#undef NVS_BIND
    // One loop serves menu items and buttons. The type of the source picks the signal, and a
    // source that is neither, or is null, is passed over without a message.
    for (const CommandBinding& b : CommandBindings) {
        // Copied into a local so that the lambdas hold the pointer itself and not a reference into
        // the list, which may move its entries when it grows.
        void (TFNav::*handler)() = b.handler;
        if (auto* action = qobject_cast<QAction*>(b.source))
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        else if (auto* button = qobject_cast<QToolButton*>(b.source))
            connect(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    }

    // The Start button follows the position port's state, which the program sets with the
    // button's signals held back; any other change of its state is the user's (a click, the
    // space bar, or assistive technology toggling it) and starts or stops realtime.
    connect(bRealtime, &QToolButton::toggled, this, [this](bool) { bRealtimeClick(); });

    // Key preview (this window sees every key pressed in it before the focused control) and
    // the status bar's clicks, which reach it from its panels.
    qApp->installEventFilter(this);

    // The hooks let other windows ask for the on-screen keyboards and the zoom without knowing
    // this class. They hold a bare pointer to this window, so they must not be called once it is
    // gone.
    nvs::RealtimeHooks::ShowNumericKeypad = [this](QWidget* target) { ShowNumericKeypad(target); };
    nvs::RealtimeHooks::ShowSimpleKeyboard = [this](QWidget* target) { ShowSimpleKeyboard(target); };
    // Runs the same handler as the zoom button and the menu item, so zooming from another window
    // behaves the same.
    nvs::NavigationHooks::ZoomIn = [this] { ZoominClick(); };
    nvs::NavigationHooks::ZoomOut = [this] { ZoomoutClick(); };
    connect(&tScreenshot, &QTimer::timeout, this, &TFNav::tScreenshotTimer);
}

// Installed on the application, this sees the events of every object in the program, so it
// compares the event type first and does little for the rest. A key press that FormKeyDown has
// used is stopped here; everything else goes on to the base class.
bool TFNav::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The double click opens the satellite image. Qt sends an ordinary press before it, so
    // sStatusBarClick has already run once by then. Neither event is held back from the status
    // bar.
    if (watched == sStatusBar && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // The horizontal position inside the status bar is passed on, with its fraction cut
            // off.
            sStatusBarClick(static_cast<int>(mouse->position().x()));
        } else if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
            ShowSatelliteImage1Click();
        }
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // Key events also pass through objects that are not widgets, such as the native window
        // object. The cast gives null for those, so they are not previewed.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys pressed in dialogs and tool windows belong to another top-level window and are left
        // alone.
        if (widget != nullptr && widget->window() == this) {
            if (type == QEvent::KeyRelease) {
                // previewedKey_ serves as a mark to compare with and is not read through. It is
                // cleared on release because a later event may be created at the same address and
                // would then be taken for one already previewed.
                previewedKey_ = nullptr;
            } else if (event != previewedKey_) {
                // A key the focused control ignores travels up to its parents as the same
                // event: it is previewed once, at its first receiver.
                previewedKey_ = event;
                auto* key = static_cast<QKeyEvent*>(event);
                // Returning true ends the event here, so the focused control does not receive the
                // key. On false the key goes on as usual, for example as typed text in an edit
                // field.
                if (FormKeyDown(key->key(), key->modifiers())) return true;
            }
        }
    }
    return nvs::FormBase<QMainWindow>::eventFilter(watched, event);
}
