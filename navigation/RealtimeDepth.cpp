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
    : QObject(parent), storedOffsets_(TOffsets::StoredValues()) {
    Offsets();  // the stored velocity becomes the last plausible one
    for (RefusalSpell* spell : {&noneRead_, &unreadable_}) {
        spell->timer = new QTimer(this);
        spell->timer->setSingleShot(true);
        // Never early: the report says what 5 s held.
        spell->timer->setTimerType(Qt::PreciseTimer);
    }
    connect(noneRead_.timer, &QTimer::timeout, this, [this] {
        if (noneRead_.since && !noneRead_.reported && noneRead_.refused >= 2) ReportNoneRead();
    });
    connect(unreadable_.timer, &QTimer::timeout, this, [this] {
        if (unreadable_.since && !unreadable_.reported && unreadable_.refused >= 2) ReportUnreadable();
    });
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
    if (FGPS != nullptr) return FGPS->SounderFormatInForce();
    return {};
}

std::string RealtimeDepth::CurrentPattern() const {
    if (Pattern) return Pattern();
    // Never the field's live text: a pattern being typed reads no line until it is finished.
    if (FGPS != nullptr) return FGPS->SounderPatternInForce();
    return {};
}

bool RealtimeDepth::PortOpen() const {
    if (SounderPortOpen) return SounderPortOpen();
    return RealtimeHooks::SounderPortOpen && RealtimeHooks::SounderPortOpen();
}

TOffsets::OffsetValues RealtimeDepth::Offsets() {
    // The values in force when the depth arrives: the offsets window's, open or not (a value
    // finished and accepted there counts from the next depth, one being typed never); before
    // that window exists, the stored ones.
    TOffsets::OffsetValues v = ::Offsets != nullptr ? ::Offsets->Values() : storedOffsets_;
    if (v.soundVelocity >= kLowestVelocity && v.soundVelocity <= kHighestVelocity)
        lastPlausibleVelocity_ = v.soundVelocity;
    else
        v.soundVelocity = lastPlausibleVelocity_;
    return v;
}

void RealtimeDepth::Start(bool sounderEnabled) {
    // Without the offsets window the stored values are the accepted ones; with it, what it
    // holds in force stays in force (a Start from the main window must not bring back the
    // stored values over those accepted since).
    storedOffsets_ = TOffsets::StoredValues();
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
    noneRead_.End();
    unreadable_.End();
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
    noneRead_.End();
    unreadable_.End();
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
        NoteLine(parsed.outcome, line, format, pattern, parsed.reason);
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

    NoteLine(parsed.outcome, line, format, pattern, parsed.reason);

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

void RealtimeDepth::RefusalSpell::Begin(std::int64_t now, const std::string& line, const std::string& lineFormat,
                                        const std::string& linePattern, const std::string& why) {
    since = now;
    refused = 0;
    lines = 0;
    reported = false;
    example = line;
    reason = why;
    format = lineFormat;
    pattern = linePattern;
    timer->start(static_cast<int>(kRefusedReportMs));
}

void RealtimeDepth::RefusalSpell::End() {
    since.reset();
    reported = false;
    refused = 0;
    lines = 0;
    timer->stop();
}

void RealtimeDepth::NoteLine(DepthSentenceParser::Outcome outcome, const std::string& line, const std::string& format,
                             const std::string& pattern, const std::string& reason) {
    // Every refused line is a sounding lost, while the lines keep the silence watchdog content:
    // a sounder of another format, a pattern that cannot read it, or lines damaged on the way
    // give no depth or fewer. Said once per spell, 5 s after its first refused line, with what
    // was sent and how it was read; read lines between damaged ones do not hide it.
    using Outcome = DepthSentenceParser::Outcome;
    const std::int64_t now = Now();
    if (outcome == Outcome::Parsed) {
        noneRead_.End();
    } else {
        if (!noneRead_.since) noneRead_.Begin(now, line, format, pattern, reason);
        ++noneRead_.refused;
        ++noneRead_.lines;
        noneRead_.last = now;
        // The clock's own check as well: the timer may come late on a busy GUI thread.
        if (!noneRead_.reported && noneRead_.refused >= 2 && now - *noneRead_.since >= kRefusedReportMs)
            ReportNoneRead();
    }
    // Lines of the format only: read, or carrying its marker and not read.
    if (outcome == Outcome::Ignored) return;
    if (unreadable_.since && now - unreadable_.last >= kRefusedReportMs) unreadable_.End();
    if (outcome == Outcome::Corrupt) {
        if (!unreadable_.since) unreadable_.Begin(now, line, format, pattern, reason);
        ++unreadable_.refused;
        unreadable_.last = now;
    }
    if (!unreadable_.since) return;
    ++unreadable_.lines;
    if (!unreadable_.reported && unreadable_.refused >= 2 && now - *unreadable_.since >= kRefusedReportMs)
        ReportUnreadable();
}

void RealtimeDepth::ReportNoneRead() {
    noneRead_.reported = true;
    noneRead_.timer->stop();
    const RefusalSpell& s = noneRead_;
    std::string example = s.example;
    if (example.size() > kExampleChars) example = example.substr(0, kExampleChars) + "...";
    ReportRefusals("No sounder line has been read in the " + std::to_string(kRefusedReportMs / 1000) +
                   " s since the first refused one: " + std::to_string(s.refused) + " lines did not fit the format " +
                   s.format + " with the pattern \"" + s.pattern + "\". Example line: \"" + example + "\" (" +
                   s.reason + ") Check the sounder format in the settings.");
}

void RealtimeDepth::ReportUnreadable() {
    unreadable_.reported = true;
    unreadable_.timer->stop();
    // Lines of which none was read are the other report's.
    if (unreadable_.lines == unreadable_.refused) return;
    const RefusalSpell& s = unreadable_;
    std::string example = s.example;
    if (example.size() > kExampleChars) example = example.substr(0, kExampleChars) + "...";
    ReportRefusals(std::to_string(s.refused) + " of " + std::to_string(s.lines) + " " + s.format +
                   " lines in the " + std::to_string(kRefusedReportMs / 1000) +
                   " s since the first refused one could not be read with the pattern \"" + s.pattern +
                   "\" and gave no depth. Example line: \"" + example + "\" (" + s.reason +
                   ") Their soundings are missing from the survey; check the sounder's cable and the pattern in "
                   "the settings.");
}

void RealtimeDepth::ReportRefusals(const std::string& text) {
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
        row.hasRtk = position.hasRtk;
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
