// The commands of the main window's menus, tool bars and keys: drawing tools, zoom, Exit and
// Restart, the window openers, the on-screen keypads, and the utility commands of the Tools
// menu and the status bar.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

#include "canvas/NorvikCanvas.h"
#include "canvas/TileDiskCache.h"
#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "gnss/NorvikNTRIPClient.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/ScreenshotWriter.h"
#include "navigation/TFNav.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/MappedFile.h"
#include "platform/MessageSink.h"
#include "platform/ProcessStart.h"
#include "platform/WholeFile.h"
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
#include "tools/NavigationHooks.h"

namespace {

// Draw modes of the map's tools.
enum : int {
    kDrawRectangle = 1,
    kDrawLine = 3,
    kDrawEllipse = 4,
    kDrawPolyline = 5,
    kDrawPolygon = 6,
    kDrawSpline = 8,
    kDrawArc = 10,
    kDrawPoint = 17,
    kDrawCircle = 19,
    kZoomWindow = -3,
    kZoomDynamic = -4,
};

// A file is taken as a settings file when it is text made of section headers, "key=value"
// lines, comments and blank lines, with at least one section.
// A settings file is some kilobytes; this is far more than any holds.
constexpr std::size_t kMostSettingsFileBytes = std::size_t(16) << 20;

bool LooksLikeSettingsFile(const QByteArray& bytes, QString& why) {
    if (bytes.contains('\0')) {
        why = QStringLiteral("it is not a text file");
        return false;
    }
    int sections = 0;
    int lineNumber = 0;
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    for (const QByteArray& raw : text.split('\n')) {
        ++lineNumber;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            ++sections;
        } else if (!line.contains('=') || sections == 0) {
            why = QStringLiteral("line %1 is neither a [section] nor a key=value line").arg(lineNumber);
            return false;
        }
    }
    if (sections == 0) {
        why = QStringLiteral("it holds no [section]");
        return false;
    }
    return true;
}

}  // namespace

// ---- Drawing tools: the next shape only (the map returns to select mode after it) ----

static void SetDrawTool(TNorvikCanvas* map, int mode) {
    if (map == nullptr) return;
    map->DrawMode = mode;
    map->KeepDrawMode = false;
}

void TFNav::ToolButton10Click() { SetDrawTool(fcad, kDrawPoint); }
void TFNav::ToolButton9Click() { SetDrawTool(fcad, kDrawLine); }
void TFNav::ToolButton16Click() { SetDrawTool(fcad, kDrawRectangle); }
void TFNav::ToolButton14Click() { SetDrawTool(fcad, kDrawPolyline); }
void TFNav::ToolButton19Click() { SetDrawTool(fcad, kDrawEllipse); }
void TFNav::ToolButton15Click() { SetDrawTool(fcad, kDrawPolygon); }
void TFNav::ToolButton17Click() { SetDrawTool(fcad, kDrawSpline); }
void TFNav::ToolButton20Click() { SetDrawTool(fcad, kDrawArc); }
void TFNav::ToolButton18Click() { SetDrawTool(fcad, kDrawCircle); }

// ---- Zoom ----

void TFNav::ZoominClick() {
    if (fcad == nullptr) return;
    fcad->ZoomAt(0, 0.2, (fcad->ViewLeft + fcad->ViewRight) * 0.5, (fcad->ViewTop + fcad->ViewBottom) * 0.5);
}

void TFNav::ZoomoutClick() {
    if (fcad == nullptr) return;
    fcad->ZoomAt(0, -0.2, (fcad->ViewLeft + fcad->ViewRight) * 0.5, (fcad->ViewTop + fcad->ViewBottom) * 0.5);
}

void TFNav::ZoomextentsClick() {
    if (fcad) fcad->ZoomExtents();
}

void TFNav::ZoomwindowClick() {
    if (fcad) fcad->DrawMode = kZoomWindow;
}

