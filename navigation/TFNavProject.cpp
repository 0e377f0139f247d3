// The main window's automatic project save: the map's drawing under a name made from the date
// and the time of day in the start day's project folder, remembered for the next start.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <ctime>
#include <exception>

#include "canvas/DrawingFile.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "navigation/ProjectNames.h"
#include "navigation/TFNav.h"
#include "tools/SoundVelocityFiles.h"
#include "tools/TfSVP.h"

std::string TFNav::AutomaticProjectName() {
    // Date and time of day from one reading of the clock.
    return nvs::AutomaticProjectName(nvs::ProjectFolder, std::chrono::system_clock::now());
}

void TFNav::Save1Click() { SaveProject(); }

bool TFNav::SaveProject() {
    bool saved = true;
    try {
        const std::string name = AutomaticProjectName();
        if (fcad != nullptr) {
            // Grid and boat are drawn afresh from settings and fixes; a project never keeps them.
            if (nvs::GridLayerId >= 0) fcad->DeleteLayerShapes(nvs::GridLayerId);
            if (MainVesselLayerId >= 0) fcad->DeleteLayerShapes(MainVesselLayerId);
            QDir().mkpath(QFileInfo(QString::fromStdString(name)).absolutePath());
            if (fcad->SaveDrawing(name, false)) {
                nvs::AppendEventLog("Auto-saved: " + name, nvs::EventsLogPath());
                // The empty map left by a project that did not open is no project: the next
                // start must try that file again, not open this one.
                if (UnopenedProject.empty() || fcad->ShapeCount() > 0) {
                    UnopenedProject.clear();
                    // Written by the writing thread; a failure is told when it is known.
                    nvs::SettingsBatch batch;
                    batch.Ini().WriteString("FILE", "Last File Saved       ", name);
                }
                setWindowTitle(QStringLiteral("Norvik Vesta Sonda - ") + QString::fromStdString(name));
            } else {
                // The surveyor must know the map was not kept; the next save tries again.
                saved = false;
                QString text = QStringLiteral("Project could not be saved: %1").arg(QString::fromStdString(name));
                if (!nvs::DrawingFile::LastFailure().empty())
                    text += QStringLiteral(" (%1)").arg(QString::fromStdString(nvs::DrawingFile::LastFailure()));
                AddMessage(text, true);
                LogEvent(text.toStdString());
            }
        }
    } catch (const std::exception&) {
        // Saving on its own must never stop a close or a start.
        saved = false;
    }
    try {
        if (fSVP != nullptr && fSVP->cUseSVP != nullptr && fSVP->cUseSVP->isChecked()) {
            QDir().mkpath(QString::fromStdString(nvs::SvpFolder));
            const std::string error =
                nvs::SoundVelocityFiles::SaveDatedLists(fSVP->Lists(), nvs::SvpFolder, nvs::DateFolderName());
            if (!error.empty()) {
                const QString text = QStringLiteral("Sound-velocity profile could not be saved: %1")
                                         .arg(QString::fromStdString(error));
                AddMessage(text, true);
                LogEvent(text.toStdString());
            }
        }
    } catch (const std::exception&) {
    }
    return saved;
}
