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
#include <QVBoxLayout>

#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/TranslationDictionary.h"
#include "platform/AppPaths.h"
#include "platform/MessageSink.h"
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

    QMenuBar* menu = menuBar();
    menu->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = menu->addMenu(QStringLiteral("File"));
    Exit1 = file->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    QMenu* help = menu->addMenu(QStringLiteral("Help"));
    About1 = help->addAction(QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));

    tRealtime = addToolBar(QStringLiteral("Realtime"));
    tRealtime->setObjectName(QStringLiteral("tRealtime"));
    bRealtime = new QToolButton(tRealtime);
    bRealtime->setObjectName(QStringLiteral("bRealtime"));
    bRealtime->setCheckable(true);
    tRealtime->addWidget(bRealtime);
    tDraw = addToolBar(QStringLiteral("Draw"));
    tDraw->setObjectName(QStringLiteral("tDraw"));
    tShape = addToolBar(QStringLiteral("Shape"));
    tShape->setObjectName(QStringLiteral("tShape"));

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
    column->addWidget(pRealtime);
    setCentralWidget(central);

    tMap.setObjectName(QStringLiteral("tMap"));
    tMap.setInterval(200);
    tEchogram.setObjectName(QStringLiteral("tEchogram"));
    tEchogram.setInterval(200);
    tScreenshot.setObjectName(QStringLiteral("tScreenshot"));
    tScreenshot.setInterval(30000);
}

QLabel* TFNav::StatusPanel(int index) const {
    return (index >= 0 && index < static_cast<int>(panels_.size())) ? panels_[static_cast<size_t>(index)] : nullptr;
}

QString TFNav::StatusPanelText(int index) const {
    const QLabel* p = StatusPanel(index);
    return p ? p->text() : QString();
}

void TFNav::SetStatusPanelText(int index, const QString& text) {
    if (QLabel* p = StatusPanel(index)) p->setText(text);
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
    // 1. The day's data folders.
    CreateDataFolders();

    // 2. Icon beside the executable, when there is one.
    const QString icon = nvs::ProgramFolder() + QStringLiteral("NorvikVS2.ico");
    if (QFileInfo::exists(icon)) {
        QApplication::setWindowIcon(QIcon(icon));
        setWindowIcon(QIcon(icon));
    }

    // 3. The one translation dictionary, kept for the life of the process.
    if (nvs::Translator == nullptr) nvs::Translator = new nvs::TranslationDictionary();

    // 4. Own settings. These are read before the number formats below are fixed, as stored
    // files expect.
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    LanguageCode = ini.ReadString("SETTINGS", "Language", "en");
    int fontSize = 40;
    if (!nvs::IniFile::ParseInteger(ini.ReadString("OVERLAY_SETTINGS", "FontSize", "40"), fontSize)) fontSize = 40;
    nvs::OverlayFontSize = fontSize;
    SatelliteMapVisible = ini.ReadBool("SETTINGS", "SatelliteMapVisible", false);
    if (LanguageCode != "en") nvs::Translator->SetLanguage(LanguageCode);

    // 6. Menu commands of this window.
    connect(Exit1, &QAction::triggered, this, &TFNav::Exit1Click);
    connect(About1, &QAction::triggered, this, &TFNav::About1Click);

    // 7. Status bar: seven panels; panel 4 the language code.
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* label = new QLabel(sStatusBar);
        label->setObjectName(QStringLiteral("sStatusBarPanel%1").arg(i));
        label->setFixedWidth(100);
        sStatusBar->addWidget(label);
        panels_.push_back(label);
    }
    SetStatusPanelText(4, QString::fromStdString(nvs::Translator->CurrentLanguage()).toUpper());
    StatusPanel(4)->setFixedWidth(QFontMetrics(sStatusBar->font()).horizontalAdvance(QStringLiteral("EN")) + 16);

    // 8. ZGPS1 and ZSENSOR are created and bound here once the receiver unit is in.

    // 9. Extra boats from [MULTI_VESSEL] and "GPS2" onwards; one receiver slot each.
    nvs::ExtraVessels = nvs::ReadExtraVessels(ini);
    ExtraGPS.assign(nvs::ExtraVessels.size(), nullptr);

    // 10-13. fcad is created into Panel4 and bound here once the canvas unit is in; until
    // then the panel shows the stored background.
    MapBackgroundColor = static_cast<unsigned>(ini.ReadInteger("NAVIGATION_SETTINGS", "BackgroundColor", 16777215));
    QPalette pal = Panel4->palette();
    pal.setColor(QPalette::Window, QColor(MapBackgroundColor & 0xFF, (MapBackgroundColor >> 8) & 0xFF,
                                          (MapBackgroundColor >> 16) & 0xFF));
    Panel4->setPalette(pal);
    SetStatusPanelText(6, SatelliteMapVisible ? QStringLiteral("MAP: ON") : QStringLiteral("MAP: OFF"));
    StatusPanel(6)->setFixedWidth(80);

    // 15. Number and date formats: the process runs with C number formats from start-up on
    // and writes dates through DateTimeText, so nothing is left to set here.

    // 16-17.
    MonitorLive = true;
    bRealtime->setText(nvs::Translator->Translate(QStringLiteral("Start")));
    bRealtime->setFixedWidth(70);

    // 18. A project file named first on the command line is opened at the first showing.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1) {
        const QFileInfo project(args[1]);
        const QString ext = project.suffix().toLower();
        if (project.isFile() && (ext == QLatin1String("nvpx") || ext == QLatin1String("nvp")))
            nvs::StartupProjectFile = args[1].toStdString();
    }
}

void TFNav::Exit1Click() { close(); }

void TFNav::About1Click() {
    if (formAbout == nullptr) return;
    formAbout->setWindowModality(Qt::ApplicationModal);
    formAbout->show();
}

void TFNav::FormShow() {
    nvs::RestoreFormPlacement(this, true);
    // The offsets are checked before every survey, so they come up with the main window.
    if (Offsets != nullptr) Offsets->show();
}

void TFNav::FormCloseQuery(bool& canClose) {
    (void)canClose;
    // One batch: the eight placements reach the file in one write.
    nvs::SettingsBatch batch;
    QWidget* const windows[] = {Offsets, Navset, FNav, fRealtime, fSVP, fRunline1, fWaterfal, fJoystick};
    for (QWidget* w : windows)
        if (w != nullptr) nvs::SaveFormPlacement(w);
    batch.Commit();
}

void TFNav::FormClose() { QCoreApplication::quit(); }