void TFNav::ZoomdynamicClick() {
    if (fcad) fcad->DrawMode = kZoomDynamic;
}

// ---- Exit and Restart ----

void TFNav::bExitClick() {
    // Ends the program without the close query (no project save, no placements), but not
    // with files half-written: the survey files, logs and ports are closed and the workers
    // stopped first.
    ShutDownForExit();
    QCoreApplication::exit(-1);
}

void TFNav::ShutDownForExit() {
    if (realtimeRunning_) {
        StopRealtime();
    } else {
        for (TNorvikSerialGPS* r : {ZGPS1, ZSENSOR})
            if (r) r->Close();
        // Listening may have been started in the settings window without a survey.
        StopUdpInput();
    }
    // The NTRIP client's worker and output port go with its window.
    delete frmNTRIPSettings;
    delete screenshots_;  // joins the screenshot worker
    screenshots_ = nullptr;
    tScreenshot.stop();
}

void TFNav::bRestartClick() {
    // The new instance is started only once this one has closed and written its settings,
    // so it reads them as they are now.
    const QString program = RestartProgram.isEmpty() ? QCoreApplication::applicationFilePath() : RestartProgram;
    if (!close()) return;
    QString why;
    if (!nvs::StartProgramDetached(program, {}, &why))
        nvs::MessageSink::Show(QStringLiteral("The program could not be started again: %1").arg(why),
                               nvs::MessageKind::Error);
}

// ---- Keys ----

bool TFNav::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    (void)modifiers;
    switch (key) {
        case Qt::Key_Escape:
            LeaveBareMapOnEscape();
            CancelPendingSelection();
            return false;
        case Qt::Key_F2:
            if (fcad) fcad->CycleDepthOverlayCorner();
            return false;
        case Qt::Key_F3:
            if (fcad) fcad->CycleStatusBoxCorner();
            return false;
        case Qt::Key_F4:
            NextTrackingPoint();
            return false;
        case Qt::Key_F5:
            ShowSatelliteImage1Click();
            return false;
        case Qt::Key_Delete:
            bDelSelectedClick();
            return true;
        default:
            return false;
    }
}

void TFNav::LeaveBareMapOnEscape() { LeaveBareMap(); }

void TFNav::NextTrackingPoint() {
    const int count = static_cast<int>(nvs::VesselSensors.size());
    if (count == 0) return;
    int next = nvs::ActiveTrackingSensor + 1;
    if (next >= count) next = -1;
    nvs::ActiveTrackingSensor = next;
    const std::string text =
        next < 0 ? std::string("Tracking: GPS") : "Tracking: " + nvs::VesselSensors[static_cast<size_t>(next)].Name;
    SetStatusPanelText(0, QString::fromStdString(text));
    LogEvent(text);
}

// ---- Window openers ----

void TFNav::Parameters1Click() {
    if (FGPS) FGPS->show();
}
void TFNav::NavigationSettings1Click() {
    if (Navset) Navset->show();
}
void TFNav::OffsetsandValues1Click() {
    if (Offsets) Offsets->show();
}
void TFNav::VesselShape1Click() {
    if (FShape) FShape->show();
}
void TFNav::SoundVelocityProfile1Click() {
    if (fSVP) fSVP->show();
}
void TFNav::themeSelection1Click() {
    if (fTheme) fTheme->show();
}
void TFNav::LatencyWatchSet1Click() {
    if (fLatency) fLatency->show();
}
void TFNav::OpenLogFolder1Click() {
    if (fRealtime) fRealtime->btOpenLogFolder->click();
}
void TFNav::Generate1Click() {
    Save1Click();
    if (fRunline1 == nullptr) return;
    // A window already open stays where the user has it; it only comes to the front.
    if (fRunline1->isVisible()) {
        fRunline1->raise();
        fRunline1->activateWindow();
        return;
    }
    nvs::RestorePlaceAndSize(fRunline1);
    fRunline1->show();
}
void TFNav::tbRunlineClick() {
    if (fRunline1) fRunline1->show();
}

