#include "navigation/TFNav.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "canvas/DrawingFile.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/TranslationDictionary.h"
#include "platform/AppPaths.h"
#include "gnss/EventLog.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/TFGPS.h"
#include "navigation/ShownText.h"
#include "navigation/StatusPanelLabel.h"
#include "platform/MessageSink.h"
#include "platform/TickCount.h"
#include "tools/TFMsg.h"
#include "tools/TFShape.h"
#include "tools/RealtimeHooks.h"
#include "tools/NavigationHooks.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfJoystick.h"
#include "tools/TfRealtime.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"
#include "tools/TfWaterfal.h"
#include "tools/TformAbout.h"

TFNav* FNav = nullptr;

TFNav::TFNav(QWidget* parent) : nvs::FormBase<QMainWindow>(parent) {
    setObjectName(QStringLiteral("FNav"));
    setWindowTitle(QStringLiteral("Norvik Vesta Sonda"));
    resize(987, 551);

    // The main menu and the three tool bars, with every item named (TFNavMenus.cpp).
    BuildMainMenu();
    BuildToolBars();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel4 = new QWidget(central);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setAutoFillBackground(true);
    Panel4->setLayout(new QVBoxLayout);
    Panel4->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Panel4, 1);
    pRealtime = new QWidget(central);
    pRealtime->setObjectName(QStringLiteral("pRealtime"));
    auto* bottom = new QVBoxLayout(pRealtime);
    bottom->setContentsMargins(0, 0, 0, 0);
    sStatusBar = new QStatusBar(pRealtime);
    sStatusBar->setObjectName(QStringLiteral("sStatusBar"));
    sStatusBar->setSizeGripEnabled(false);
    bottom->addWidget(sStatusBar);
    // The status bar never sets the window's width: panels that do not fit are cut at the
    // window's edge instead of widening it.
    pRealtime->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(pRealtime);
    setCentralWidget(central);

    tMap.setObjectName(QStringLiteral("tMap"));
    tMap.setInterval(200);
    tMapQuiet.setObjectName(QStringLiteral("tMapQuiet"));
    tMapQuiet.setInterval(500);
    tEchogram.setObjectName(QStringLiteral("tEchogram"));
    tEchogram.setInterval(200);
    tScreenshot.setObjectName(QStringLiteral("tScreenshot"));
    tScreenshot.setInterval(30000);
    tEchogram.start();  // runs from creation until the first Stop, as built

    // Without a stored placement this window takes the work area's corner, and the tool
    // windows placed for the first time leave its title, menu and tool bars, status banner and
    // status bar uncovered.
    nvs::SetFirstPlacement(this, nvs::FirstPlacement::Corner);
    QPointer<TFNav> self(this);
    // They are known once this window is framed (before, its frame's margins are guessed),
    // and while a sounder is read, once its first depth shows: the depth box widens then, and
    // a window put beside the narrower box (the echogram comes with the first sounder line,
    // before its depth is read) is put again clear of the wider one.
    nvs::SetKeepClearAreas([self] { return self.isNull() ? std::vector<QRect>{} : self->UncoveredAreas(); },
                           [self] {
                               return self.isNull() || (self->isVisible() && self->windowHandle() != nullptr &&
                                                        !self->windowHandle()->frameMargins().isNull() &&
                                                        !self->DepthsOnTheirWay());
                           },
                           this);
}

namespace {

// Where this window's client area is, or will be once the window manager has put it where it
// is being placed (it has not framed or moved it yet): the frame's margins taken generously
// while unknown.
QPoint ClientShift(QWidget* form, QMargins* margins) {
    QMargins m = form->windowHandle() != nullptr ? form->windowHandle()->frameMargins() : QMargins();
    const QRect target = nvs::FrameBeingPlaced(form);
    QPoint shift;
    if (!target.isNull()) {
        if (m.isNull()) m = QMargins(8, 32, 8, 8);
        shift = target.topLeft() + QPoint(m.left(), m.top()) - form->geometry().topLeft();
    }
    if (margins != nullptr) *margins = m;
    return shift;
}

}  // namespace

