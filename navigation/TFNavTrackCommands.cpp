// Event marks, track clearing by fix class, clearing the user's shapes, selection by polygon
// with deletion, and the follow switches of the main window.
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>

#include "canvas/NorvikCanvas.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "navigation/EventRecord.h"
#include "navigation/TFNav.h"
#include "platform/AppendFile.h"
#include "platform/MessageSink.h"
#include "tools/TfRealtime.h"

namespace {

bool AskYes(const QString& question) {
    return nvs::MessageSink::Show(question, nvs::MessageKind::Confirmation) == nvs::MessageAnswer::Yes;
}

}  // namespace

void TFNav::btEventAddClick() {
    // The mark and its record come before the counter is stored: a settings file that cannot
    // be written must not cost the surveyor the event itself.
    nvs::SettingsBatch batch;
    const int n = batch.Ini().ReadInteger("EVENTS", "Event Number", 0) + 1;
    batch.Ini().WriteInteger("EVENTS", "Event Number", n);
    if (fcad) fcad->AddMarker(nvs::FixEasting, nvs::FixNorthing, n);
    const std::string hi = fRealtime ? fRealtime->lDepthHi->text().toStdString() : std::string("--.--");
    const std::string lo = fRealtime ? fRealtime->lDepthLo->text().toStdString() : std::string("--.--");
    const std::string record = nvs::EventRecordText(n, nvs::DateTimeText(), nvs::FixEasting, nvs::FixNorthing, hi, lo,
                                                    GridHeading);
    nvs::AppendFile log;
    if (log.Open(nvs::EventsLogPath())) {
        // A record that does not reach the file must not go unnoticed: the mark is on the
        // map and the counter moved on, but the surveyor's written record is missing.
        if (!log.Append(record))
            AddMessage(QStringLiteral("Event %1 could not be written to the Events log: %2")
                           .arg(n)
                           .arg(QString::fromStdString(log.Error())),
                       true);
        log.Close();
    } else {
        AddMessage(QStringLiteral("Event %1 could not be written to the Events log: %2")
                       .arg(n)
                       .arg(QString::fromStdString(log.Error())),
                   true);
    }
    // The counter stays in memory, so the marks of this run keep counting on; it is stored
    // again with the next mark or the next write of the settings. The writing thread stores
    // it: a mark must not hold the map while the disk flushes the file.
    QPointer<TFNav> self(this);
    batch.Save([self, n](const std::string& failure) {
        if (self == nullptr) return;
        if (failure.empty()) {
            self->ClearProblem(QStringLiteral("event-counter"));
            return;
        }
        self->ReportProblem(QStringLiteral("event-counter"),
                            QStringLiteral("Event %1 is marked, but its number could not be stored: %2 After a "
                                           "restart the numbering may repeat.")
                                .arg(n)
                                .arg(QString::fromStdString(failure)));
    });
}

void TFNav::btEventResetClick() {
    if (!AskYes(QStringLiteral("Event ID will restart from 1 again. Continue?"))) return;
    nvs::SettingsBatch batch;
    batch.Ini().WriteInteger("EVENTS", "Event Number", 0);
    LogEvent("Event number was reset.");
}

void TFNav::ClearTrackLayer(const char* question, const char* layer, const char* logText) {
    if (!AskYes(QString::fromLatin1(question))) return;
    if (fcad == nullptr) return;
    const int id = fcad->FindLayer(layer);
    if (id < 0) return;
    fcad->DeleteLayerShapes(id);
    fcad->Redraw();
    LogEvent(logText);
}

// Each question names the fix class its button clears (track_fix holds quality 4, track_float
// 2, 3 and 5, track_nofix every other quality).
void TFNav::tbFixedClick() {
    ClearTrackLayer("Fixed (RTK fix) tracking points to be cleared. Continue?", "track_fix",
                    "Cleared Fixed tracklines");
}

void TFNav::tbFloatClick() {
    ClearTrackLayer("Float/DGPS tracking points to be cleared. Continue?", "track_float",
                    "Cleared Float/DGPS tracklines");
}

void TFNav::tbAutoClick() {
    ClearTrackLayer("Autonomous/NoFix tracking points to be cleared. Continue?", "track_nofix",
                    "Cleared NoFix tracklines");
}

void TFNav::ToolButton11Click() {
    if (!AskYes(QStringLiteral("User added shapes to be deleted! Continue?"))) return;
    // A missing user layer must not turn into "every shape of the map".
    if (fcad && nvs::UserShapeLayerId >= 0) fcad->DeleteLayerShapes(nvs::UserShapeLayerId);
}

void TFNav::ArmSelectionPolygon(const QString& prompt) {
    if (fcad == nullptr) return;
    int poly = fcad->FindLayer("Norvik_SelectPoly");
    if (poly >= 0)
        fcad->DeleteLayerShapes(poly);
    else
        poly = fcad->AddLayer("Norvik_SelectPoly");
    fcad->CurrentLayer = poly;
    fcad->DrawMode = 6;
    fcad->KeepDrawMode = false;
    if (!panels_.empty()) SetStatusPanelText(0, prompt);
}

void TFNav::bMouseSelectClick() {
    TrackSelectPending = false;
    ShapeSelectPending = true;
    ArmSelectionPolygon(QStringLiteral("Draw polygon to select shapes (right-click to finish)"));
}

void TFNav::bSelectTracksClick() {
    TrackDeleteLocked = false;
    if (QAction* a = findChild<QAction*>(QStringLiteral("Deletetracksselected1"))) a->setShortcut(QKeySequence::Delete);
    TrackSelectPending = true;
    ArmSelectionPolygon(QStringLiteral("Draw polygon to select tracks (right-click to finish)"));
}

void TFNav::bDelSelectedClick() {
    if (fcad && fcad->CountSelected() > 0) {
        fcad->DeleteSelected();
        fcad->Invalidate();
    }
    TrackDeleteLocked = true;
}

void TFNav::Deletetracksselected1Click() {
    if (TrackDeleteLocked) return;
    if (fcad && fcad->CountSelected() > 0) {
        fcad->DeleteSelected();
        fcad->Invalidate();
    }
}

void TFNav::bFollowVesselClick() {
    FollowVessel = true;
    if (CenterTarget < 0) CenterTarget = 0;
    // Choosing a checked item again unchecks it: the marks follow the state, not the click.
    if (Followvessel1) Followvessel1->setChecked(true);
    if (Donotfollowvessel1) Donotfollowvessel1->setChecked(false);
}

void TFNav::ToolButton13Click() {
    FollowVessel = false;
    if (Followvessel1) Followvessel1->setChecked(false);
    if (Donotfollowvessel1) Donotfollowvessel1->setChecked(true);
}

void TFNav::CancelPendingSelection() {
    // Escape takes back a selection: the shapes the polygon picked are no longer selected, so
    // a later Delete removes nothing. The polygon tool stays armed; a polygon drawn after it
    // selects nothing, as no selection is pending any more.
    for (bool* pending : {&TrackSelectPending, &ShapeSelectPending}) {
        if (!*pending) continue;
        *pending = false;
        if (fcad != nullptr) fcad->ClearSelectionFlags();
        if (!panels_.empty()) SetStatusPanelText(0, QString());
    }
}