void TFNav::NorvikNTRIPClient1Click() {
    if (frmNTRIPSettings == nullptr) {
        frmNTRIPSettings = new TfrmNTRIPSettings(this);
        frmNTRIPSettings->setWindowFlag(Qt::Window);
        frmNTRIPSettings->setObjectName(QStringLiteral("frmNTRIPSettings"));
        frmNTRIPSettings->FormCreate();
    }
    // Corrections can go to the receiver's own port, and the caster gets the fix while it is current.
    if (ZGPS1 != nullptr && ZGPS1->Active())
        frmNTRIPSettings->SetGpsSerialPort(ZGPS1->PortHandle(), TNorvikSerialGPS::PortNameFromNumber(ZGPS1->Port));
    if (FixCurrent())
        frmNTRIPSettings->SetVesselPosition(Position.State().latitude, Position.State().longitude,
                                            Position.State().altitude,
                                            static_cast<std::uint64_t>(OwnFixAge.CurrentUntil()));
    frmNTRIPSettings->OpenedFromMenu = true;
    frmNTRIPSettings->show();
}

void TFNav::RemoteSupport1Click() {
    // Looked for beside the program, not in whatever folder it was started from.
    const QString tool = nvs::ProgramFolder() + QStringLiteral("NorvikUD");
    if (!QFileInfo(tool).isFile()) {
        nvs::MessageSink::Show(QStringLiteral("The remote support tool NorvikUD was not found in %1.\nIt is not "
                                              "installed with the program on Linux; install it there to use remote "
                                              "support.")
                                   .arg(nvs::ProgramFolder()),
                               nvs::MessageKind::Warning);
        return;
    }
    QString why;
    if (!nvs::StartProgramDetached(tool, {}, &why))
        nvs::MessageSink::Show(QStringLiteral("The remote support tool could not be started: %1").arg(why),
                               nvs::MessageKind::Warning);
}

// ---- On-screen keypads, over the bottom of this window ----

void TFNav::ShowNumericKeypad(QWidget* target) {
    if (NumericKeypad == nullptr) NumericKeypad = new TNorvikNumericKeypad(this);
    NumericKeypad->Target = target;
    NumericKeypad->move(width() - NumericKeypad->width() - 10, height() - NumericKeypad->height() - 10);
    NumericKeypad->show();
    NumericKeypad->raise();
}

void TFNav::ShowSimpleKeyboard(QWidget* target) {
    if (SimpleKeyboard == nullptr) SimpleKeyboard = new TNorvikSimpleKeyboard(this);
    SimpleKeyboard->Target = target;
    // Integer division truncates toward zero, also for a window narrower than the keyboard.
    SimpleKeyboard->move((width() - SimpleKeyboard->width()) / 2, height() - SimpleKeyboard->height() - 10);
    SimpleKeyboard->show();
    SimpleKeyboard->raise();
}

// ---- Tools menu and status bar ----