std::vector<QRect> TFNav::ControlBarAreas() {
    // Laid out also before the window is first shown, so the bars have their places.
    if (layout() != nullptr) layout()->activate();
    const QPoint shift = ClientShift(this, nullptr);
    std::vector<QRect> areas;
    for (QWidget* bar : {static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(tRealtime),
                         static_cast<QWidget*>(tDraw), static_cast<QWidget*>(tShape)})
        if (bar != nullptr && bar->isVisibleTo(this) && !bar->geometry().isEmpty())
            areas.emplace_back(bar->mapToGlobal(QPoint(0, 0)) + shift, bar->size());
    return areas;
}

bool TFNav::DepthsOnTheirWay() const {
    // Only while the sounder sends: with a silent one nothing is on its way, and a window
    // opened then is placed for good at once.
    constexpr std::uint64_t kSounderSendsMs = 5000;  // as long as the echogram stays up without a line
    return realtimeRunning_ && LastDepthTick != 0 && nvs::TickCount() - LastDepthTick < kSounderSendsMs &&
           fcad != nullptr && !fcad->ShowDepths && FGPS != nullptr && FGPS->SensorEnabled->isChecked();
}

std::vector<QRect> TFNav::UncoveredAreas() {
    std::vector<QRect> areas = ControlBarAreas();
    QMargins m;
    const QPoint shift = ClientShift(this, &m);
    const QRect client(geometry().topLeft() + shift, size());
    // The title bar: the frame above the client area (a generous one while it is not known).
    const int title = m.top() > 0 ? m.top() : 32;
    areas.emplace_back(QPoint(client.left() - m.left(), client.top() - title),
                       QSize(client.width() + m.left() + m.right(), title));
    if (fcad != nullptr && fcad->isVisibleTo(this) && !fcad->geometry().isEmpty()) {
        const QRect row = fcad->StatusBoxRow();
        areas.emplace_back(fcad->mapToGlobal(QPoint(0, row.top())) + shift, QSize(fcad->width(), row.height()));
    }
    if (sStatusBar != nullptr && sStatusBar->isVisibleTo(this) && !sStatusBar->geometry().isEmpty())
        areas.emplace_back(sStatusBar->mapToGlobal(QPoint(0, 0)) + shift, sStatusBar->size());
    // The depth and speed box, where the map shows it: the helmsman reads it at a glance.
    if (fcad != nullptr && fcad->isVisibleTo(this)) {
        const QRect box = fcad->DepthOverlayBox();
        if (!box.isNull()) areas.emplace_back(fcad->mapToGlobal(box.topLeft()) + shift, box.size());
    }
    // The own boat, where a fix has drawn it on the map: a square around its antenna as large
    // as its longest arrow or first circle reaches, whichever way the map is turned.
    if (fcad != nullptr && fcad->isVisibleTo(this) && ownFixDrawnTick_ != 0 &&
        !(nvs::FixEasting == 0 && nvs::FixNorthing == 0)) {
        const nvs::VesselSymbolSizes sizes = FShape != nullptr ? FShape->SymbolSizes() : nvs::VesselSymbolSizes{};
        const double reach = std::max({sizes.BowArrow, sizes.SideArrow, sizes.FirstRadius});
        int x = 0, y = 0, xReach = 0, yReach = 0;
        fcad->WorldToScreen(nvs::FixEasting, nvs::FixNorthing, x, y);
        fcad->WorldToScreen(nvs::FixEasting + reach, nvs::FixNorthing, xReach, yReach);
        const int half = std::clamp(std::abs(xReach - x), 16, 200);
        const QRect boat(fcad->mapToGlobal(QPoint(x - half, y - half)) + shift, QSize(2 * half + 1, 2 * half + 1));
        const QRect map(fcad->mapToGlobal(QPoint(0, 0)) + shift, fcad->size());
        if (boat.intersects(map)) areas.push_back(boat.intersected(map));
    }
    return areas;
}

