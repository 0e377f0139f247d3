// The depth road of the main window: the sounder receiver's events and the echogram timer
// handed to the depth unit (navigation/RealtimeDepth), which parses, corrects, alerts, writes
// the survey rows and draws the echogram. This file only connects it to the window.
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "platform/TickCount.h"
#include <algorithm>
#include "tools/TfRealtime.h"
#include "tools/TfWaterfal.h"

void TFNav::BindDepthRoad() {
    Depth.Position = [this] { return DepthRowPosition(); };
    Depth.StartHeldDown = [this] { return bRealtime->isChecked(); };
    Depth.SounderPortOpen = [this] { return ZSENSOR != nullptr && ZSENSOR->Active(); };
    Depth.ShowSounderLine = [this](const QString& text) {
        if (panels_.size() < 6) return;
        SetStatusPanelText(5, text);
        SetStatusPanelWidth(5, QFontMetrics(sStatusBar->font()).horizontalAdvance(StatusPanelText(5)) + 20);
    };
    Depth.EchoToMonitor = [this](const std::string& line) {
        if (FGPS != nullptr && FGPS->isVisible() && MonitorLive)
            FGPS->MemoSensor->appendPlainText(QString::fromStdString(line));
    };
    Depth.NormalMapBackground = [this] { return ReadRealtimeInputs().mapColor; };
}

nvs::PositionSnapshot TFNav::DepthRowPosition() {
    // One snapshot when the line arrives: latitude, longitude and grid position of the same
    // GGA (the pipeline projects every fix as it comes), never the map tick's grid position,
    // which may belong to an older fix. Without a current fix now (silence, a lost receiver, a
    // GGA without a fix, or a fix that has aged while other sentences still came) the row
    // says so. Current when the depth arrived: lines handled late, behind a backlog, take the
    // fix that was current then, not the one that happens to be current when they are handled.
    const nvs::PositionState& st = Position.State();
    nvs::PositionSnapshot p;
    const std::int64_t at = static_cast<std::int64_t>(LastDepthTick != 0 ? LastDepthTick : nvs::TickCount());
    p.fixValid = st.fixValid && OwnFixAge.Current(at);
    p.altitude = st.altitude;
    p.ggaTime = st.ggaTimeText;
    p.heading = st.heading;
    p.speedKnots = st.speedKnots;
    p.hasRtk = st.hasRtk;
    p.rtkAntennaElevation = st.rtkAntennaElevation;
    p.rtkTide = st.rtkTide;
    if (!p.fixValid) return p;
    p.latitude = st.latitude;
    p.longitude = st.longitude;
    p.fixQuality = st.fixQuality;
    const std::optional<nvs::GridPosition>& grid = Position.CurrentGrid();
    if (grid) {
        p.easting = grid->easting;
        p.northing = grid->northing;
        p.hasGrid = true;
    }
    return p;
}

void TFNav::SyncDepthState() {
    TrueDepthHigh = Depth.TrueDepthHigh();
    TrueDepthLow = Depth.TrueDepthLow();
    DepthAlertLevel = Depth.DepthAlertLevel();
    NewDepthReady = Depth.NewDepthReady();
    DepthDataSeen = Depth.DepthDataSeen();
    SounderTimeoutReported = Depth.SounderTimeoutReported();
}

void TFNav::ZSENSORNewCommand(QObject* Sender, const std::string& line) {
    // The depth's age counts from when its line arrived, not from when it is handled here.
    const auto* receiver = qobject_cast<const TNorvikSerialGPS*>(Sender);
    const std::uint64_t arrived = receiver != nullptr && receiver->LineArrivedAt() != 0 ? receiver->LineArrivedAt()
                                                                                       : nvs::TickCount();
    LastDepthTick = std::max<std::uint64_t>(arrived, 1);
    ++SounderLines;
    Depth.OnSounderLine(line);
    SyncDepthState();
}

void TFNav::tEchogramTimer() {
    Depth.OnEchogramTick();
    SyncDepthState();
}

void TFNav::ZSENSORTimeout(QObject* Sender) {
    (void)Sender;
    Depth.ReportSounderTimeout();
}

void TFNav::ZSENSORIdle(QObject* Sender) {
    (void)Sender;
    Depth.ReportSounderIdle();
}

void TFNav::ZSENSORConnect(QObject* Sender, int port) {
    (void)Sender;
    Depth.ReportSounderConnect(port);
}

void TFNav::ZSENSORDisconnect(QObject* Sender, int port) {
    (void)Sender;
    Depth.ReportSounderDisconnect(port);
    // The Start button no longer looks held down; Stop is not run (the position receiver may
    // still be recording).
    const QSignalBlocker quiet(bRealtime);
    bRealtime->setChecked(false);
}

void TFNav::ConnectIconClick() {
    if (FGPS) FGPS->show();
}

void TFNav::mRealtimeWindow1Click() {
    if (fRealtime) fRealtime->show();
}

void TFNav::Echogram1Click() {
    if (ZSENSOR != nullptr && ZSENSOR->Active()) {
        if (fWaterfal) fWaterfal->show();
    } else {
        nvs::MessageSink::ShowMessage(QStringLiteral("Sensor is not connected. Connect sensor to view waterfall."));
    }
}