void TFNav::ImportOldNVS1Click() {
    // The import replaces the settings under a running survey's feet, and ends the program.
    if (realtimeRunning_) {
        nvs::MessageSink::Show(QStringLiteral("Stop realtime before importing an old settings file."),
                               nvs::MessageKind::Warning);
        return;
    }
    QFileDialog dialog(this, QStringLiteral("Import Old NVS INI File"));
    dialog.setObjectName(QStringLiteral("ImportOldNVSDialog"));
    dialog.setNameFilters({QStringLiteral("INI Files (*.ini)"), QStringLiteral("All Files (*)")});
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString source = dialog.selectedFiles().constFirst();
    // Only a regular file of a settings file's size: a named pipe or a device chosen by
    // mistake is refused at once, with the reason, and a file of no bytes is said to be empty
    // as every other way in says it.
    nvs::MappedFile in;
    if (!in.Open(source.toStdString(), kMostSettingsFileBytes, nvs::MappedFile::Empty::Refused)) {
        nvs::MessageSink::Show(QStringLiteral("The settings file %1 could not be read: %2. Nothing was imported.")
                                   .arg(source, QString::fromStdString(in.Failure())),
                               nvs::MessageKind::Error);
        return;
    }
    const QByteArray bytes(in.Bytes().data(), static_cast<qsizetype>(in.Bytes().size()));
    in.Close();
    QString why;
    if (!LooksLikeSettingsFile(bytes, why)) {
        nvs::MessageSink::Show(
            QStringLiteral("%1 is not a settings file: %2. Nothing was imported.").arg(source, why),
            nvs::MessageKind::Error);
        return;
    }
    // Workers that save their own settings when they stop do so now, before the import, so
    // nothing of the old settings is written over the imported file afterwards.
    ShutDownForExit();
    // Nor may a write of the old settings still on its way land over it.
    nvs::SettingsFile::Main().WaitForWrites();
    std::string error;
    if (!nvs::WriteWholeFile(nvs::IniFilePath(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                             &error)) {
        nvs::MessageSink::Show(QStringLiteral("Failed to copy INI file.\n%1").arg(QString::fromStdString(error)),
                               nvs::MessageKind::Error);
        return;
    }
    nvs::SettingsFile::Main().Reload();
    nvs::MessageSink::Show(QStringLiteral("INI file imported successfully. The application will now close."),
                           nvs::MessageKind::Information);
    QCoreApplication::exit(-1);
}

void TFNav::ClearSatelliteImageCahses1Click() {
    nvs::SatelliteTileProvider* imagery = fcad ? fcad->SatelliteImagery() : nullptr;
    const std::size_t inMemory = imagery ? imagery->Tiles().MemoryCache().Size() : 0;
    const QString folder = imagery ? imagery->Tiles().TileCacheFolder() : nvs::TileDiskCache::DefaultFolder();
    if (fcad) fcad->ClearTileCache();
    int failed = 0;
    const int onDisk = nvs::TileDiskCache(folder).Clear(&failed);
    QString text = QStringLiteral("Satellite image cache cleared: %1 tiles from memory and %2 tile files from %3.")
                       .arg(inMemory)
                       .arg(onDisk)
                       .arg(folder);
    if (failed > 0) text += QStringLiteral("\n%1 files could not be deleted.").arg(failed);
    nvs::MessageSink::Show(text, nvs::MessageKind::Information);
}

void TFNav::ShowSatelliteImage1Click() {
    if (fcad == nullptr) return;
    fcad->SetShowSatelliteImage(!fcad->GetShowSatelliteImage());
    const bool shown = fcad->GetShowSatelliteImage();
    SatelliteMapVisible = shown;
    if (QLabel* panel = StatusPanel(6)) {
        const QString text = shown ? QStringLiteral("MAP: ON") : QStringLiteral("MAP: OFF");
        panel->setText(text);
        SetStatusPanelWidth(6, QFontMetrics(sStatusBar->font()).horizontalAdvance(text) + 16);
    }
    nvs::SettingsBatch batch;
    batch.Ini().WriteBool("SETTINGS", "SatelliteMapVisible", shown);
}

void TFNav::sStatusBarClick(int x) {
    const QLabel* panel = StatusPanel(3);
    if (panel == nullptr || nvs::CurrentProjectFile.empty()) return;
    // Panel 3's extent as laid out, both edges inside.
    const int left = panel->geometry().left();
    const int right = left + panel->width();
    if (x < left || x > right) return;
    const QDir projectFolder = QFileInfo(QString::fromStdString(nvs::CurrentProjectFile)).absoluteDir();
    QDir above = projectFolder;
    const QString folder = above.cdUp() ? above.absolutePath() : projectFolder.absolutePath();
    if (nvs::NavigationHooks::OpenFolder)
        nvs::NavigationHooks::OpenFolder(folder.toStdString());
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