TFNav::~TFNav() {
    if (QCoreApplication::instance()) qApp->removeEventFilter(this);  // the key preview
    UnbindCanvasEvents();
    // The tool windows may outlive this window: the links and hooks through which they reach
    // it must not call into it any more.
    if (nvs::MainWindowLinks().MapTimer == &tMap) {
        nvs::MainWindowLinks() = nvs::SettingsWindowLinks{};
        nvs::NavigationHooks::Clear();
        nvs::RealtimeHooks::Clear();
    }
    // Receivers first: closing them raises their disconnect events into this window.
    for (TNorvikSerialGPS* r : ExtraGPS)
        if (r) {
            r->OnDisconnect = nullptr;
            r->OnIdle = nullptr;
            r->Close();
        }
    for (TNorvikSerialGPS* r : {ZGPS1, ZSENSOR})
        if (r) {
            r->OnDisconnect = nullptr;
            r->OnConnect = nullptr;
            r->OnLogProblem = nullptr;
            r->Close();
        }
    for (std::FILE*& f : nvs::SensorLogFiles)
        if (f) std::fclose(f);
    nvs::SensorLogFiles.clear();
    for (std::FILE* f : extraFiles_)
        if (f) std::fclose(f);
    if (FNav == this) FNav = nullptr;
}

QLabel* TFNav::StatusPanel(int index) const {
    return (index >= 0 && index < static_cast<int>(panels_.size())) ? panels_[static_cast<size_t>(index)] : nullptr;
}

QString TFNav::StatusPanelText(int index) const {
    const QLabel* p = StatusPanel(index);
    return p ? p->text() : QString();
}

void TFNav::SetStatusPanelText(int index, const QString& text) {
    // Panels show bytes from outside (sounder lines): cut to a sane length, control bytes
    // made visible, so no line can make a panel (and with it the window) grow.
    if (QLabel* p = StatusPanel(index)) p->setText(nvs::ShownText(text, nvs::kStatusTextMax));
}

void TFNav::SetStatusPanelWidth(int index, int width) {
    if (auto* p = qobject_cast<nvs::StatusPanelLabel*>(StatusPanel(index))) p->SetPreferredWidth(width);
}

void TFNav::CreateDataFolders() {
    // A missing folder is not fatal: the writers that need it skip their entries. The user
    // hears about it once, here, when the day folder itself cannot be made.
    bool dayFolderMade = true;
    const std::string folders[] = {nvs::DayFolder, nvs::ProjectFolder, nvs::LogFolder, nvs::XyzFolder,
                                   nvs::SvpFolder, nvs::DayFolder + "JPG", nvs::DayFolder + "MP4"};
    for (const std::string& f : folders) {
        const QString path = QString::fromStdString(f);
        const bool ok = QDir().mkpath(path) && QFileInfo(path).isDir();
        if (!ok && f == nvs::DayFolder) dayFolderMade = false;
    }
    if (!dayFolderMade)
        nvs::MessageSink::Show(
            QStringLiteral("Cannot create log folder %1. Check if you are authorized create folder at this address.")
                .arg(QString::fromStdString(nvs::LogFolder)),
            nvs::MessageKind::Error);
}

