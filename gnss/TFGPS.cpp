// The settings window's life cycle, its display page, the I/O monitor and the save-and-lock.
// The port pages, the geodetic page, forwarding/UDP input and the extra-vessel panels have
// their handlers in TFGPSPorts.cpp, TFGPSGeodesy.cpp, TFGPSForward.cpp and TFGPSVessels.cpp.
#include "gnss/TFGPS.h"

#include <QEvent>
#include <QPointer>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/TextField.h"
#include "foundation/ExtraVessel.h"
#include "foundation/FormPlacement.h"
#include "foundation/NumberField.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/TranslationDictionary.h"
#include "gnss/ColourChoice.h"
#include "gnss/EventLog.h"
#include "gnss/GpsUdpInput.h"
#include "gnss/SensorForward.h"
#include "gnss/SettingsWindowLinks.h"
#include "platform/MessageSink.h"

TFGPS* FGPS = nullptr;

namespace nvs {
// The grid settings in force. ApplyCanvasGrid makes the canvas's grid from them; the spacings keep
// their numbers while GridSettingsAuto is on, although the canvas is then given 0.
bool GridSettingsVisible = true;
bool GridSettingsAuto = false;
double GridSettingsSpacingX = 100.0;
double GridSettingsSpacingY = 100.0;
unsigned GridSettingsColor = 0xC0C0C0;
}  // namespace nvs

namespace {

// Takes back in `ini` what changed from `before` to `after`, where nothing has changed it since:
// a value put back, a key or section that was added removed. Later changes of other keys stay.
void TakeBack(nvs::IniFile& ini, const nvs::IniFile& before, const nvs::IniFile& after) {
    // `after` is a copy taken once the save had written its keys, so comparing it with `before`
    // shows what that save did. With Baud 4800 before and 9600 after, a 9600 still in `ini` goes
    // back to 4800, while a 115200 written since then stays.
    for (const std::string& section : after.ReadSections()) {
        for (const std::string& key : after.ReadSection(section)) {
            const std::string made = after.ReadString(section, key, "");
            // A key that is gone, or holds something other than what the save wrote, was changed
            // later and is left to that later change.
            if (!ini.ValueExists(section, key) || ini.ReadString(section, key, "") != made) continue;
            // A key the save created is deleted rather than emptied, so later reads get their own
            // defaults again. A key with the same text before and after passes both branches
            // untouched.
            if (!before.ValueExists(section, key))
                ini.DeleteKey(section, key);
            else if (before.ReadString(section, key, "") != made)
                ini.WriteString(section, key, before.ReadString(section, key, ""));
        }
        // Only a section that the save itself created goes, and only once it is empty; a key added
        // to it since keeps it alive.
        if (!before.SectionExists(section) && ini.SectionExists(section) && ini.ReadSection(section).empty())
            ini.EraseSection(section);
    }
}
// These are section names in the stored settings. Reading and writing share them, so renaming one
// makes values saved under the old name fall back to their defaults.
constexpr const char* kLock = "LOCK SETTINGS";
constexpr const char* kGrid = "GRID_SETTINGS";
constexpr const char* kDepthLabel = "DEPTH_LABEL_SETTINGS";
constexpr const char* kEventLabel = "EVENT_LABEL_SETTINGS";
constexpr const char* kOverlay = "OVERLAY_SETTINGS";
constexpr int kMonitorMaxLines = 100;

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

int IntegerOr(const QString& text, int fallback) { return nvs::IntegerOr(text.toStdString(), fallback); }

// The value in force of a number field of this window.
double Number(const QLineEdit* edit) { return nvs::NumberField::Of(edit)->Value(); }
// Number and Whole use the attached field without testing for null, so they are only for edits
// that have been given a NumberField. A plain text edit such as edDepthLabelFontName is read with
// Text.
int Whole(const QLineEdit* edit) { return nvs::NumberField::Of(edit)->IntValue(); }

// The display page's ranges: grid lines and depth labels a few tens of kilometres apart at
// most (0 lets the canvas choose the grid), fonts from 1 to 200 points.
constexpr double kWidestGridSpacing = 100000;
constexpr double kWidestLabelSpacing = 10000;
constexpr double kLargestFont = 200;
}  // namespace

namespace {
// The grid the canvas was last given, so a handler that changes one field sends the rest as they are.
nvs::CanvasGrid g_canvasGrid;
// The grid is remembered even while the link is empty, so changes made before the canvas can be
// reached are part of the next grid sent.
void SendGrid(const nvs::CanvasGrid& g) {
    g_canvasGrid = g;
    if (nvs::MainWindowLinks().SetCanvasGrid) nvs::MainWindowLinks().SetCanvasGrid(g);
}
void InvalidateCanvas() {
    if (nvs::MainWindowLinks().InvalidateCanvas) nvs::MainWindowLinks().InvalidateCanvas();
}
}  // namespace

// English is the answer for every language but "tr", and also while there is no translator. Both
// texts are taken as UTF-8, which the Turkish letters need.
QString TFGPS::Say(const char* english, const char* turkish) {
    if (nvs::Translator && nvs::Translator->CurrentLanguage() == "tr") return QString::fromUtf8(turkish);
    return QString::fromUtf8(english);
}

