// The depth road of the main window: the sounder's line handler (parse, correct, alert,
// survey rows), the sounder's report handlers and the echogram timer.
#include <QLabel>
#include <QStatusBar>
#include <QFontMetrics>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "canvas/NorvikCanvas.h"
#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/DepthAlert.h"
#include "navigation/DepthCorrection.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "platform/TickCount.h"
#include "gnss/TFGPS.h"
#include "tools/TfRealtime.h"
#include "tools/TfWaterfal.h"
#include "tools/TfJoystick.h"
#include "tools/TfSVP.h"
#include <QPlainTextEdit>
#include <QGroupBox>

namespace {

QColor Bgr(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
const QString kNoDepth = QStringLiteral("--.--");

}  // namespace

void TFNav::ZSENSORNewCommand(QObject* Sender, const std::string& line) {
    (void)Sender;
    // 1. Any line, whatever it holds, is a sign of life.
    // Never 0 (0 means no line yet) and never ahead of the clock.
    LastDepthTick = std::max<std::uint64_t>(nvs::TickCount(), 1);
    ++SounderLines;
    SounderTimeoutReported = false;
    // 2. The first line after Start or after a silence brings the depth displays up.
    if (!DepthDataSeen) {
        if (fWaterfal) fWaterfal->show();
        Panel.depthFramesVisible = true;
        if (fRealtime) {
            fRealtime->DepthFrameHi->show();
            const std::string format = FGPS ? FGPS->cSBESMessage->currentText().toStdString() : inputs_.sounderFormat;
            if (nvs::DepthSentenceParser::HasLowDepth(format)) fRealtime->DepthFrameLo->show();
        }
        DepthDataSeen = true;
    }
    // 3. Monitor.
    if (FGPS != nullptr && FGPS->isVisible() && MonitorLive) FGPS->MemoSensor->appendPlainText(QString::fromStdString(line));
    // 4.
    Panel.depthColor = Bgr(0x00FF00);
    // 5-6. Numbers typed into other windows: last good values, each fault reported once.
    DepthAlertLevel = Checked(depthAlert_, inputs_.depthAlert, "Depth alert");
    const double draft = Checked(draft_, inputs_.draft, "Transducer draft");
    // The format and pattern shown now: a change takes effect with the next line.
    if (FGPS != nullptr) {
        inputs_.sounderFormat = FGPS->cSBESMessage->currentText().toStdString();
        inputs_.sounderPattern = FGPS->eSBESFormat->text().toStdString();
    }
    const std::string& format = inputs_.sounderFormat;
    const std::string& pattern = inputs_.sounderPattern;

    // 7-8.
    const nvs::DepthSentenceParser::Result r = depthParser_.Parse(format, pattern, line);
    if (r.outcome == nvs::DepthSentenceParser::Outcome::Ignored) return;
    if (!depthParser_.PatternError().empty())
        ReportProblem(QStringLiteral("sounder-pattern"),
                      QStringLiteral("The sounder pattern \"%1\" cannot be used: %2")
                          .arg(QString::fromStdString(pattern), QString::fromStdString(depthParser_.PatternError())));
    else
        ClearProblem(QStringLiteral("sounder-pattern"));

    double rowVelocity = SoundVelocity;
    if (r.outcome == nvs::DepthSentenceParser::Outcome::Parsed) {
        // 9. Battery of the "Norvik SMT" sounder.
        if (r.hasBattery && fJoystick != nullptr) fJoystick->ShowBatteryValue(r.battery);
        // 10. The line as received.
        if (panels_.size() >= 6) {
            const QString text = QString::fromStdString(line);
            SetStatusPanelText(5, text);
            StatusPanel(5)->setFixedWidth(QFontMetrics(sStatusBar->font()).horizontalAdvance(text) + 20);
        }
        // 11-12. Sound velocity (single value, or the profile in use) and draft.
        const std::vector<double>* column = fSVP != nullptr ? fSVP->ProfileInUse() : nullptr;
        const nvs::DepthCorrection::Result c = nvs::DepthCorrection::Correct(r.rawHigh, r.rawLow, SoundVelocity, draft, column);
        if (c.high.beyondProfile || c.low.beyondProfile)
            ReportProblem(QStringLiteral("profile-depth"),
                          QStringLiteral("Depths below the sound-velocity profile are corrected with its deepest value."));
        TrueDepthHigh = c.high.corrected ? c.high.trueDepth : 0.0;
        TrueDepthLow = c.low.corrected ? c.low.trueDepth : 0.0;
        rowVelocity = c.rowVelocity;
        Panel.depthHigh = c.high.corrected ? QString::fromStdString(nvs::FixedText(TrueDepthHigh, 2)) : kNoDepth;
        Panel.depthLow = c.low.corrected ? QString::fromStdString(nvs::FixedText(TrueDepthLow, 2)) : kNoDepth;
        // 13. Depth alert, while the position receiver's port is open.
        NewDepthReady = true;
        const nvs::MapBackground b = nvs::DepthAlert::Decide(bRealtime->isChecked(), TrueDepthHigh, DepthAlertLevel);
        if (fcad && b != nvs::MapBackground::Unchanged) {
            const unsigned colour = b == nvs::MapBackground::Alert ? 0x0000FFu : inputs_.mapColor;
            if (fcad->BackgroundColor != colour) fcad->SetBackgroundColor(colour);
            fcad->Repaint();
        }
    } else {
        // 14. Corrupt line.
        TrueDepthHigh = 0;
        TrueDepthLow = 0;
        Panel.depthHigh = kNoDepth;
        Panel.depthLow = kNoDepth;
        if (panels_.size() >= 6) {
            const QString text = QStringLiteral("[CORRUPT] ") + QString::fromStdString(line);
            SetStatusPanelText(5, text);
            StatusPanel(5)->setFixedWidth(QFontMetrics(sStatusBar->font()).horizontalAdvance(text) + 20);
        }
    }

    ShowPanel();
    // 15. Survey rows: one per line with a raw high-frequency depth, with the position and
    // corrections in force now.
    if (!Survey) return;
    nvs::SurveyRow row;
    row.time = nvs::SurveyTime::Now();
    row.latitude = FixLatitude;
    row.longitude = FixLongitude;
    row.easting = nvs::FixEasting;
    row.northing = nvs::FixNorthing;
    row.trueDepthHigh = TrueDepthHigh;
    row.trueDepthLow = TrueDepthLow;
    row.rawDepthHigh = r.rawHigh;
    row.rawDepthLow = r.rawLow;
    row.formatName = format;
    row.soundVelocity = rowVelocity;
    row.transducerDraft = TransducerDraft;
    row.fixQuality = Position.State().fixQuality;
    row.rtkAntennaHeight = Position.State().rtkAntennaElevation;
    row.manualTide = TideHeight;
    row.rtkTide = Position.State().rtkTide;
    const nvs::SurveyFileWriter::Outcome out = Survey->WriteLine(r.rawHigh != 0 ? &row : nullptr);
    if (out.csvWritten) NewDepthReady = true;
    if (out.failure.empty())
        ClearProblem(QStringLiteral("survey-files"));
    else if (out.firstFailure)
        ReportProblem(QStringLiteral("survey-files"),
                      QStringLiteral("Survey rows are not being written: %1").arg(QString::fromStdString(out.failure)));
}

void TFNav::ZSENSORTimeout(QObject* Sender) {
    (void)Sender;
    const std::string message = "Sensor TimeOut.";
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), true);
    LogEvent(message);
    Panel.depthColor = Bgr(0x0000FF);
}