void TFNav::FormCreate() {
    // The day's data folders.
    CreateDataFolders();
    // A settings write that fails goes into the day's Events log as well as before the
    // surveyor: the log is the record of what the program could not keep.
    nvs::SettingsFile::SetFailureLog([](const std::string& text) { nvs::AppendEventLog(text, nvs::EventsLogPath()); });

    // Icon beside the executable, when there is one.
    const QString icon = nvs::ProgramFolder() + QStringLiteral("NorvikVS2.ico");
    if (QFileInfo::exists(icon)) {
        QApplication::setWindowIcon(QIcon(icon));
        setWindowIcon(QIcon(icon));
    }

    // The one translation dictionary, kept for the life of the process.
    if (nvs::Translator == nullptr) nvs::Translator = new nvs::TranslationDictionary();

    // Own settings. These are read before the number formats below are fixed, as stored
    // files expect.
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    LanguageCode = ini.ReadString("SETTINGS", "Language", "en");
    int fontSize = 40;
    if (!nvs::IniFile::ParseInteger(ini.ReadString("OVERLAY_SETTINGS", "FontSize", "40"), fontSize)) fontSize = 40;
    nvs::OverlayFontSize = fontSize;
    SatelliteMapVisible = ini.ReadBool("SETTINGS", "SatelliteMapVisible", false);
    if (LanguageCode != "en") nvs::Translator->SetLanguage(LanguageCode);
    ReportUnreadableLanguageFiles();

    // Menu commands of this window.
    // Every menu item and tool button, the status bar clicks and the key preview (TFNavMenus.cpp).
    BindCommands();
    connect(&tMap, &QTimer::timeout, this, &TFNav::tMapTimer);
    connect(&tMapQuiet, &QTimer::timeout, this, &TFNav::tMapQuietTimer);
    connect(&tEchogram, &QTimer::timeout, this, &TFNav::tEchogramTimer);

    // Status bar: seven panels; panel 4 the language code.
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* label = new nvs::StatusPanelLabel(sStatusBar);
        label->setObjectName(QStringLiteral("sStatusBarPanel%1").arg(i));
        label->SetPreferredWidth(100);
        sStatusBar->addWidget(label);
        panels_.push_back(label);
    }
    SetStatusPanelText(4, QString::fromStdString(nvs::Translator->CurrentLanguage()).toUpper());
    SetStatusPanelWidth(4, QFontMetrics(sStatusBar->font()).horizontalAdvance(QStringLiteral("EN")) + 16);

    // The two receivers. Their port settings are applied at each Start.
    ZGPS1 = new TNorvikSerialGPS(this);
    ZGPS1->setObjectName(QStringLiteral("ZGPS1"));
    BindReceiver(ZGPS1);
    ZSENSOR = new TNorvikSerialGPS(this);
    ZSENSOR->setObjectName(QStringLiteral("ZSENSOR"));
    ZSENSOR->OnNewCommand = [this](QObject* s, const std::string& l) { ZSENSORNewCommand(s, l); };
    // Its connection events are bound too: a sounder unplugged mid-survey must be heard of.
    ZSENSOR->OnConnect = [this](QObject* s, int p) { ZSENSORConnect(s, p); };
    ZSENSOR->OnDisconnect = [this](QObject* s, int p) { ZSENSORDisconnect(s, p); };
    ZSENSOR->OnLogProblem = [this](QObject*, const std::string& t) { ReportLogProblem(t); };

    // Extra boats from [MULTI_VESSEL] and "GPS2" onwards; one receiver slot each.
    nvs::ExtraVessels = nvs::ReadExtraVessels(ini);
    ExtraGPS.clear();
    while (ExtraGPS.size() < nvs::ExtraVessels.size()) ExtraGPS.push_back(CreateExtraReceiver());
    ExtraRoad.Resize(nvs::ExtraVessels.size());

    // The map fills Panel4, on the stored background.
    fcad = new TNorvikCanvas(Panel4);
    fcad->setObjectName(QStringLiteral("fcad"));
    Panel4->layout()->addWidget(fcad);
    MapBackgroundColor = static_cast<unsigned>(ini.ReadInteger("NAVIGATION_SETTINGS", "BackgroundColor", 16777215));
    fcad->SetBackgroundColor(MapBackgroundColor);
    fcad->RightButtonMeasure = false;
    BindCanvasEvents();
    fcad->OverlayFontSize = nvs::OverlayFontSize;
    // Satellite imagery beneath the map; its tiles are placed through the survey grid's
    // inverse (the same datum and projection as the boat).
    fcad->SetGridToLatLon([this](double e, double n) {
        nvs::LatLon out;
        if (const auto ll = Position.Projector().Inverse(e, n)) out = {ll->first, ll->second};
        return out;
    });
    fcad->SetLatLonToGrid([this](const nvs::LatLon& p, double& e, double& n) {
        const auto grid = Position.Projector().Forward(p.latitude, p.longitude);
        if (!grid) return false;
        e = grid->easting;
        n = grid->northing;
        return true;
    });
    fcad->SetShowSatelliteImage(SatelliteMapVisible);
    SetStatusPanelText(6, fcad->GetShowSatelliteImage() ? QStringLiteral("MAP: ON") : QStringLiteral("MAP: OFF"));
    SetStatusPanelWidth(6, 80);

    // Number and date formats: the process runs with C number formats from start-up on
    // and writes dates through DateTimeText, so nothing is left to set here.

    // Received sentences reach the monitor from now on; the realtime button names its action.
    MonitorLive = true;
    bRealtime->setText(nvs::Translator->Translate(QStringLiteral("Start")));
    bRealtime->setFixedWidth(70);

    BindWindows();
    BindDepthRoad();
    BindHelm();

    // A project file named first on the command line is opened at the first showing.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1) {
        const QFileInfo project(args[1]);
        const QString ext = project.suffix().toLower();
        if (project.isFile() && (ext == QLatin1String("nvpx") || ext == QLatin1String("nvp")))
            nvs::StartupProjectFile = args[1].toStdString();
    }
}

