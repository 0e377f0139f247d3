#pragma once
// The main window's depth side: every sounder line from the echo-sounder receiver, the
// echogram timer and the survey files, as one unit the main window owns and calls.
//
// A sounder line (OnSounderLine) marks sounder activity, brings up the echogram and the depth
// frames after Start or a silence, is parsed with the settings window's format and pattern
// (never sscanf), corrected with the offsets window's last good values (or the stored ones
// before that window exists) and the sound-velocity profile in use, shown in the realtime
// panel, decides the depth alert and is written to the survey CSV and XYZ file. The row's
// position, fix and heights are one snapshot taken when the line arrives, so a row never
// mixes two epochs. Every row goes straight to the kernel: a killed process loses at most
// the row being written. A write that fails is warned once per failure, not once per row,
// and the warning is shown after the line is handled, never from inside it.
//
// The echogram timer (OnEchogramTick) reports a sounder that stays silent for more than
// 5000 ms (monotonic clock, so wall-clock changes do no harm), keeps the echogram window
// up only while high-frequency depths arrive and draws at most one new depth per tick.
//
// The windows it reaches through their pointers (fRealtime, fWaterfal, fJoystick, FMsg,
// Offsets, fSVP, Navset, FGPS) may be missing; each is tested first. GUI thread only.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "navigation/DepthAlert.h"
#include "navigation/DepthCorrection.h"
#include "navigation/DepthSentenceParser.h"
#include "navigation/SurveyFileWriter.h"
#include "tools/TOffsets.h"

namespace nvs {

// The position side's state at one moment, as the main window keeps it: latitude, longitude
// and grid position all of one GGA, the last valid fix; fixValid false when there is none
// (silence, a lost receiver, a GGA without a fix).
struct PositionSnapshot {
    double latitude = 0.0, longitude = 0.0;  // signed degrees
    double easting = 0.0, northing = 0.0;    // grid metres
    bool hasGrid = false;                    // easting and northing hold the fix's grid position
    double altitude = 0.0;
    int fixQuality = 0;
    std::string ggaTime;  // "hh:mm:ss" of the last GGA
    double heading = 0.0, speedKnots = 0.0;
    bool fixValid = false;
    bool hasRtk = false;               // a fixed RTK epoch has measured the two below
    double rtkAntennaElevation = 0.0;  // metres
    double rtkTide = 0.0;              // metres
};

class RealtimeDepth : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kSilenceMs = 5000;
    static constexpr int kMinimumEchogramInterval = 50;  // ms
    static constexpr unsigned kAlertBackground = 0x0000FF;  // red, 0x00BBGGRR
    static constexpr unsigned kFrameLive = 0x00FF00;        // lime
    static constexpr unsigned kFrameSilent = 0x0000FF;      // red
    static constexpr unsigned kDefaultMapBackground = 0xFFFFFF;
    static constexpr const char* kNoDepthText = "--.--";
    // Refused sounder lines are reported kRefusedReportMs after the first of them, whatever
    // comes next (more lines, or silence), with an example line cut to kExampleChars, once per
    // spell; a single refused line in that time (a line damaged on the way) is no spell worth a
    // message. Two kinds:
    //  - no line read at all (lines of another format, or a pattern that reads none): the spell
    //    ends with the next line read;
    //  - lines of the format (its marker present) that could not be read, between lines that
    //    were: each a sounding missing from the survey. The spell ends when kRefusedReportMs
    //    pass without such a line. Lines without the marker between read ones are not counted:
    //    a sounder may send other sentences (water temperature) besides its depths.
    static constexpr std::int64_t kRefusedReportMs = 5000;
    static constexpr std::size_t kExampleChars = 120;
    // Sound velocities of real water. A number outside (a velocity of "14" half typed on the
    // way to 1450) is never applied: the last velocity within is kept.
    static constexpr double kLowestVelocity = TOffsets::kLowestSoundVelocity;    // m/s
    static constexpr double kHighestVelocity = TOffsets::kHighestSoundVelocity;  // m/s

    explicit RealtimeDepth(QObject* parent = nullptr);
    ~RealtimeDepth() override;

    // --- Filled by the main window (an empty slot has the stated fallback) -------------------
    // The position side's values when a sounder line arrives. Empty: all zero.
    std::function<PositionSnapshot()> Position;
    // The sounder format name and pattern. Empty: the format and pattern in force in the
    // settings window when it exists, else nothing is parsed.
    std::function<std::string()> FormatName;
    std::function<std::string()> Pattern;
    // The Start button shown held down (position receiver connected). Empty: false.
    std::function<bool()> StartHeldDown;
    // The sounder receiver exists with its port open. Empty: RealtimeHooks::SounderPortOpen.
    std::function<bool()> SounderPortOpen;
    // Status bar panel 5: the last sounder line, or "[CORRUPT] " and the line.
    std::function<void(const QString&)> ShowSounderLine;
    // Echo into the settings window's sounder monitor (the main window tests MonitorLive).
    std::function<void(const std::string&)> EchoToMonitor;
    // The normal map colour. Empty: RealtimeHooks::MapBackgroundColor, else white.
    std::function<unsigned()> NormalMapBackground;
    // Milliseconds of a monotonic clock. Empty: std::chrono::steady_clock.
    std::function<std::int64_t()> MonotonicMs;