// Reads a flag stored as a whole number: 0 is false and any other number true. A missing key or a
// text that does not parse gives defaultValue, so a damaged entry acts like an absent one.
bool TFGPS::ReadFlag(const std::string& section, const std::string& key, bool defaultValue) {
    const std::string text = nvs::SettingsFile::Main().Ini().ReadString(section, key, "");
    int value = 0;
    if (!nvs::IniFile::ParseInteger(text, value)) return defaultValue;
    return value != 0;
}

// Only builds the controls and connects them. The stored settings are read later, by FormCreate
// and FormShow, which need the pages and LockStateCheck1 to exist.
TFGPS::TFGPS(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FGPS"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* outer = new QVBoxLayout(this);
    SettingTabs = new QTabWidget(this);
    SettingTabs->setObjectName(QStringLiteral("SettingTabs"));
    outer->addWidget(SettingTabs);
    // Takes the page member by reference and fills it, so the order of the calls below is the
    // order of the tabs.
    auto page = [this](QWidget*& p, const char* name, const char* caption) {
        p = new QWidget;
        p->setObjectName(QString::fromLatin1(name));
        SettingTabs->addTab(p, QString::fromLatin1(caption));
    };
    page(GPSTabSheet, "GPSTabSheet", "GPS Settings");
    page(SensorTabSheet, "SensorTabSheet", "Sensor (SBES) Settings");
    page(ParametersTabSheet, "ParametersTabSheet", "Godetic Parameters");
    page(tGlobalSetting, "tGlobalSetting", "Global Setting");
    page(TabSheet1, "TabSheet1", "I/O Port Monitor");
    page(FMultiGPSTab, "FMultiGPSTab", "Multi-GNSS");

    // The builders parent their controls to the pages made above, so they cannot run before them.
    BuildPortPages();
    BuildGeodesyPage();
    BuildDisplayPages();
    BuildVesselPage();
    // QTabWidget makes the first page added the current one, so the page to open with has to be
    // chosen explicitly.
    SettingTabs->setCurrentWidget(FMultiGPSTab);

    auto* bottom = new QHBoxLayout;
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    LockStateCheck1 = new QCheckBox(QStringLiteral("SAVE && LOCK SETTINGS"), this);
    LockStateCheck1->setObjectName(QStringLiteral("LockStateCheck1"));
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    bottom->addWidget(LockStateCheck1);
    bottom->addStretch();
    bottom->addWidget(BitBtn2);
    outer->addLayout(bottom);
    // The box saves and locks however it is ticked (a click, the keyboard, an assistive
    // tool's toggle); restoring the stored state sets it silently.
    connect(LockStateCheck1, &QCheckBox::toggled, this, [this] { LockStateCheck1Click(); });
    // Close and the lock box belong to the window and not to a page, so locking the pages leaves
    // both usable.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

// Works in a fixed order: controls, starting values, connections, number fields, then the monitor
// page. The starting values come before the connections, so setting them does not run the handlers
// and send grids to the canvas while the page is half built.
void TFGPS::BuildDisplayPages() {
    auto* grid = new QGridLayout(tGlobalSetting);
    auto group = [this](const char* caption) {
        // The group boxes are direct children of the page. SetLockedPagesEnabled switches direct
        // children, so every control placed in a group is locked along with it.
        auto* g = new QGroupBox(QString::fromLatin1(caption), tGlobalSetting);
        return g;
    };
    auto edit = [](QLineEdit*& e, const char* name, QWidget* parent) {
        e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
    };
    auto check = [](QCheckBox*& c, const char* name, const char* caption, QWidget* parent) {
        c = new QCheckBox(QString::fromLatin1(caption), parent);
        c->setObjectName(QString::fromLatin1(name));
    };
    auto colour = [](QComboBox*& c, const char* name, QWidget* parent) {
        c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        nvs::FillColourChoices(c);
    };

    QGroupBox* gGrid = group("Grid Settings");
    auto* fGrid = new QFormLayout(gGrid);
    check(cbGridVisible, "cbGridVisible", "Show Grid", gGrid);
    check(cbAutoGrid, "cbAutoGrid", "Auto Scale", gGrid);
    edit(edGridSpacingX, "edGridSpacingX", gGrid);
    edit(edGridSpacingY, "edGridSpacingY", gGrid);
    colour(cbGridColor, "cbGridColor", gGrid);
    fGrid->addRow(cbGridVisible);
    fGrid->addRow(cbAutoGrid);
    fGrid->addRow(QStringLiteral("Grid Spacing X"), edGridSpacingX);
    fGrid->addRow(QStringLiteral("Grid Spacing Y"), edGridSpacingY);
    fGrid->addRow(QStringLiteral("Grid Color"), cbGridColor);

    QGroupBox* gDepth = group("Depth Labels");
    auto* fDepth = new QFormLayout(gDepth);
    check(cbShowDepthLabels, "cbShowDepthLabels", "Show Depth Labels", gDepth);
    edit(edDepthLabelSpacing, "edDepthLabelSpacing", gDepth);
    edit(edDepthLabelFontName, "edDepthLabelFontName", gDepth);
    nvs::MarkAsText(edDepthLabelFontName);
    edit(edDepthLabelFontSize, "edDepthLabelFontSize", gDepth);
    colour(cbTextColor, "cbTextColor", gDepth);
    fDepth->addRow(cbShowDepthLabels);
    fDepth->addRow(QStringLiteral("Label Spacing (m)"), edDepthLabelSpacing);
    fDepth->addRow(QStringLiteral("Font Name"), edDepthLabelFontName);
    fDepth->addRow(QStringLiteral("Font Size"), edDepthLabelFontSize);
    fDepth->addRow(QStringLiteral("Text Color"), cbTextColor);

    QGroupBox* gEvent = group("Event Labels");
    auto* fEvent = new QFormLayout(gEvent);
    edit(edEventLabelFontSize, "edEventLabelFontSize", gEvent);
    colour(cbEventLabelColor, "cbEventLabelColor", gEvent);
    fEvent->addRow(QStringLiteral("Font Size"), edEventLabelFontSize);
    fEvent->addRow(QStringLiteral("Text Color"), cbEventLabelColor);

    QGroupBox* gShot = group("Screenshot");
    auto* fShot = new QFormLayout(gShot);
    edit(eScreenshotInterval, "eScreenshotInterval", gShot);
    eScreenshotInterval->setText(QStringLiteral("60"));
    fShot->addRow(QStringLiteral("Inteval (second)"), eScreenshotInterval);

    QGroupBox* gOverlay = group("Depth/Speed Overlay");
    auto* fOverlay = new QFormLayout(gOverlay);
    edit(edOverlayFontSize, "edOverlayFontSize", gOverlay);
    colour(cbOverlayDepthColor, "cbOverlayDepthColor", gOverlay);
    colour(cbOverlaySpeedColor, "cbOverlaySpeedColor", gOverlay);
    fOverlay->addRow(QStringLiteral("Font Size"), edOverlayFontSize);
    fOverlay->addRow(QStringLiteral("Depth Color"), cbOverlayDepthColor);
    fOverlay->addRow(QStringLiteral("Speed Color"), cbOverlaySpeedColor);

    grid->addWidget(gGrid, 0, 0);
    grid->addWidget(gDepth, 0, 1);
    grid->addWidget(gEvent, 1, 0);
    grid->addWidget(gShot, 1, 1);
    grid->addWidget(gOverlay, 2, 0);

    // The form's own values, kept until the settings are read.
    cbGridVisible->setChecked(true);
    edGridSpacingX->setText(QStringLiteral("100"));
    edGridSpacingY->setText(QStringLiteral("100"));
    nvs::SetColourChoice(cbGridColor, 0xC0C0C0);
    cbShowDepthLabels->setChecked(true);

    connect(cbGridVisible, &QCheckBox::toggled, this, [this] { cbGridVisibleClick(); });
    connect(cbAutoGrid, &QCheckBox::toggled, this, [this] { cbAutoGridClick(); });
    connect(cbGridColor, &QComboBox::currentIndexChanged, this, [this] { cbGridColorChange(); });
    connect(cbShowDepthLabels, &QCheckBox::toggled, this, [this] { cbShowDepthLabelsClick(); });
    using nvs::NumberField;
    const QString m = QStringLiteral("m");
    // Attaches a NumberField with its unit, starting value and allowed range to an edit, and hands
    // the field back so a call can go on to WholeNumbers or be kept for connecting Accepted.
    // Number and Whole later find it through the edit.
    auto number = [this](QLineEdit* e, const char* name, const QString& unit, double initial, double lowest,
                         double highest) {
        return (new NumberField(e, QLatin1String(name), unit, initial, lowest, highest, this))->FinishedByItsEdit();
    };
    // The four fields from here have no handler of their own. What is typed in them is picked up
    // by SetDisplayGlobals when the settings are saved; the grid spacings are also read when Auto
    // Scale is switched.
    number(edGridSpacingX, "Grid Spacing X", m, 100, 0, kWidestGridSpacing);
    number(edGridSpacingY, "Grid Spacing Y", m, 100, 0, kWidestGridSpacing);
    number(edDepthLabelSpacing, "Depth label spacing", m, 10, 0, kWidestLabelSpacing);
    number(edDepthLabelFontSize, "Depth label font size", QString(), 12, 1, kLargestFont)->WholeNumbers();
    NumberField* eventFont =
        number(edEventLabelFontSize, "Event label font size", QString(), 24, 1, kLargestFont)->WholeNumbers();
    NumberField* overlayFont =
        number(edOverlayFontSize, "Overlay font size", QString(), 40, 1, kLargestFont)->WholeNumbers();
    // Zero is allowed and means no screenshots. The upper bound is the one ScreenshotIntervalMs
    // uses: 2000000 s become 2000000000 ms, still below the int limit of 2147483647.
    NumberField* shots = number(eScreenshotInterval, "Screenshot interval", QStringLiteral("s"), 60, 0,
                                static_cast<double>(nvs::kLongestScreenshotSeconds))
                             ->WholeNumbers();
    connect(eventFont, &NumberField::Accepted, this, [this] { edEventLabelFontSizeChange(); });
    connect(cbEventLabelColor, &QComboBox::currentIndexChanged, this, [this] { cbEventLabelColorChange(); });
    connect(overlayFont, &NumberField::Accepted, this, [this] { edOverlayFontSizeChange(); });
    connect(cbOverlayDepthColor, &QComboBox::currentIndexChanged, this, [this] { cbOverlayDepthColorChange(); });
    connect(cbOverlaySpeedColor, &QComboBox::currentIndexChanged, this, [this] { cbOverlaySpeedColorChange(); });
    connect(shots, &NumberField::Accepted, this, [this] { eScreenshotIntervalChange(); });

    // The I/O monitor.
    auto* monitor = new QHBoxLayout(TabSheet1);
    auto memo = [this, monitor](QPlainTextEdit*& m, const char* name, const char* first) {
        m = new QPlainTextEdit(TabSheet1);
        m->setObjectName(QString::fromLatin1(name));
        m->setReadOnly(true);
        m->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: lime; font-weight: bold; }"));
        m->setPlainText(QString::fromLatin1(first));
        // Mouse events of a QPlainTextEdit arrive at its viewport, not at the memo itself, so the
        // filter is installed there and eventFilter compares with the viewports.
        m->viewport()->installEventFilter(this);
        monitor->addWidget(m);
    };
    memo(MemoGPS, "MemoGPS", "NMEA POSITION DATA");
    memo(MemoSensor, "MemoSensor", "NMEA SENSOR DATA");
    connect(MemoGPS, &QPlainTextEdit::textChanged, this, [this] { MemoGPSChange(); });
    connect(MemoSensor, &QPlainTextEdit::textChanged, this, [this] { MemoSensorChange(); });
}