void TFNav::Exit1Click() {
    Save1Click();
    close();
}

void TFNav::About1Click() {
    if (formAbout == nullptr) return;
    formAbout->setWindowModality(Qt::ApplicationModal);
    formAbout->show();
}

void TFNav::BindReceiver(TNorvikSerialGPS* r) {
    r->OnConnect = [this](QObject* s, int p) { ZGPS1Connect(s, p); };
    r->OnDisconnect = [this](QObject* s, int p) { ZGPS1Disconnect(s, p); };
    r->OnIdle = [this](QObject* s) { ZGPS1Idle(s); };
    r->OnTimeout = [this](QObject* s) { ZGPS1Timeout(s); };
    r->OnNewCommand = [this](QObject* s, const std::string& l) { ZGPS1NewCommand(s, l); };
    r->OnPosition3DChange = [this](QObject* s, double la, double lo, double al) { ZGPS1Position3DChange(s, la, lo, al); };
    r->OnSpeedChange = [this](QObject* s, double v) { ZGPS1SpeedChange(s, v); };
    r->OnSend = [this](QObject* s, const std::string& t) { ZGPS1Send(s, t); };
    r->OnLogProblem = [this](QObject*, const std::string& t) { ReportLogProblem(t); };
}

void TFNav::EnsureCanvasLayers() {
    if (fcad == nullptr) return;
    vesselShapes_ = {};  // shape numbers of an earlier drawing mean nothing now
    static const char* const names[] = {"Norvik Grid",      "track_fix",        "track_nofix",  "track_float",
                                        "norvik_tempshape", "norvik_usershape", "event_number", "~~Norvik Vessel"};
    for (const char* name : names) {
        int id = fcad->FindLayer(name);
        if (id < 0) id = fcad->AddLayer(name);
        const std::string n = name;
        // A fix class's track is told apart by the colour chosen for it, whatever the
        // background: it is drawn in that colour, as the exports style it.
        if (n.rfind("track_", 0) == 0) fcad->SetLayerKeepsColour(id, true);
        if (n == "Norvik Grid") nvs::GridLayerId = id;
        if (n == "norvik_usershape") nvs::UserShapeLayerId = id;
        if (n == "~~Norvik Vessel") MainVesselLayerId = id;
    }
}

void TFNav::LogEvent(const std::string& text) { nvs::AppendEventLog(text, nvs::EventsLogPath()); }

// The message window's memo (its lines land here until that window is wired in).
void TFNav::AddMessage(const QString& text, bool showWindow) {
    if (FMsg != nullptr) FMsg->AddLine(text, showWindow);
    MessageLines.append(text);
    while (MessageLines.size() > 500) MessageLines.removeFirst();
}

// A condition the user must hear of once, not at sentence rate: shown the first time, then
// kept quiet until ClearProblem says it went away.
void TFNav::ReportProblem(const QString& key, const QString& text, bool oneBoxPerKey) {
    if (ReportedProblems.contains(key)) return;
    ReportedProblems.append(key);
    nvs::LastEventMessage = text.toStdString();
    AddMessage(text, true);
    LogEvent(text.toStdString());
    // Not modal: Stop and the map must stay usable while the message waits to be read. A
    // condition that comes and goes (a boat falling silent) keeps one box, withdrawn when the
    // condition ends.
    if (oneBoxPerKey)
        nvs::MessageSink::NotifyOnce(key, text, nvs::MessageKind::Warning);
    else
        nvs::MessageSink::Notify(text, nvs::MessageKind::Warning);
}