    // --- Realtime -------------------------------------------------------------------------
    // Start, after the sounder port was (tried to be) opened. sounderEnabled: the settings
    // window's SensorEnabled. Loads the stored offsets (in force while the offsets window does
    // not exist; with it, its values in force stay), arms the silence watchdog and opens the
    // survey writer.
    void Start(bool sounderEnabled);
    // Stop: closes the survey files, disarms the watchdog, hides the echogram window and
    // forgets the depths (the first tick after a new Start must not show or log an old one).
    void Stop();
    bool Running() const { return running_; }

    // --- Events -----------------------------------------------------------------------------
    // ZSENSOR's OnNewCommand: one trimmed sounder line.
    void OnSounderLine(const std::string& line);
    // tEchogram's OnTimer.
    void OnEchogramTick();
    // The echogram timer period for an asked interval: at least 50 ms.
    static int EchogramInterval(int requested);

    // The sounder report handlers (message window, LastEventMessage, Events log).
    void ReportSounderTimeout();  // "Sensor TimeOut.", frames red
    void ReportSounderIdle();     // "Sensor timeout! Check your connection to the Sensor."
    void ReportSounderConnect(int port);
    void ReportSounderDisconnect(int port);

    // --- State the map timer, the tests and the main window read ---------------------------
    double TrueDepthHigh() const { return trueDepthHigh_; }
    double TrueDepthLow() const { return trueDepthLow_; }
    bool NewDepthReady() const { return newDepthReady_; }
    bool DepthDataSeen() const { return depthDataSeen_; }
    bool SounderTimeoutReported() const { return timeoutReported_; }
    double DepthAlertLevel() const { return depthAlertLevel_; }
    // The map colour this unit last set (none before the first alert decision).
    std::optional<unsigned> MapBackgroundSet() const { return mapBackground_; }
    // Rows written since the process started (both files), for the status of a survey.
    std::int64_t CsvRowsWritten() const { return csvRows_; }
    std::int64_t XyzRowsWritten() const { return xyzRows_; }
    // The survey writer (paths, the alternative name in use); null before the first row.
    const SurveyFileWriter* Writer() const { return writer_.get(); }

private:
    std::int64_t Now() const;
    std::string CurrentFormat() const;
    std::string CurrentPattern() const;
    bool PortOpen() const;
    TOffsets::OffsetValues Offsets();
    void ShowDepthLabels(const QString& high, const QString& low);
    void SetMapBackground(unsigned color);
    void Report(const std::string& message);
    void WriteSurvey(const DepthSentenceParser::Result& parsed, const std::string& format,
                     double rowVelocity, const TOffsets::OffsetValues& offsets,
                     const PositionSnapshot& position);
    void WarnLater(const QString& text);
    // A spell of refused sounder lines: since when, the last one, how many of how many lines,
    // the first of them and how it was read.
    struct RefusalSpell {
        std::optional<std::int64_t> since;
        std::int64_t last = 0;
        std::int64_t refused = 0;
        std::int64_t lines = 0;
        bool reported = false;
        std::string example, reason, format, pattern;
        QTimer* timer = nullptr;  // fires kRefusedReportMs after the first refused line

        void Begin(std::int64_t now, const std::string& line, const std::string& format,
                   const std::string& pattern, const std::string& reason);
        void End();
    };
    // Every handled line, for the reports of refused lines.
    void NoteLine(DepthSentenceParser::Outcome outcome, const std::string& line, const std::string& format,
                  const std::string& pattern, const std::string& reason);
    void ReportNoneRead();
    void ReportUnreadable();
    void ReportRefusals(const std::string& text);

    DepthSentenceParser parser_;
    std::unique_ptr<SurveyFileWriter> writer_;
    // The stored offsets, in force while the offsets window does not exist.
    TOffsets::OffsetValues storedOffsets_;
    double lastPlausibleVelocity_ = TOffsets::kStartSoundVelocity;

    bool running_ = false;
    bool watchdogArmed_ = false;       // SounderOpenTick != 0
    std::int64_t sounderOpenTick_ = 0;
    bool lineSinceStart_ = false;      // LastDepthTick != 0
    std::int64_t lastDepthTick_ = 0;
    bool timeoutReported_ = false;
    bool depthDataSeen_ = false;
    bool newDepthReady_ = false;
    double trueDepthHigh_ = 0.0;
    double trueDepthLow_ = 0.0;
    double depthAlertLevel_ = 0.5;
    std::optional<unsigned> mapBackground_;
    bool beyondProfileWarned_ = false;
    // No line read since the first refused one; lines of the format that could not be read.
    RefusalSpell noneRead_;
    RefusalSpell unreadable_;
    std::int64_t csvRows_ = 0;
    std::int64_t xyzRows_ = 0;
};

}  // namespace nvs