// --- Life cycle -----------------------------------------------------------------------------

void TFGPS::FormCreate() {
    if (nvs::DepthLabelFontName.empty()) nvs::DepthLabelFontName = "Arial";
    HookVesselControls();
    ReadPortSections();
    ReadGeodeticSection();
    ShowGeodesyUnsaved();
    LockStateCheck1->setText(QStringLiteral("SAVE && LOCK SETTINGS"));
    // This key holds the words true or false, and any other text leaves the pages as they are. The
    // pages themselves are switched here, while SetLockedPagesEnabled switches their children; Qt
    // lets a control be used only when it and everything above it are enabled.
    const std::string oldLock =
        nvs::SettingsFile::Main().Ini().ReadString(kLock, "Settings Locked (true/false)", "");
    if (oldLock == "true" || oldLock == "false") {
        for (QWidget* p : {GPSTabSheet, SensorTabSheet, ParametersTabSheet, tGlobalSetting})
            p->setEnabled(oldLock == "false");
    }
    // These steps depend on each other: the controls are filled from the file, the globals are
    // copied from the controls, and ApplyCanvasGrid builds the grid from the globals. Moving one
    // up would put older values in force.
    ReadDisplaySections();
    SetDisplayGlobals();
    // Set here as well as in cbAutoGridClick, because the box emits toggled only when its state
    // changes; a stored value equal to the one shown would not run that handler.
    edGridSpacingX->setEnabled(!nvs::GridSettingsAuto);
    edGridSpacingY->setEnabled(!nvs::GridSettingsAuto);
    ApplyCanvasGrid();
    // Read as a number, unlike the words above, and a missing entry counts as unlocked.
    RestoreLockState(ReadFlag(kLock, "Lock Settings", false));
}