void TFNav::ClearProblem(const QString& key) { ReportedProblems.removeAll(key); }

double TFNav::Checked(nvs::LastGoodNumber& number, const std::string& text, const char* what) {
    if (number.Update(text)) {
        ClearProblem(QString::fromLatin1(what));
    } else {
        ReportProblem(QString::fromLatin1(what),
                      QStringLiteral("%1 \"%2\" is not a number; %3 is used until it is corrected.")
                          .arg(QString::fromLatin1(what), QString::fromStdString(text))
                          .arg(number.Value()));
    }
    return number.Value();
}

void TFNav::FormShow() {
    // The grid the map is drawn in is known from now on (imagery, measuring), not only from
    // the first fix; a faulty parameter is reported when realtime starts.
    GeodesyEdited();
    // The standard layers (the vessel and grid layers start empty: the map timer draws
    // the boat afresh).
    EnsureCanvasLayers();
    TranslateAllForms();
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // The project named on the command line (once), else the last one saved.
    std::string project;
    if (!nvs::StartupProjectFile.empty() && QFileInfo::exists(QString::fromStdString(nvs::StartupProjectFile))) {
        project = nvs::StartupProjectFile;
        nvs::StartupProjectFile.clear();
    } else {
        project = ini.ReadString("FILE", "Last File Saved", "");
    }
    bool opened = false;
    if (fcad) {
        if (!project.empty() && QFileInfo::exists(QString::fromStdString(project))) {
            opened = fcad->LoadDrawing(project, false);
            if (opened) {
                SetCurrentProjectFile(project);
            } else {
                // The surveyor must hear of it now, not find an empty map; the file stays as it is.
                UnopenedProject = project;
                const std::string why = nvs::DrawingFile::LastFailure();
                const QString text =
                    QStringLiteral("The project %1 was not opened: %2 The map starts empty; the file is left as it is.")
                        .arg(QString::fromStdString(project),
                             QString::fromStdString(why.empty() ? std::string("it holds no drawing.") : why));
                AddMessage(text, false);
                LogEvent(text.toStdString());
                nvs::MessageSink::Notify(text, nvs::MessageKind::Error);
            }
        }
        // Loading renumbers the layers: the kept ids are fetched again.
        EnsureCanvasLayers();
        fcad->DeleteLayerShapesByName("~~Norvik Vessel");
        fcad->DeleteLayerShapesByName("Norvik Grid");
    }
    // The title names a project only when it is the one on the map.
    setWindowTitle(opened ? QStringLiteral("Norvik Vesta Sonda - ") + QString::fromStdString(project)
                          : QStringLiteral("Norvik Vesta Sonda"));
    if (fcad) {
        double l = 0, r = 1000, t = 1000, b = 0;
        const std::string keys[] = {"PlanWorldLeft", "PlanWorldRight", "PlanWorldTop", "PlanWorldBottom"};
        double* out[] = {&l, &r, &t, &b};
        const double def[] = {0, 1000, 1000, 0};
        for (int i = 0; i < 4; ++i) *out[i] = ini.ReadFloat("CANVAS", keys[i], def[i]);
        fcad->SetWorldWindow(l, t, r, b);
        fcad->GridAutoScale = ini.ReadBool("CANVAS", "GridAutoScale", true);
        fcad->DepthOverlayCorner = ini.ReadInteger("CANVAS", "DepthSpeedDisplayMode", 0) & 3;
        fcad->StatusBoxCorner = ini.ReadInteger("CANVAS", "GGAOverlayPosition", 0) & 3;
    }
    // The settings window's field shows the interval that runs; one past the longest the timer
    // runs is the longest, and said.
    const std::string storedShots = ini.ReadString("SCREENSHOT", "Interval", "60");
    const bool pastLongest = nvs::BeyondLongestScreenshotInterval(storedShots);
    const int shots = FGPS != nullptr ? FGPS->LoadScreenshotInterval(storedShots)
                      : pastLongest   ? int(nvs::kLongestScreenshotSeconds)
                                      : ini.ReadInteger("SCREENSHOT", "Interval", 60);
    if (shots > 0) {
        tScreenshot.setInterval(nvs::ScreenshotIntervalMs(shots));
        tScreenshot.start();
    } else {
        tScreenshot.stop();
    }
    nvs::RestoreFormPlacement(this, true);
    // The offsets are checked before every survey, so they come up with the main window.
    if (Offsets != nullptr) Offsets->show();
    if (fJoystick != nullptr && ZSENSOR != nullptr && ZSENSOR->Active()) fJoystick->show();
}

