// The main window's project commands: New, Open and Save As of the map's drawing, the
// project name in the status bar, and the copy of the selected shapes into the helmsman map.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

#include "canvas/DrawingFile.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "navigation/ProjectNames.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"

namespace {

// Open and Save As share these filters. The second one lets any file name through, so the
// extension proves nothing about the content; Open relies on LoadDrawing to refuse what is not a
// drawing.
const QString kProjectFilter = QStringLiteral("Norvik Vesta Sounder [*.nvpx] (*.nvpx);;All Files [*.*] (*)");

// The dialog's chosen file, empty when cancelled.
QString RunDialog(QFileDialog* dialog) {
    // A missing dialog, a cancel and an empty selection all come back as the same empty string, so
    // callers need a single isEmpty() test.
    if (dialog == nullptr || dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().first();
}

}  // namespace

// The path is stored before the panel count is checked, so the current project is known even while
// the status bar has fewer than four panels. Index 3 is the fourth panel.
void TFNav::SetCurrentProjectFile(const std::string& path) {
    nvs::CurrentProjectFile = path;
    if (static_cast<int>(panels_.size()) < 4) return;
    const QString folder = QString::fromStdString(nvs::ProjectPanelFolder(path));
    SetStatusPanelText(3, folder);
    // The panel follows its text: a folder name 130 pixels wide in the status bar's font gives a
    // panel of 150.
    SetStatusPanelWidth(3, QFontMetrics(sStatusBar->font()).horizontalAdvance(folder) + 20);
}

void TFNav::New1Click() {
    if (nvs::MessageSink::Show(QStringLiteral("Entire layout will be cleared! Continue?"),
                               nvs::MessageKind::Confirmation) != nvs::MessageAnswer::Yes)
        return;
    if (fcad == nullptr) return;
    // Here -1 clears the shapes of the whole map, not of one layer. That is why the other calls
    // test an id for >= 0 first: a layer that was not found would otherwise empty the drawing.
    fcad->DeleteLayerShapes(-1);
    fcad->ClearValueLabels();
    fcad->ClearMarkers();
    LogEvent("New layout - cleared all shapes");
    EnsureCanvasLayers();
    fcad->SetLayerTag(nvs::UserShapeLayerId, 15);
}

void TFNav::Open1Click() {
    if (OpenDialog1 == nullptr) {
        OpenDialog1 = new QFileDialog(this, QStringLiteral("Dialog Open"));
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    }
    // Set on each call, not just at creation, because the dialog is kept between uses while
    // ProjectFolder may have changed.
    OpenDialog1->setNameFilter(kProjectFilter);
    OpenDialog1->setDirectory(QString::fromStdString(nvs::ProjectFolder));
    const QString chosen = RunDialog(OpenDialog1);
    if (chosen.isEmpty() || fcad == nullptr) return;
    const std::string name = chosen.toStdString();
    // A file that is not a drawing must not pass for one: the map stays as it was and the
    // project name is not taken over.
    if (!fcad->LoadDrawing(name, true)) {
        const std::string why = nvs::DrawingFile::LastFailure();
        nvs::MessageSink::Show(QStringLiteral("The project could not be opened: %1\n%2")
                                   .arg(chosen, QString::fromStdString(why.empty() ? std::string("It holds no drawing.") : why)),
                               nvs::MessageKind::Error);
        return;
    }
    SetCurrentProjectFile(name);
    LogEvent("Opened file: " + name);
    // Layer ids need not be the same in the loaded drawing, so both are looked up again by name
    // before anything uses them. Boat and grid shapes that came with the file are then dropped.
    MainVesselLayerId = fcad->FindLayer("~~Norvik Vessel");
    if (MainVesselLayerId >= 0) fcad->DeleteLayerShapes(MainVesselLayerId);
    nvs::GridLayerId = fcad->FindLayer("Norvik Grid");
    if (nvs::GridLayerId >= 0) fcad->DeleteLayerShapes(nvs::GridLayerId);
    fcad->SetLayerTag(nvs::UserShapeLayerId, 15);
    EnsureCanvasLayers();
}

void TFNav::SaveAs1Click() {
    if (SaveDialog1 == nullptr) {
        SaveDialog1 = new QFileDialog(this, QStringLiteral("Dialog Save"));
        SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
        SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog1->setFileMode(QFileDialog::AnyFile);
    }
    SaveDialog1->setNameFilter(kProjectFilter);
    SaveDialog1->setDirectory(QString::fromStdString(nvs::ProjectFolder));
    const QString chosen = RunDialog(SaveDialog1);
    if (chosen.isEmpty() || fcad == nullptr) return;
    const std::string name = chosen.toStdString();
    // This has to come before SaveDrawing, or grid and boat would be written into the project.
    // They are gone from the map even when the save then fails.
    if (nvs::GridLayerId >= 0) fcad->DeleteLayerShapes(nvs::GridLayerId);
    if (MainVesselLayerId >= 0) fcad->DeleteLayerShapes(MainVesselLayerId);
    if (!fcad->SaveDrawing(name, false)) {
        // Nothing was written: neither the caption nor the log may say otherwise.
        nvs::MessageSink::Show(QStringLiteral("The project could not be saved: %1").arg(chosen), nvs::MessageKind::Error);
        return;
    }
    setWindowTitle(QStringLiteral("Norvik Vesta Sonda  <") + chosen + QStringLiteral(">"));
    LogEvent("Saved As: " + name);
}

void TFNav::CloneCanvasToHelm(bool keepHelmView) {
    if (HelmCanvas == nullptr || fcad == nullptr) return;
    // The helmsman's view is noted before the copy, which may move it, so that keepHelmView can
    // put it back at the end.
    const double l = HelmCanvas->ViewLeft, r = HelmCanvas->ViewRight, t = HelmCanvas->ViewTop,
                 b = HelmCanvas->ViewBottom;
    // The selection goes across in memory: no file another user or instance could swap.
    nvs::DrawingFile::Apply(*HelmCanvas, nvs::DrawingFile::Capture(*fcad, true), false);
    // Widening comes before the corridor is drawn, so it reaches the copied shapes but not the new
    // corridor.
    if (HelmRunlineThick) HelmCanvas->SetAllPenWidths(5);
    // A selection may include the boat. The layer is found by name because MainVesselLayerId is an
    // id of the main map.
    HelmCanvas->DeleteLayerShapesByName("~~Norvik Vessel");
    DrawHelmRunlineCorridor();
    if (keepHelmView)
        HelmCanvas->SetWorldWindow(l, t, r, b);
    else
        HelmCanvas->SetWorldWindow(fcad->ViewLeft, fcad->ViewTop, fcad->ViewRight, fcad->ViewBottom);
    HelmCanvas->Redraw();
}