void TFGPS::FormShow() {
    nvs::RestorePlaceAndSize(this);
    // When this key is missing or does not parse as a whole number, ReadFlag returns its default,
    // so the box keeps the state it already has.
    const bool locked = ReadFlag(kLock, "Settings Locked (true/false)", LockStateCheck1->isChecked());
    RestoreLockState(locked);
    // Switches the page itself, which RestoreLockState does not touch, since that works on the
    // children of the pages.
    tGlobalSetting->setEnabled(!locked);
    ApplyCanvasGrid();
    RefillPortLists();
    // Comes after RefillPortLists, so the stored choice is applied to the new list and not to the
    // one it replaces.
    SPort->setCurrentText(Q(nvs::SettingsFile::Main().Ini().ReadString("SENSOR COMUNICATION SETTINGS", "Port No", "")));
    ReadForwardSection();
    ReadUdpInputSection();
    LoadVesselSettings();
    // Locks once more after the readers above: SetLockedPagesEnabled reaches only the children
    // that exist when it runs, and a reader may have added or enabled some since RestoreLockState.
    if (LockStateCheck1->isChecked()) SetLockedPagesEnabled(false);
}

// Never refuses the close: canClose becomes true whatever happens to the vessel settings. The
// monitors are emptied, so the window does not come back with old lines.
void TFGPS::FormCloseQuery(bool& canClose) {
    if (VesselPanelsLoaded) SaveVesselSettings();
    MemoGPS->clear();
    MemoSensor->clear();
    canClose = true;
}