void TFNav::FormCloseQuery(bool& canClose) {
    bRealtime->setEnabled(false);
    // A running survey is stopped properly: receivers, sensor logs, forwarding, extra boats
    // and survey files are all closed, so nothing is left half-written.
    if (realtimeRunning_) {
        StopRealtime();
    } else {
        for (TNorvikSerialGPS* r : {ZGPS1, ZSENSOR})
            if (r) r->Close();
        // Listening may have been started in the settings window without a survey.
        StopUdpInput();
    }
    // One batch: the project name, the eight placements and the map view reach the file in
    // one write.
    nvs::SettingsBatch batch;
    // A close that cannot keep the map asks: try again, close without it, or stay open.
    while (!SaveProject()) {
        const QStringList failures = MessageLines.filter(QStringLiteral("Project could not be saved"));
        const QString last = failures.isEmpty() ? QStringLiteral("Project could not be saved.") : failures.last();
        const nvs::MessageAnswer answer = nvs::MessageSink::Show(
            last + QStringLiteral("\n\nClose without saving the project?\n"
                                  "Yes: close without saving.  No: try to save again.  Cancel: keep the program open."),
            nvs::MessageKind::ConfirmationWithCancel, QStringLiteral("Project could not be saved"));
        if (answer == nvs::MessageAnswer::No) continue;
        if (answer == nvs::MessageAnswer::Yes) break;
        canClose = false;
        bRealtime->setEnabled(true);
        return;
    }
    // Then every other window placed in this run: each keeps its place and size.
    nvs::SaveFormPlacements({Offsets, Navset, FNav, fRealtime, fSVP, fRunline1, fWaterfal, fJoystick});
    // Closing the tool windows runs their own close handlers, which store their edits.
    QWidget* const tools[] = {Navset, Offsets, FGPS, fRealtime, fRunline1, fWaterfal};
    for (QWidget* w : tools)
        if (w != nullptr) w->close();
    if (fcad) {
        nvs::IniFile& out = batch.Ini();
        out.WriteFloat("CANVAS", "PlanWorldLeft", fcad->ViewLeft);
        out.WriteFloat("CANVAS", "PlanWorldRight", fcad->ViewRight);
        out.WriteFloat("CANVAS", "PlanWorldTop", fcad->ViewTop);
        out.WriteFloat("CANVAS", "PlanWorldBottom", fcad->ViewBottom);
        out.WriteBool("CANVAS", "GridAutoScale", fcad->GridAutoScale);
        out.WriteInteger("CANVAS", "DepthSpeedDisplayMode", fcad->DepthOverlayCorner);
        out.WriteInteger("CANVAS", "GGAOverlayPosition", fcad->StatusBoxCorner);
    }
    // The program's end waits for the disk: the file must be whole before the process goes.
    // A write that fails is said (and logged), and the program ends all the same: a close
    // that stayed open behind it would keep the caster's session and the threads running
    // with no window left to end them.
    try {
        batch.Commit();
    } catch (const nvs::SettingsWriteError& e) {
        nvs::MessageSink::Show(QString::fromStdString(e.what()), nvs::MessageKind::Error);
    }
}

void TFNav::FormClose() { QCoreApplication::quit(); }
