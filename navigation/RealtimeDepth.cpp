#include "navigation/RealtimeDepth.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/DecimalText.h"
#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/SounderFormat.h"
#include "gnss/TFGPS.h"
#include "platform/MessageSink.h"
#include "tools/NavigationHooks.h"
#include "tools/RealtimeHooks.h"
#include "tools/TFMsg.h"
#include "tools/TNavset.h"
#include "tools/TfJoystick.h"
#include "tools/TfRealtime.h"
#include "tools/TfSVP.h"
#include "tools/TfWaterfal.h"

namespace nvs {

namespace {

std::string XyzPath() { return XyzFolder + StartDateText + " Simple XYZ.csv"; }

}  // namespace

RealtimeDepth::RealtimeDepth(QObject* parent)
    : QObject(parent), storedOffsets_(TOffsets::StoredValues()), inForce_(storedOffsets_) {
    Offsets();  // the stored velocity becomes the last plausible one
}

RealtimeDepth::~RealtimeDepth() {
    if (writer_) writer_->Close();
}

std::int64_t RealtimeDepth::Now() const {
    if (MonotonicMs) return MonotonicMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int RealtimeDepth::EchogramInterval(int requested) { return std::max(kMinimumEchogramInterval, requested); }

std::string RealtimeDepth::CurrentFormat() const {
    if (FormatName) return FormatName();
    if (FGPS != nullptr && FGPS->cSBESMessage != nullptr) return FGPS->cSBESMessage->currentText().toStdString();
    return {};
}

std::string RealtimeDepth::CurrentPattern() const {
    if (Pattern) return Pattern();
    if (FGPS != nullptr && FGPS->eSBESFormat != nullptr) return FGPS->eSBESFormat->text().toStdString();
    return {};
}

bool RealtimeDepth::PortOpen() const {
    if (SounderPortOpen) return SounderPortOpen();
    return RealtimeHooks::SounderPortOpen && RealtimeHooks::SounderPortOpen();
}

TOffsets::OffsetValues RealtimeDepth::Offsets() {
    // The values in force when the depth arrives. While the offsets window is open, what is
    // typed there is not yet in force (a tide of "0.3" on its way to "0.35" must not reach a
    // row); it counts once accepted: stored by the window's Realtime button, or the window
    // closed. Hidden, the window's last good numbers; before it exists, the stored values.
    if (::Offsets == nullptr)
        inForce_ = storedOffsets_;
    else if (!::Offsets->isVisible())
        inForce_ = ::Offsets->Values();
    TOffsets::OffsetValues v = inForce_;
    if (v.soundVelocity >= kLowestVelocity && v.soundVelocity <= kHighestVelocity)
        lastPlausibleVelocity_ = v.soundVelocity;
    else
        v.soundVelocity = lastPlausibleVelocity_;
    return v;
}

void RealtimeDepth::Start(bool sounderEnabled) {
    // The stored values are the accepted ones (the offsets window's Realtime button stores
    // what it checked before it starts).
    storedOffsets_ = TOffsets::StoredValues();
    inForce_ = storedOffsets_;
    Offsets();
    if (!writer_) writer_ = std::make_unique<SurveyFileWriter>(SurveyCsvPath, XyzPath());
    if (sounderEnabled) {
        watchdogArmed_ = true;
        sounderOpenTick_ = Now();
        timeoutReported_ = false;
    }
    if (fRealtime != nullptr) {
        fRealtime->DepthFrameHi->hide();
        fRealtime->DepthFrameLo->hide();
    }
    beyondProfileWarned_ = false;
    refusedSince_.reset();
    refusalReported_ = false;
    running_ = true;
}

void RealtimeDepth::Stop() {
    depthDataSeen_ = false;
    lineSinceStart_ = false;
    lastDepthTick_ = 0;
    watchdogArmed_ = false;
    sounderOpenTick_ = 0;
    timeoutReported_ = false;
    trueDepthHigh_ = 0.0;
    trueDepthLow_ = 0.0;
    newDepthReady_ = false;
    if (fWaterfal != nullptr) fWaterfal->hide();
    // After Stop no depth is current: the panel shows none, in the colour of a silent sounder.
    if (fRealtime != nullptr) {
        fRealtime->lDepthHi->setText(QStringLiteral("--.--"));
        fRealtime->lDepthLo->setText(QStringLiteral("--.--"));
        TfRealtime::SetGroupColor(fRealtime->DepthFrameHi, kFrameSilent);
        TfRealtime::SetGroupColor(fRealtime->DepthFrameLo, kFrameSilent);
    }
    if (writer_) writer_->Close();
    running_ = false;
}

void RealtimeDepth::ShowDepthLabels(const QString& high, const QString& low) {
    if (fRealtime == nullptr) return;
    if (!high.isNull()) fRealtime->lDepthHi->setText(high);
    if (!low.isNull()) fRealtime->lDepthLo->setText(low);
}

void RealtimeDepth::SetMapBackground(unsigned color) {
    if (!mapBackground_ || *mapBackground_ != color) {
        mapBackground_ = color;
        if (NavigationHooks::SetMapBackground) NavigationHooks::SetMapBackground(color);
        // Only a change of colour needs the map drawn again; a repaint for every sounder line
        // would hold the GUI thread for a whole map picture at 20 lines a second.
        if (NavigationHooks::RepaintMainMap) NavigationHooks::RepaintMainMap();
    }
}

void RealtimeDepth::WarnLater(const QString& text) {
    // Shown once the line is handled: a message box's own loop must not run inside the
    // handler while further sounder lines arrive.
    // Not modal either: Stop must stay usable while the message waits to be read.
    QTimer::singleShot(0, this, [text] { MessageSink::Notify(text, MessageKind::Warning); });
}

void RealtimeDepth::OnSounderLine(const std::string& line) {
    // Sounder activity, whatever the line holds. The position is taken now: the row
    // carries the fix in force when its depth arrived.
    lastDepthTick_ = Now();
    lineSinceStart_ = true;
    timeoutReported_ = false;
    const PositionSnapshot position = Position ? Position() : PositionSnapshot{};
    const std::string format = CurrentFormat();

    // The first line after Start or after a silence shows the depth frames and the echogram.
    if (!depthDataSeen_) {
        if (fWaterfal != nullptr) fWaterfal->show();
        if (fRealtime != nullptr) {
            fRealtime->DepthFrameHi->show();
            if (DepthSentenceParser::HasLowDepth(format)) fRealtime->DepthFrameLo->show();
        }
        depthDataSeen_ = true;
    }
    // Echoed into the settings window's monitor.
    if (EchoToMonitor) EchoToMonitor(line);
    // Lime frames: depths are arriving.
    if (fRealtime != nullptr) {
        TfRealtime::SetGroupColor(fRealtime->DepthFrameHi, kFrameLive);
        TfRealtime::SetGroupColor(fRealtime->DepthFrameLo, kFrameLive);
    }
    // Alert level and offsets: checked when they were typed, the last good ones used.
    if (Navset != nullptr) depthAlertLevel_ = Navset->DepthAlertValue();
    const TOffsets::OffsetValues offsets = Offsets();
    const std::vector<double>* column = fSVP != nullptr ? fSVP->ProfileInUse() : nullptr;

    // The line read with the chosen sounder format's pattern.
    const std::string pattern = CurrentPattern();
    DepthSentenceParser::Result parsed = parser_.Parse(format, pattern, line);
    if (parsed.outcome == DepthSentenceParser::Outcome::Ignored) {
        NoteRefusal(line, format, pattern, parsed.reason);
        return;
    }
    // Sound velocity and transducer draft applied. A depth no ocean has (or one that
    // overflows when corrected) is no sounding: the line is corrupt and none of its numbers
    // reaches a row.
    DepthCorrection::Result c;
    if (parsed.outcome == DepthSentenceParser::Outcome::Parsed) {
        c = DepthCorrection::Correct(parsed.rawHigh, parsed.rawLow, offsets.soundVelocity, offsets.draft, column);
        if (c.Impossible()) {
            parsed.outcome = DepthSentenceParser::Outcome::Corrupt;
            parsed.rawHigh = parsed.rawLow = 0.0;
            parsed.reason = "The depth lies beyond any ocean.";
        }
    }

    if (parsed.outcome == DepthSentenceParser::Outcome::Parsed)
        refusedSince_.reset();
    else
        NoteRefusal(line, format, pattern, parsed.reason);

    double rowVelocity = offsets.soundVelocity;
    if (parsed.outcome == DepthSentenceParser::Outcome::Parsed) {
        // Battery level, from sounders that send it.
        if (parsed.hasBattery && fJoystick != nullptr) fJoystick->ShowBatteryValue(parsed.battery);
        // The line as received, in the status bar.
        if (ShowSounderLine) ShowSounderLine(QString::fromLatin1(line.data(), int(line.size())));
        trueDepthHigh_ = c.high.corrected ? c.high.trueDepth : 0.0;
        trueDepthLow_ = c.low.corrected ? c.low.trueDepth : 0.0;
        rowVelocity = c.rowVelocity;
        ShowDepthLabels(c.high.corrected ? QString::fromStdString(FixedText(trueDepthHigh_, 2))
                                         : QString::fromLatin1(kNoDepthText),
                        c.low.corrected ? QString::fromStdString(FixedText(trueDepthLow_, 2))
                                        : QString::fromLatin1(kNoDepthText));
        if ((c.high.beyondProfile || c.low.beyondProfile) && !beyondProfileWarned_) {
            beyondProfileWarned_ = true;
            WarnLater(QStringLiteral("The depth lies below the sound-velocity profile; the profile's deepest "
                                     "value is used. Extend the profile to the survey's depth."));
        }
        // Depth alert: the map turns red at or above the alert level while realtime runs.
        newDepthReady_ = true;
        switch (DepthAlert::Decide(StartHeldDown && StartHeldDown(), trueDepthHigh_, depthAlertLevel_)) {
            case MapBackground::Alert:
                SetMapBackground(kAlertBackground);
                break;
            case MapBackground::Normal:
                SetMapBackground(NormalMapBackground                  ? NormalMapBackground()
                                 : RealtimeHooks::MapBackgroundColor ? RealtimeHooks::MapBackgroundColor()
                                                                     : kDefaultMapBackground);
                break;
            case MapBackground::Unchanged:
                break;
        }
    } else {
        // A line that could not be read: no depth, and the line shown for what it was.
        trueDepthHigh_ = 0.0;
        trueDepthLow_ = 0.0;
        ShowDepthLabels(QString::fromLatin1(kNoDepthText), QString::fromLatin1(kNoDepthText));
        if (ShowSounderLine)
            ShowSounderLine(QStringLiteral("[CORRUPT] ") + QString::fromLatin1(line.data(), int(line.size())));
    }
    // Survey CSV and XYZ rows (a corrupt line keeps its CSV row with zero depths).
    WriteSurvey(parsed, format, rowVelocity, offsets, position);
}

void RealtimeDepth::NoteRefusal(const std::string& line, const std::string& format, const std::string& pattern,
                                const std::string& reason) {
    // A sounder whose every line is refused gives no depth at all, while the lines keep the
    // silence watchdog content: said once, with what it sends and how it is read, when no
    // line has been read for a while. A line read again clears it.
    const std::int64_t now = Now();
    if (!refusedSince_) {
        refusedSince_ = now;
        refusedLines_ = 0;
        refusalReported_ = false;
        refusedExample_ = line;
        refusedReason_ = reason;
    }
    ++refusedLines_;
    if (refusalReported_ || refusedLines_ < 2 || now - *refusedSince_ < kRefusedReportMs) return;
    refusalReported_ = true;
    std::string example = refusedExample_;
    if (example.size() > kExampleChars) example = example.substr(0, kExampleChars) + "...";
    const std::string text = "No sounder line has been read for " + std::to_string((now - *refusedSince_) / 1000) +
                             " s: " + std::to_string(refusedLines_) + " lines did not fit the format " + format +
                             " with the pattern \"" + pattern + "\". Example line: \"" + example + "\" (" +
                             refusedReason_ + ") Check the sounder format in the settings.";
    Report(text);
    WarnLater(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

void RealtimeDepth::WriteSurvey(const DepthSentenceParser::Result& parsed, const std::string& format,
                                double rowVelocity, const TOffsets::OffsetValues& offsets,
                                const PositionSnapshot& position) {
    if (!writer_) writer_ = std::make_unique<SurveyFileWriter>(SurveyCsvPath, XyzPath());
    // A row for every line that gives its format's depth: the high-frequency one, or the
    // low-frequency one of a format that reads no other (XDR LO). A two-frequency line without
    // its high-frequency depth gives none, as before.
    const double logged =
        SounderFormat::LoggedDepth(format) == SounderValue::LowDepth ? parsed.rawLow : parsed.rawHigh;
    const bool hasRow = logged != 0.0 && std::isfinite(parsed.rawHigh) && std::isfinite(parsed.rawLow);
    SurveyRow row;
    if (hasRow) {
        row.time = SurveyTime::Now();
        // One GGA for the whole row; none when there was no fix as the depth arrived.
        row.hasPosition = position.fixValid;
        row.hasGrid = position.hasGrid;
        row.latitude = position.latitude;
        row.longitude = position.longitude;
        row.easting = position.easting;
        row.northing = position.northing;
        row.trueDepthHigh = trueDepthHigh_;
        row.trueDepthLow = trueDepthLow_;
        row.rawDepthHigh = parsed.rawHigh;
        row.rawDepthLow = parsed.rawLow;
        row.formatName = format;
        row.soundVelocity = rowVelocity;
        row.transducerDraft = offsets.draft;
        row.fixQuality = position.fixQuality;
        row.rtkAntennaHeight = position.rtkAntennaElevation;
        row.manualTide = offsets.tideHeight;
        row.rtkTide = position.rtkTide;
    }
    // A row whose depth was not corrected (a corrupt line, a negative raw depth) keeps its raw
    // depth in the CSV, but an XYZ line would be a false sounding at the tide height; a row
    // without a place has no XYZ line either.
    const bool sounding = trueDepthHigh_ > DepthCorrection::kNoDepthLimit && row.HasPlace();
    const SurveyFileWriter::Outcome out = writer_->WriteLine(hasRow ? &row : nullptr, sounding);
    if (out.csvWritten) {
        ++csvRows_;
        newDepthReady_ = true;
    }
    if (out.xyzWritten) ++xyzRows_;
    if (out.rowsLostBefore > 0)
        WarnLater(QStringLiteral("Survey rows are written again. %1 row(s) could not be written while writing "
                                 "failed and are missing from the survey files.")
                      .arg(out.rowsLostBefore));
    if (out.firstFailure)
        WarnLater(QStringLiteral("Survey rows cannot be written: %1\nDepths are not being saved until this is "
                                 "mended.")
                      .arg(QString::fromStdString(out.failure)));
}

void RealtimeDepth::OnEchogramTick() {
    // More than five seconds without a sounder line is reported once.
    if (!timeoutReported_ && watchdogArmed_) {
        const std::int64_t reference = lineSinceStart_ ? lastDepthTick_ : sounderOpenTick_;
        if (Now() - reference > kSilenceMs) {
            timeoutReported_ = true;
            if (fWaterfal != nullptr) fWaterfal->hide();
            ShowDepthLabels(QString::fromLatin1(kNoDepthText), QString::fromLatin1(kNoDepthText));
            trueDepthHigh_ = 0.0;
            trueDepthLow_ = 0.0;
            depthDataSeen_ = false;
            ReportSounderTimeout();
        }
    }
    const bool open = PortOpen();
    // The echogram window is up exactly while high-frequency depths arrive.
    if (open && fWaterfal != nullptr) {
        if (trueDepthHigh_ <= DepthCorrection::kNoDepthLimit) {
            if (fWaterfal->isVisible()) fWaterfal->hide();
            ShowDepthLabels(QString::fromLatin1(kNoDepthText), QString::fromLatin1(kNoDepthText));
        } else if (fWaterfal->isHidden() && depthDataSeen_) {
            fWaterfal->show();
        }
    }
    // One column per tick at most: the last line's depth.
    if (fWaterfal != nullptr && fWaterfal->isVisible() && newDepthReady_ && open)
        fWaterfal->DrawEchogram(trueDepthHigh_, 0.0, 50.0, fWaterfal->DataWidth);
    // That depth is drawn; the next column waits for a new line.
    newDepthReady_ = false;
}

void RealtimeDepth::Report(const std::string& message) {
    if (FMsg != nullptr) FMsg->AddLine(QString::fromStdString(message), true);
    LastEventMessage = message;
    AppendEventLog(message, EventsLogPath());
}

void RealtimeDepth::ReportSounderTimeout() {
    Report("Sensor TimeOut.");
    if (fRealtime != nullptr) {
        TfRealtime::SetGroupColor(fRealtime->DepthFrameHi, kFrameSilent);
        TfRealtime::SetGroupColor(fRealtime->DepthFrameLo, kFrameSilent);
    }
}

void RealtimeDepth::ReportSounderIdle() {
    Report("Sensor timeout! Check your connection to the Sensor.");
    if (fRealtime != nullptr) {
        TfRealtime::SetGroupColor(fRealtime->DepthFrameHi, kFrameSilent);
        TfRealtime::SetGroupColor(fRealtime->DepthFrameLo, kFrameSilent);
    }
}

void RealtimeDepth::ReportSounderConnect(int port) {
    Report("Connected to NMEA Sensor on " + TNorvikSerialGPS::PortNameFromNumber(port));
}

void RealtimeDepth::ReportSounderDisconnect(int port) {
    Report("Disconnected from NMEA Sensor on " + TNorvikSerialGPS::PortNameFromNumber(port));
}

}  // namespace nvs