void TFGPS::BitBtn2Click() {
    // The panels are always read before the window can be seen; the test keeps a close
    // before that from writing the form's values over the stored ones.
    if (VesselPanelsLoaded) SaveVesselSettings();
    close();
}

// --- Display settings -----------------------------------------------------------------------

void TFGPS::ReadDisplaySections() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // Colours are stored as signed whole numbers and cast back to the 0x00BBGGRR form the canvas
    // grid uses. The default 255 is therefore pure red, and 0x800000 a dark blue.
    auto colour = [&ini](const char* s, const char* k, unsigned d) {
        return static_cast<unsigned>(ini.ReadInteger(s, k, static_cast<int>(d)));
    };
    // The handlers are connected by now, so a box that changes here sends the canvas a grid while
    // the spacings are still the earlier ones. FormCreate puts that right by calling
    // ApplyCanvasGrid once everything is read.
    cbGridVisible->setChecked(ReadFlag(kGrid, "GridVisible", true));
    cbAutoGrid->setChecked(ReadFlag(kGrid, "AutoGrid", false));
    // A stored value out of its field's range is said and not put in force; the file keeps it
    // until the settings are saved again.
    auto stored = [](const QLineEdit* e) { return nvs::NumberField::Of(e); };
    stored(edGridSpacingX)->LoadStored(Q(ini.ReadString(kGrid, "GridSpacingX", "100")));
    stored(edGridSpacingY)->LoadStored(Q(ini.ReadString(kGrid, "GridSpacingY", "100")));
    nvs::SetColourChoice(cbGridColor, colour(kGrid, "GridColor", 0xC0C0C0));
    cbShowDepthLabels->setChecked(ReadFlag(kDepthLabel, "ShowDepthLabels", true));
    stored(edDepthLabelSpacing)->LoadStored(Q(ini.ReadString(kDepthLabel, "LabelSpacing", "10")));
    edDepthLabelFontName->setText(Q(ini.ReadString(kDepthLabel, "FontName", "Arial")));
    stored(edDepthLabelFontSize)->LoadStored(Q(ini.ReadString(kDepthLabel, "FontSize", "12")));
    nvs::SetColourChoice(cbTextColor, colour(kDepthLabel, "TextColor", 0));
    stored(edEventLabelFontSize)->LoadStored(Q(ini.ReadString(kEventLabel, "FontSize", "24")));
    nvs::SetColourChoice(cbEventLabelColor, colour(kEventLabel, "TextColor", 255));
    stored(edOverlayFontSize)->LoadStored(Q(ini.ReadString(kOverlay, "FontSize", "40")));
    nvs::OverlayFontSize = Whole(edOverlayFontSize);
    nvs::SetColourChoice(cbOverlayDepthColor, colour(kOverlay, "DepthColor", 0x800000));
    // Copied here directly, since the combo's handler runs only when the selected index changes,
    // which a stored colour equal to the shown one does not cause.
    nvs::OverlayDepthColor = nvs::ColourChoice(cbOverlayDepthColor);
    nvs::SetColourChoice(cbOverlaySpeedColor, colour(kOverlay, "SpeedColor", 0));
    nvs::OverlaySpeedColor = nvs::ColourChoice(cbOverlaySpeedColor);
}

void TFGPS::WriteDisplaySections() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // The same cast as in ReadDisplaySections, the other way round, so a colour comes back
    // unchanged.
    auto colour = [](const QComboBox* c) { return static_cast<int>(nvs::ColourChoice(c)); };
    ini.WriteBool(kGrid, "GridVisible", cbGridVisible->isChecked());
    ini.WriteBool(kGrid, "AutoGrid", cbAutoGrid->isChecked());
    // Number fields are written as the text they show. LockStateCheck1Click calls Finish on each
    // of them first, so a value still being typed is settled before it is stored.
    ini.WriteString(kGrid, "GridSpacingX", Text(edGridSpacingX));
    ini.WriteString(kGrid, "GridSpacingY", Text(edGridSpacingY));
    ini.WriteInteger(kGrid, "GridColor", colour(cbGridColor));
    ini.WriteBool(kDepthLabel, "ShowDepthLabels", cbShowDepthLabels->isChecked());
    ini.WriteString(kDepthLabel, "LabelSpacing", Text(edDepthLabelSpacing));
    ini.WriteString(kDepthLabel, "FontName", Text(edDepthLabelFontName));
    ini.WriteString(kDepthLabel, "FontSize", Text(edDepthLabelFontSize));
    ini.WriteInteger(kDepthLabel, "TextColor", colour(cbTextColor));
    ini.WriteString(kEventLabel, "FontSize", Text(edEventLabelFontSize));
    ini.WriteInteger(kEventLabel, "TextColor", colour(cbEventLabelColor));
    ini.WriteString(kOverlay, "FontSize", Text(edOverlayFontSize));
    ini.WriteInteger(kOverlay, "DepthColor", colour(cbOverlayDepthColor));
    ini.WriteInteger(kOverlay, "SpeedColor", colour(cbOverlaySpeedColor));
    // Written as the number in force and not as text. ReadDisplaySections does not read it back;
    // that is the work of LoadScreenshotInterval, which is handed the stored text by its caller.
    ini.WriteInteger("SCREENSHOT", "Interval", Whole(eScreenshotInterval));
}