void TFNav::ZSENSORIdle(QObject* Sender) {
    (void)Sender;
    const std::string message = "Sensor timeout! Check your connection to the Sensor.";
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), true);
    LogEvent(message);
    Panel.depthColor = Bgr(0x0000FF);
}

void TFNav::ZSENSORConnect(QObject* Sender, int port) {
    (void)Sender;
    const std::string message = "Connected to NMEA Sensor on " + TNorvikSerialGPS::PortNameFromNumber(port);
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), true);
    LogEvent(message);
}

void TFNav::ZSENSORDisconnect(QObject* Sender, int port) {
    (void)Sender;
    const std::string message = "Disconnected from NMEA Sensor on " + TNorvikSerialGPS::PortNameFromNumber(port);
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), true);
    LogEvent(message);
}

void TFNav::tEchogramTimer() {
    // 1. Silence rule: reported once per silence of more than 5000 ms.
    if (!SounderTimeoutReported && SounderOpenTick != 0) {
        const std::uint64_t reference = LastDepthTick != 0 ? LastDepthTick : SounderOpenTick;
        const std::uint64_t now = nvs::TickCount();
        if (now > reference && now - reference > 5000) {
            SounderTimeoutReported = true;
            if (fWaterfal) fWaterfal->hide();
            Panel.depthHigh = kNoDepth;
            Panel.depthLow = kNoDepth;
            TrueDepthHigh = 0;
            TrueDepthLow = 0;
            DepthDataSeen = false;
            ZSENSORTimeout(this);
            ShowPanel();
        }
    }
    const bool open = ZSENSOR != nullptr && ZSENSOR->Active();
    // 2. The echogram shows exactly while high-frequency depths arrive.
    if (open) {
        if (TrueDepthHigh <= 0.0001) {
            if (fWaterfal && fWaterfal->isVisible()) fWaterfal->hide();
            Panel.depthHigh = kNoDepth;
            Panel.depthLow = kNoDepth;
        } else if (fWaterfal && !fWaterfal->isVisible() && DepthDataSeen) {
            fWaterfal->show();
        }
    }
    // 3. One column per tick at most: the last depth.
    if (NewDepthReady && open && TrueDepthHigh > 0.0001 && std::isfinite(TrueDepthHigh)) DrawEchogramColumn(TrueDepthHigh);
    NewDepthReady = false;
}

void TFNav::DrawEchogramColumn(double depth) {
    // The echogram window keeps the history (held to 1..200 columns whatever its stored
    // width says) and paints it.
    ++EchogramDraws;
    if (fWaterfal != nullptr) fWaterfal->DrawEchogram(depth, 0.0, 50.0, fWaterfal->DataWidth);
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