// Copies one way, from the controls to the globals, and tells nobody. A caller that wants the
// canvas to follow must send the grid afterwards, as FormCreate and LockStateCheck1Click do.
void TFGPS::SetDisplayGlobals() {
    nvs::GridSettingsVisible = cbGridVisible->isChecked();
    nvs::GridSettingsAuto = cbAutoGrid->isChecked();
    nvs::GridSettingsSpacingX = Number(edGridSpacingX);
    nvs::GridSettingsSpacingY = Number(edGridSpacingY);
    nvs::GridSettingsColor = nvs::ColourChoice(cbGridColor);
    nvs::ShowDepthLabels = cbShowDepthLabels->isChecked();
    nvs::DepthLabelSpacing = Number(edDepthLabelSpacing);
    nvs::DepthLabelFontName = Text(edDepthLabelFontName);
    nvs::DepthLabelFontSize = Whole(edDepthLabelFontSize);
    nvs::DepthLabelTextColor = nvs::ColourChoice(cbTextColor);
    nvs::EventLabelFontSize = Whole(edEventLabelFontSize);
    nvs::EventLabelColor = nvs::ColourChoice(cbEventLabelColor);
    nvs::OverlayFontSize = Whole(edOverlayFontSize);
    nvs::OverlayDepthColor = nvs::ColourChoice(cbOverlayDepthColor);
    nvs::OverlaySpeedColor = nvs::ColourChoice(cbOverlaySpeedColor);
}

// Works from the globals and not from the controls, so showing the window again sends the settings
// in force and not a spacing that is only half typed.
void TFGPS::ApplyCanvasGrid() {
    nvs::CanvasGrid g;
    g.visible = nvs::GridSettingsVisible;
    // A spacing of 0 asks the canvas for its own step. With 100 set and automatic on, the canvas
    // gets 0 and the global keeps the 100.
    g.spacingX = nvs::GridSettingsAuto ? 0.0 : nvs::GridSettingsSpacingX;
    g.spacingY = nvs::GridSettingsAuto ? 0.0 : nvs::GridSettingsSpacingY;
    g.color = nvs::GridSettingsColor;
    SendGrid(g);
}


void TFGPS::cbGridVisibleClick() {
    nvs::GridSettingsVisible = cbGridVisible->isChecked();
    // Starts from the grid last sent, so the spacings stay as they are, including the zeros of an
    // automatic grid.
    nvs::CanvasGrid g = g_canvasGrid;
    g.visible = cbGridVisible->isChecked();
    g.color = nvs::ColourChoice(cbGridColor);
    SendGrid(g);
}

void TFGPS::cbGridColorChange() {
    nvs::GridSettingsColor = nvs::ColourChoice(cbGridColor);
    nvs::CanvasGrid g = g_canvasGrid;
    g.color = nvs::GridSettingsColor;
    SendGrid(g);
}

// Changes only the spacings of the last grid and keeps its visibility and colour. With 50 in force
// in the X field, switching on sends 0 and switching off sends 50 again. The spacing edits are
// disabled meanwhile, as their numbers have no effect then.
void TFGPS::cbAutoGridClick() {
    const bool on = cbAutoGrid->isChecked();
    nvs::GridSettingsAuto = on;
    edGridSpacingX->setEnabled(!on);
    edGridSpacingY->setEnabled(!on);
    nvs::CanvasGrid g = g_canvasGrid;
    g.spacingX = on ? 0.0 : Number(edGridSpacingX);
    g.spacingY = on ? 0.0 : Number(edGridSpacingY);
    SendGrid(g);
}

void TFGPS::cbShowDepthLabelsClick() { nvs::ShowDepthLabels = cbShowDepthLabels->isChecked(); }

// This handler and the four after it set their global first and invalidate second, so the repaint
// finds the new value.
void TFGPS::edEventLabelFontSizeChange() {
    nvs::EventLabelFontSize = Whole(edEventLabelFontSize);
    InvalidateCanvas();
}

void TFGPS::cbEventLabelColorChange() {
    nvs::EventLabelColor = nvs::ColourChoice(cbEventLabelColor);
    InvalidateCanvas();
}

void TFGPS::edOverlayFontSizeChange() {
    nvs::OverlayFontSize = Whole(edOverlayFontSize);
    InvalidateCanvas();
}

void TFGPS::cbOverlayDepthColorChange() {
    nvs::OverlayDepthColor = nvs::ColourChoice(cbOverlayDepthColor);
    InvalidateCanvas();
}

void TFGPS::cbOverlaySpeedColorChange() {
    nvs::OverlaySpeedColor = nvs::ColourChoice(cbOverlaySpeedColor);
    InvalidateCanvas();
}

// Puts a stored interval into the field and returns the seconds then in force; it does not touch
// the timer itself. A stored "90" is loaded as 90, "3000000" as 2000000 with the warning, and a
// text that is no whole number as 60.
int TFGPS::LoadScreenshotInterval(const std::string& stored) {
    // Past the longest interval the timer can run (however many digits, beyond an int too):
    // the longest runs and is shown, and the limit is said.
    const bool pastLongest = nvs::BeyondLongestScreenshotInterval(stored);
    // Tested on the text before any conversion: a number too long for an int would fail to convert
    // and quietly become the fallback of 60.
    if (pastLongest)
        nvs::MessageSink::Show(
            Say("The screenshot interval is at most 2000000 seconds (23 days): screenshots are taken every "
                "2000000 seconds.",
                "Ekran görüntüsü aralığı en çok 2000000 saniyedir (23 gün): ekran görüntüleri 2000000 saniyede "
                "bir alınır."),
            nvs::MessageKind::Warning);
    nvs::NumberField* field = nvs::NumberField::Of(eScreenshotInterval);
    field->LoadStored(pastLongest ? QString::number(nvs::kLongestScreenshotSeconds)
                                  : QString::number(IntegerOr(Q(stored), 60)));
    return field->IntValue();
}

void TFGPS::eScreenshotIntervalChange() {
    QTimer* timer = nvs::MainWindowLinks().ScreenshotTimer;
    // Without a timer there is nothing to set, and the field keeps its value.
    if (!timer) return;
    const int seconds = Whole(eScreenshotInterval);
    if (seconds > 0) {
        // The interval is set before the start, so the first wait already has the new length: 60
        // seconds give 60000 ms. Starting a running timer begins its wait again, so the next
        // screenshot is a full interval after the change.
        timer->setInterval(nvs::ScreenshotIntervalMs(seconds));
        timer->start();
    } else {
        timer->stop();
    }
}

// --- I/O monitor ------------------------------------------------------------------------------

void TFGPS::MemoGPSMouseDown() {
    // Serves both memos despite its name, as eventFilter calls it for either viewport. Nothing
    // happens while the link is null.
    if (bool* live = nvs::MainWindowLinks().MonitorLive) *live = false;
}

void TFGPS::MemoGPSMouseUp() {
    if (bool* live = nvs::MainWindowLinks().MonitorLive) *live = true;
}

void TFGPS::MemoGPSChange() {
    // Empties the whole memo and does not trim it: 100 lines stay, and the 101st clears them all.
    // clear() emits textChanged and so enters this method again, but an empty memo counts as one
    // block and the second call does nothing.
    if (MemoGPS->blockCount() > kMonitorMaxLines) MemoGPS->clear();
}

void TFGPS::MemoSensorChange() {
    if (MemoSensor->blockCount() > kMonitorMaxLines) MemoSensor->clear();
}

bool TFGPS::eventFilter(QObject* watched, QEvent* event) {
    // Any mouse button pauses the monitor. Qt sends the release to the widget that took the press,
    // even when the pointer has left it, so the monitor resumes after a drag that ends outside the
    // memo.
    if (watched == MemoGPS->viewport() || watched == MemoSensor->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) MemoGPSMouseDown();
        if (event->type() == QEvent::MouseButtonRelease) MemoGPSMouseUp();
    }
    // The events are passed on and not consumed, so selecting and copying text in the memos still
    // works.
    return nvs::FormBase<QWidget>::eventFilter(watched, event);
}

// --- Lock and save -------------------------------------------------------------------------------

void TFGPS::SetLockedPagesEnabled(bool on) {
    // Switches the direct children of each page, and Qt carries that down to what they contain.
    // TabSheet1 is not in the list, so the monitor stays usable while locked. The grid spacing
    // edits lie deeper, inside a group box, so unlocking does not undo their own disabled state
    // under Auto Scale.
    for (QWidget* page : {GPSTabSheet, SensorTabSheet, ParametersTabSheet, tGlobalSetting, FMultiGPSTab}) {
        for (QObject* child : page->children())
            if (auto* w = qobject_cast<QWidget*>(child)) w->setEnabled(on);
    }
    // Remembered so that RestoreLockState and the failure callback enable the pages only after a
    // lock.
    lockedPagesDisabled_ = !on;
}

void TFGPS::RestoreLockState(bool on) {
    // Restoring is no save: the box is set with its signals held.
    {
        const QSignalBlocker quiet(LockStateCheck1);
        LockStateCheck1->setChecked(on);
    }
    // Enabling is skipped unless a lock came before it, because it would also switch on direct
    // children of the pages that are disabled for a reason of their own.
    if (on)
        SetLockedPagesEnabled(false);
    else if (lockedPagesDisabled_)
        SetLockedPagesEnabled(true);
}

// Logs what the controls show and not what the file holds, so it does not depend on the write
// having finished. The path is fetched once, which keeps all lines of one entry in the same file.
void TFGPS::AppendSaveEvents() {
    const std::string path = nvs::EventsLogPath();
    auto yes = [](bool b) { return std::string(b ? "Yes" : "No"); };
    auto combo = [](const QComboBox* c) { return c->currentText().toStdString(); };
    nvs::AppendEventLog("=== SETTINGS SAVED ===", path);
    nvs::AppendEventLog("GPS: Port=" + combo(Port) + ", Baud=" + combo(BaudRate), path);
    nvs::AppendEventLog("Sensor: Port=" + combo(SPort) + ", Baud=" + combo(SBaudRate) +
                            ", Enabled=" + yes(SensorEnabled->isChecked()), path);
    nvs::AppendEventLog("Datum: " + Text(edNameOfDatum) + ", DTP=" + yes(cbUseDTP->isChecked()), path);
    nvs::AppendEventLog("TM: CM=" + Text(edCM) + ", RefLat=" + Text(edRL) + ", SF=" + Text(edSF) +
                            ", FE=" + Text(edFE) + ", FN=" + Text(edFN), path);
    nvs::AppendEventLog(std::string("LCC: ") + (cbUseLCCProjection->isChecked() ? "Enabled" : "Disabled") +
                            ", SP1=" + Text(eLCCSP1) + ", SP2=" + Text(eLCCSP2), path);
    nvs::AppendEventLog("======================", path);
}

// Ticking stores every section, puts the values in force and locks the pages; unticking stores
// only the lock flag and unlocks them. The disk write ends later, so the method carries on as if
// it will succeed and leaves it to the callback to undo the save and the lock.
void TFGPS::LockStateCheck1Click() {
    const bool on = LockStateCheck1->isChecked();
    // A save that cannot reach the disk must not stay behind in memory either, or the next
    // successful write (the placements at close) would store it after all, lock included.
    const nvs::IniFile before = nvs::SettingsFile::Main().Ini();
    // What is saved is what is in force: a field being typed is finished first.
    if (on)
        for (QLineEdit* e : findChildren<QLineEdit*>())
            if (nvs::NumberField* f = nvs::NumberField::Of(e)) f->Finish();
    {
        nvs::SettingsBatch batch;
        batch.Ini().WriteBool(kLock, "Lock Settings", on);
        if (on) {
            WritePortSections();
            WriteGeodeticSection();
            WriteDisplaySections();
            WriteForwardSections();
            // The panels are written only once they have been read; before that they hold the
            // form's own values, which would replace the stored ones.
            if (VesselPanelsLoaded) SaveVesselSettings();
        }
        // Taken after the last section is written, so `before` and `after` together describe
        // exactly this save. A section written below this line would be missed when a failure is
        // taken back.
        const nvs::IniFile after = batch.Ini();
        // The writing thread stores it; the window does not wait for the disk.
        QPointer<TFGPS> self(this);
        // The callback may run after this method has returned, so it holds its own copies of both
        // states, and a QPointer that turns null if the window is destroyed. It works on widgets,
        // which Qt allows only in the GUI thread.
        batch.Save([self, before, after](const std::string& failure) {
            if (failure.empty()) return;
            // What this save put in memory is taken back where nothing changed it since.
            TakeBack(nvs::SettingsFile::Main().Ini(), before, after);
            // Nothing the window holds is lost: the controls keep every value and the next
            // tick of the box tries again. The window is left unlocked, since nothing was
            // stored, before the message says so.
            if (self != nullptr) {
                {
                    // With its signals on, unticking the box would run LockStateCheck1Click again
                    // and start another save from inside the failure of this one.
                    const QSignalBlocker quiet(self->LockStateCheck1);
                    self->LockStateCheck1->setChecked(false);
                }
                // The pages may have been unlocked by hand before the failure arrived, and are
                // then left alone.
                if (self->lockedPagesDisabled_) self->SetLockedPagesEnabled(true);
            }
            // Stands outside the test of self, so a failure is reported even when the window no
            // longer exists.
            nvs::MessageSink::Show(Say("The settings could not be saved: ", "Ayarlar kaydedilemedi: ") +
                                       QString::fromStdString(failure),
                                   nvs::MessageKind::Error);
        });
    }
    // Unlocking ends here: no log entry is made, and the globals and the canvas keep the values in
    // force.
    if (!on) {
        SetLockedPagesEnabled(true);
        return;
    }
    AppendSaveEvents();
    ShowGeodesyUnsaved();
    // From here on the saved values take effect without a restart: UDP input first, then
    // forwarding, the display globals and the canvas grid.
    nvs::SetGpsUdpEnabled(cbEnableTCP->isChecked());
    nvs::GpsUdpPort = Whole(edTCPPort);
    nvs::GpsUdpAutoConnect = cbTCPAutoConnect->isChecked();
    ApplyForwardGlobals();
    SetDisplayGlobals();
    // Builds from the controls the same grid that ApplyCanvasGrid would build from the globals
    // just set, with spacing 0 under Auto Scale.
    nvs::CanvasGrid g;
    g.visible = cbGridVisible->isChecked();
    g.spacingX = cbAutoGrid->isChecked() ? 0.0 : Number(edGridSpacingX);
    g.spacingY = cbAutoGrid->isChecked() ? 0.0 : Number(edGridSpacingY);
    g.color = nvs::ColourChoice(cbGridColor);
    SendGrid(g);
    // Locks through SetLockedPagesEnabled so that lockedPagesDisabled_ is set; the failure
    // callback relies on that flag to open the pages again.
    SetLockedPagesEnabled(false);
}
