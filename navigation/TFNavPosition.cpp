// The position road of the main window: the receiver's sentence and connection handlers, and
// the map timer that projects, draws and writes the status line.
//
// Serial lines and UDP lines run through the same handler, ZGPS1NewCommand, and through the
// same PositionPipeline. Without a valid fix nothing is projected, forwarded, drawn or handed
// to the caster; the status line says so. A fix is valid only while it is current (OwnFixAge):
// once it has aged, whatever other sentences still arrive, it is no fix for rows, the banner
// and the caster alike. The heading follows the same rule (OwnHeadingAge): an HDT older than its
// bound is no heading; the course over ground stands in while the boat moves, and without
// either the boat has no direction: its symbol has no bow and nothing is placed by one (sensor
// points, a tracked sensor point, the helmsman view's turn). Everything on the map that does not need the own position (extra
// boats, the depth and speed box) goes on at every tick without it.
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "canvas/NorvikCanvas.h"
#include "foundation/DecimalText.h"
#include "foundation/ExtraVessel.h"
#include "foundation/SharedGlobals.h"
#include "foundation/TranslationDictionary.h"
#include "gnss/NorvikSerialGPS.h"
#include "navigation/MapFollow.h"
#include "navigation/SensorLogSet.h"
#include "navigation/TFNav.h"
#include "platform/TickCount.h"
#include "gnss/GpsUdpInput.h"
#include "gnss/SensorForward.h"
#include "gnss/TFGPS.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "tools/TOffsets.h"
#include "tools/TfRealtime.h"
#include <QGroupBox>
#include "tools/TfLatency.h"
#include "tools/VesselGeometry.h"

namespace {

// Local time "yyyy-mm-dd hh:nn:ss.zzz", the sensor-point logs' stamp.
std::string LogStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

QString FixText(int q) {
    switch (q) {
    case 0: return QStringLiteral("No Fix");
    case 1: return QStringLiteral("GPS");
    case 2: return QStringLiteral("DGPS");
    case 4: return QStringLiteral("RTK Fix");
    case 5: return QStringLiteral("RTK Float");
    default: return QStringLiteral("Fix:%1").arg(q);
    }
}

// Degrees, minutes and seconds with three decimals; the seconds are rounded first and
// carried, so 59.9995" never shows as 60.000".
QString Dms(double value, bool longitude) {
    const char hemisphere = longitude ? (value >= 0 ? 'E' : 'W') : (value >= 0 ? 'N' : 'S');
    long long milli = std::llround(std::fabs(value) * 3600.0 * 1000.0);
    const long long degrees = milli / 3600000;
    milli %= 3600000;
    const long long minutes = milli / 60000;
    milli %= 60000;
    return QStringLiteral("%1\u00B0%2'%3.%4\"%5")
        .arg(degrees)
        .arg(minutes)
        .arg(milli / 1000)
        .arg(milli % 1000, 3, 10, QLatin1Char('0'))
        .arg(QLatin1Char(hemisphere));
}

QColor Bgr(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

void TFNav::RefreshOffsetCopies(bool offsetsHidden) {
    if (!offsetsHidden) return;
    TransducerDraft = Checked(draft_, inputs_.draft, "Transducer draft");
    SoundVelocity = Checked(soundVelocity_, inputs_.soundVelocity, "Sound velocity");
    AntennaHeight = Checked(antennaHeight_, inputs_.antennaHeight, "Antenna height");
    TideHeight = Checked(tide_, inputs_.tideHeight, "Tide height");
}

void TFNav::ApplyGeodeticTexts(const nvs::GeodeticTexts& texts) {
    const std::string& reason = Position.Projector().Setup(texts);
    // Said at every Start that meets it, before the first row, and in the Events log: the
    // survey runs, its rows without grid columns.
    ClearProblem(QStringLiteral("projection"));
    if (!reason.empty()) {
        // A parameter refused from the settings file is named with the text it holds: the
        // projector only sees that the value is missing.
        const QStringList refused = FGPS != nullptr ? FGPS->RefusedStoredGeodesy() : QStringList();
        const QString why = refused.isEmpty()
                                ? QString::fromStdString(reason)
                                : QStringLiteral("the settings file holds %1, which is refused")
                                      .arg(refused.join(QStringLiteral("; ")));
        ReportProblem(QStringLiteral("projection"),
                      QStringLiteral("Positions are not projected: %1. Easting and Northing stay empty in the "
                                     "survey files until it is corrected.")
                          .arg(why));
    }
    ExtraRoad.Setup(texts);
    DatumParameters = texts.DatumParameterText();
    nvs::EllipsoidPair = texts.EllipsoidPairText();
    nvs::TmParameters = texts.TmParameterText();
}

void TFNav::GeodesyEdited() {
    // One survey is one grid: while realtime runs, the fields wait for the next Start (the
    // settings window says so beside them); a half-typed value never reaches a position.
    if (realtimeRunning_) return;
    const nvs::GeodeticTexts texts = GeodeticTextsOf(GeodesyShown());
    if (texts == Position.Projector().Texts() && Position.Projector().Usable()) return;
    Position.Projector().Setup(texts);
    ExtraRoad.Setup(texts);
    DatumParameters = texts.DatumParameterText();
    nvs::EllipsoidPair = texts.EllipsoidPairText();
    nvs::TmParameters = texts.TmParameterText();
}

void TFNav::SetGpsPanelColour(int q) {
    Panel.gpsColor = q == 4 ? Bgr(0x00FF00) : (q == 0 || q == 1) ? Bgr(0x0000FF) : q == 2 ? Bgr(0xFFFF00) : Bgr(0x00FFFF);
}

void TFNav::SendForwarded(int point, std::string_view text) {
    const bool sent = nvs::ForwardSentence(point, text);
    if (nvs::SensorForwardUseUdp && point > 0 && !UdpSendLogged) {
        // The first sensor-point datagram of the process tells where forwarding goes.
        UdpSendLogged = true;
        LogEvent("UDP send to " + nvs::SensorForwardUdpIp + ":" + std::to_string(nvs::ForwardDestinationPort(point)) +
                 " result=" + (sent ? std::to_string(text.size()) : std::string("-1")));
    }
}

void TFNav::ZGPS1NewCommand(QObject* Sender, const std::string& line) {
    // Ages count from when the line arrived, not from when it is handled here: behind a backlog
    // an old fix or heading must not count as current.
    const auto* receiver = qobject_cast<const TNorvikSerialGPS*>(Sender);
    std::uint64_t now = receiver != nullptr ? receiver->LineArrivedAt() : udpLineArrivedAt_;
    if (now == 0) now = nvs::TickCount();  // a line that did not come from a port
    gpsHeardTick_ = now;
    gpsSilent_ = false;
    // The first sentence after Start (or after an outage) starts the map timer again.
    if (!tMap.isActive() && GpsOpenTick != 0) {
        tMap.start();
        PanelFixQuality = -1;  // coloured again below by what this sentence leaves
        Panel.gpsColor = Bgr(0x00FF00);
        ShowPanel();
        if (FGPS != nullptr) FGPS->MemoGPS->setPalette(QPalette());
    }
    // Echoed into the settings window's monitor while it is shown.
    if (FGPS != nullptr && FGPS->isVisible() && MonitorLive) FGPS->MemoGPS->appendPlainText(QString::fromStdString(line));
    // The offsets in force, open window or not: the window holds a value in force only once it
    // is finished and accepted, so a value half typed there never reaches a row.
    RefreshOffsetCopies(true);

    // Fix, forwarding and sensor-point sentences from this one sentence.
    nvs::PipelineSettings settings;
    settings.antennaHeight = AntennaHeight;
    settings.useGyro = inputs_.gyroEnabled;
    // As current when this line arrives: a GGA that comes before its epoch's HDT after an
    // outage finds the heading from before the outage aged, never taken for this epoch's.
    settings.headingCurrent = HeadingCurrentAt(static_cast<std::int64_t>(now));
    settings.courseCurrent = CourseCurrentAt(static_cast<std::int64_t>(now));
    settings.forwardEnabled = nvs::SensorForwardEnabled && (nvs::SensorForwardSocket >= 0 || nvs::SensorForwardPort >= 0);
    settings.forwardTarget = nvs::SensorForwardTarget;
    settings.sensors = &nvs::VesselSensors;
    sensorWanted_.assign(nvs::VesselSensors.size(), false);
    bool any = false;
    for (size_t i = 0; i < sensorWanted_.size(); ++i) {
        const bool logged = nvs::SensorLogSet::LogOf(nvs::VesselSensors, i) != nullptr;
        const bool forwarded = settings.forwardEnabled &&
                               (settings.forwardTarget == -1 || settings.forwardTarget == static_cast<int>(i) + 1);
        sensorWanted_[i] = logged || forwarded;
        any = any || sensorWanted_[i];
    }
    if (!any) settings.sensors = nullptr;
    settings.sensorWanted = &sensorWanted_;
    Position.HandleLine(line, settings, line_);
    if (line_.kind == nvs::LineResult::Kind::Fix || line_.kind == nvs::LineResult::Kind::NoFix)
        OwnFixAge.NoteGga(static_cast<std::int64_t>(now), line_.kind == nvs::LineResult::Kind::Fix);
    else if (line_.kind == nvs::LineResult::Kind::Speed)
        lastSpeedTick_ = now;
    else if (line_.kind == nvs::LineResult::Kind::Heading)
        OwnHeadingAge.NoteGga(static_cast<std::int64_t>(now), true);  // every HDT carries a heading
    if (line_.courseRead) lastCourseTick_ = now;

    const nvs::PositionState& st = Position.State();
    nvs::SpeedKnots = st.speedKnots;
    nvs::GgaTimeText = st.ggaTimeText;
    nvs::FixInvalid = !st.fixValid;
    if (line_.kind == nvs::LineResult::Kind::Fix) {
        FixLatitude = st.latitude;
        FixLongitude = st.longitude;
        FixAltitude = st.altitude;
        nvs::CanvasFixLatitude = st.latitude;
        nvs::CanvasFixLongitude = st.longitude;
    }
    if (line_.forwardLine) {
        scratch_.assign(line);
        scratch_.append("\r\n");
        SendForwarded(0, scratch_);
    }
    WriteSensorSentences();

    // Panel colour by the class of the current fix (none once it has aged).
    const int q = FixCurrent() ? st.fixQuality : 0;
    if (q != PanelFixQuality) {
        SetGpsPanelColour(q);
        PanelFixQuality = q;
        ShowPanel();
    }
}

void TFNav::WriteSensorSentences() {
    if (line_.sensorCount == 0) return;
    const std::string stamp = LogStamp();
    for (size_t k = 0; k < line_.sensorCount; ++k) {
        const nvs::SensorSentence& s = line_.sensorSentences[k];
        // The log of this point, wherever it now stands in the list.
        if (std::FILE* f = nvs::SensorLogSet::LogOf(nvs::VesselSensors, s.index); f != nullptr) {
            std::fprintf(f, "%s %s\r\n", stamp.c_str(), s.sentence.c_str());
            std::fflush(f);
        }
        if (s.forward) {
            scratch_ = s.sentence;
            scratch_.append("\r\n");
            SendForwarded(static_cast<int>(s.index) + 1, scratch_);
        }
    }
}

void TFNav::ZGPS1Position3DChange(QObject* Sender, double latitude, double longitude, double altitude) {
    // The pipeline has already taken this GGA's position when it was a valid fix (it sees
    // UDP sentences too); a GGA without a fix must not move the boat.
    (void)Sender;
    (void)latitude;
    (void)longitude;
    (void)altitude;
}

void TFNav::ZGPS1SpeedChange(QObject* Sender, double kmh) {
    (void)Sender;
    if (kmh >= 0) Panel.speed = QString::fromStdString(nvs::FixedText(kmh / 1.852, 1));
}

void TFNav::ZGPS1Send(QObject* Sender, const std::string& text) {
    (void)Sender;
    const std::string message = "Command sent to device: " + text;
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), true);
    LogEvent(message);
}

void TFNav::ZGPS1Connect(QObject* Sender, int port) {
    (void)Sender;
    const std::string message = "Connected to GPS on " + TNorvikSerialGPS::PortNameFromNumber(port);
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), false);
    LogEvent(message);
    // The program's own setting of the held-down look is no press of the button.
    {
        const QSignalBlocker quiet(bRealtime);
        bRealtime->setChecked(true);
    }
    if (fcad) MainVesselLayerId = fcad->FindLayer("~~Norvik Vessel");
    // Corrections go to the receiver's port whichever way their stream was started (the
    // window, the connection at start-up, a profile), so the port is handed over each time
    // it opens, not only when the NTRIP window is opened.
    if (frmNTRIPSettings != nullptr && ZGPS1 != nullptr)
        frmNTRIPSettings->SetGpsSerialPort(ZGPS1->PortHandle(), TNorvikSerialGPS::PortNameFromNumber(port));
}

void TFNav::ZGPS1Disconnect(QObject* Sender, int port) {
    (void)Sender;
    tMap.stop();
    const std::string message = "Disconnected from GPS on " + TNorvikSerialGPS::PortNameFromNumber(port);
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), true);
    LogEvent(message);
    {
        const QSignalBlocker quiet(bRealtime);
        bRealtime->setChecked(false);
    }
    EndFixOnLostPort();
    // The closed port's handle is revoked; the client must not go on writing into it, and the
    // window reports what reached the receiver through it.
    if (frmNTRIPSettings != nullptr) frmNTRIPSettings->SetGpsSerialPort(nullptr, std::string());
    // A receiver that went away (unplugged) mid-survey is reported; a Stop is not a fault.
    if (realtimeRunning_ && ZGPS1 && !ZGPS1->LastError().isEmpty())
        ReportProblem(QStringLiteral("gps-lost"), QStringLiteral("The position receiver was lost: %1").arg(ZGPS1->LastError()));
}

void TFNav::EndFixOnLostPort() {
    // No port, no fix: rows from now on say so, and nothing old is drawn or passed on.
    Position.State().fixValid = false;
    OwnFixAge.Lose();
    OwnHeadingAge.Lose();
    lastSpeedTick_ = 0;
    lastCourseTick_ = 0;
    nvs::FixInvalid = true;
    // The map timer rests until the receiver speaks again; the display says at once that
    // there is no fix, and the slower tick keeps it true from here on.
    if (realtimeRunning_) tMapTimer();
}

bool TFNav::FixCurrent() const {
    return Position.State().fixValid && OwnFixAge.Current(static_cast<std::int64_t>(nvs::TickCount()));
}

bool TFNav::HeadingCurrentAt(std::int64_t now) const { return OwnHeadingAge.Current(now); }

bool TFNav::CourseCurrentAt(std::int64_t now) const {
    // The course comes in the receiver's RMC or VTG, which it sends at its fix rate: it is
    // current for as long as a fix is.
    return lastCourseTick_ != 0 && now - static_cast<std::int64_t>(lastCourseTick_) < OwnFixAge.CurrentForMs();
}

void TFNav::tMapQuietTimer() {
    // Not while a shape is being drawn: the map rests then, as the map timer does.
    if (tMap.isActive() || !realtimeRunning_ || (fcad != nullptr && fcad->DrawingActive)) return;
    tMapTimer();
}

void TFNav::ShowStopped() {
    // Nothing on the map may look live after Stop.
    Panel.gpsColor = Bgr(0x0000FF);
    PanelFixQuality = 0;
    Panel.fix = QStringLiteral("0");
    Panel.speed = Panel.satellites = Panel.antenna = Panel.tide = QStringLiteral("-");
    ShowPanel();
    nvs::FixQuality = 0;
    nvs::StatusLineText = "Realtime stopped";
    if (fcad) {
        fcad->StatusLineText = nvs::StatusLineText;
        fcad->FixInvalid = false;
        fcad->StatusLineSaysWhyNoFix = false;
        fcad->FixQuality = 0;
        fcad->SetDepths(0, 0, false);
        fcad->SetSpeed(0, false);
    }
    // The boat stays where it was last seen, grey on both maps, with no count running on.
    ownLook_ = nvs::OwnVesselLook(ownLook_, nvs::OwnFixState::Stopped, 0);
    DrawAgedOwnVessel();
    ClearExtraVesselSymbols();
}

void TFNav::ZGPS1Idle(QObject* Sender) {
    (void)Sender;
    tMap.stop();
    FixLatitude = 0;
    FixLongitude = 0;
    // Silence is no fix: nothing is projected or passed on until a valid GGA comes back.
    Position.State().fixValid = false;
    OwnFixAge.Lose();
    OwnHeadingAge.Lose();
    lastSpeedTick_ = 0;
    lastCourseTick_ = 0;
    nvs::FixInvalid = true;
    gpsSilent_ = true;
    const std::string message = "GPS is idle!";
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), true);
    LogEvent(message);
    Panel.gpsColor = Bgr(0x0000FF);
    PanelFixQuality = 0;
    ShowPanel();
    if (realtimeRunning_) tMapTimer();  // the display says so now, not at the next quiet tick
    // Unplugged rather than quiet: say why, once.
    if (ZGPS1 && !ZGPS1->LastError().isEmpty())
        ReportProblem(QStringLiteral("gps-lost"), QStringLiteral("The position receiver was lost: %1").arg(ZGPS1->LastError()));
}

void TFNav::ZGPS1Timeout(QObject* Sender) {
    (void)Sender;
    const std::string message = "GPS Timeout!";
    nvs::LastEventMessage = message;
    AddMessage(QString::fromStdString(message), true);
    LogEvent(message);
    if (FGPS != nullptr) {
        QPalette p = FGPS->MemoGPS->palette();
        p.setColor(QPalette::Base, QColor(255, 0, 0));
        FGPS->MemoGPS->setPalette(p);
    }
}

void TFNav::UdpSentence(const std::string& line, std::uint64_t arrivedAt) {
    // NMEA by UDP: the same handler as serial lines, as each datagram is handed on in the one
    // order of arrival with them, and aged from the datagram's arrival.
    udpLineArrivedAt_ = arrivedAt;
    struct Handled {
        std::uint64_t& at;
        ~Handled() { at = 0; }
    } handled{udpLineArrivedAt_};
    ZGPS1NewCommand(nullptr, line);
}

void TFNav::tMapTimer() {
    const std::uint64_t tickStart = nvs::TickCount();

    const nvs::RealtimeInputs& in = ReadRealtimeInputs();
    const nvs::PositionState& st = Position.State();
    const std::int64_t now = static_cast<std::int64_t>(nvs::TickCount());
    OwnFixAge.SetIdleMs(nvs::GpsUdpEnabled || ZGPS1 == nullptr ? 0 : ZGPS1->IdleInterval);
    OwnHeadingAge.SetIdleMs(OwnFixAge.IdleMs());
    // The fix as of now: an aged one is none.
    const bool fixNow = st.fixValid && OwnFixAge.Current(now);
    const int quality = fixNow ? st.fixQuality : 0;
    const bool speedNow = fixNow || (lastSpeedTick_ != 0 && now - static_cast<std::int64_t>(lastSpeedTick_) <
                                                                OwnFixAge.CurrentForMs());

    // The caster gets a position only while it is current, and only until it ages: a report
    // of 0, 0 after an outage would put the boat at the null island in the caster's eyes, and
    // an old one where the boat no longer is.
    if (frmNTRIPSettings != nullptr && fixNow)
        frmNTRIPSettings->SetVesselPosition(st.latitude, st.longitude, st.altitude,
                                            static_cast<std::uint64_t>(OwnFixAge.CurrentUntil()));

    // Realtime panel: fix class, speed, satellites, antenna height and tide.
    const bool offsetsShown = Offsets != nullptr && Offsets->isVisible();
    // Values of a fix that has aged describe no present boat: they show as absent, as the
    // map's overlay shows them, until the receiver speaks again.
    static const QString absent = QStringLiteral("-");
    Panel.fix = QString::number(quality);
    Panel.antenna = fixNow ? QString::fromStdString(nvs::FixedText(st.rtkAntennaElevation, 2)) : absent;
    Panel.tide = offsetsShown || !fixNow ? absent : QString::fromStdString(nvs::FixedText(st.rtkTide, 2));
    Panel.satellites = fixNow ? QString::number(st.satellites) : absent;
    Panel.speed = speedNow ? QString::fromStdString(nvs::FixedText(st.speedKnots, 1)) : absent;
    if (quality != PanelFixQuality) {
        SetGpsPanelColour(quality);
        PanelFixQuality = quality;
    }
    ShowPanel();

    // Status line.
    nvs::FixQuality = quality;
    // The status banner's words follow the language; numbers and units stay as they are.
    const auto word = [](const char* english) {
        return nvs::Translator != nullptr ? nvs::Translator->Translate(std::string(english)) : std::string(english);
    };
    const bool namedFix = quality >= 0 && quality <= 5 && quality != 3;
    std::string status = namedFix ? word(FixText(quality).toStdString().c_str()) : FixText(quality).toStdString();
    status += " | " + word("Spd") + ": " + Panel.speed.toStdString() + " kn | SV: " + Panel.satellites.toStdString() +
              " | " + word("Ant") + ": " + Panel.antenna.toStdString() + " m | " + word("Tide") + ": " +
              Panel.tide.toStdString() + " m";
    if (in.sounderEnabled && TrueDepthHigh > 0) {
        char buf[96];
        if (in.sounderFormat == "Norvik XDR H/L" && TrueDepthLow > 0) {
            std::snprintf(buf, sizeof buf, "%.2f m | ", TrueDepthHigh);
            status += " | " + word("HDepth") + ": " + buf + word("LDepth") + ": ";
            std::snprintf(buf, sizeof buf, "%.2f m", TrueDepthLow);
        } else {
            status += " | " + word("Depth") + ": ";
            std::snprintf(buf, sizeof buf, "%.2f m", TrueDepthHigh);
        }
        status += buf;
    }
    if (!nvs::VesselSensors.empty()) {
        if (nvs::ActiveTrackingSensor == -1)
            status += " | " + word("Trk") + ": GPS";
        else if (nvs::ActiveTrackingSensor >= 0 && nvs::ActiveTrackingSensor < static_cast<int>(nvs::VesselSensors.size()))
            status += " | " + word("Trk") + ": " +
                      nvs::SensorShortLabel(nvs::VesselSensors[static_cast<size_t>(nvs::ActiveTrackingSensor)].Name);
    }
    // A receiver that says nothing sent no empty GGA either: the banner says how long it has
    // been silent.
    // The gyro is switched on but sends no heading (none yet, or none within its bound): the
    // course over ground stands in while the boat moves, and the surveyor is told beside the
    // fix it goes with. A banner that says there is no position says enough.
    if (in.gyroEnabled && fixNow && !HeadingCurrentAt(now)) status += " | " + word("NO GYRO");
    if (!st.fixValid)
        status = gpsSilent_ ? word("No position received for") + " " +
                                  std::to_string((nvs::TickCount() - gpsHeardTick_) / 1000) + " s"
                            : word("*** EMPTY GGA - NO POSITION ***");
    // The NTRIP client gave up reaching its caster: RTK corrections are not coming, and the
    // window that says so may never have been opened.
    if (frmNTRIPSettings != nullptr && frmNTRIPSettings->CorrectionsGivenUp) status += " | " + word("NO CORRECTIONS");
    nvs::StatusLineText = status;
    if (fcad) {
        fcad->StatusLineText = status;
        fcad->FixInvalid = !fixNow;
        fcad->StatusLineSaysWhyNoFix = !fixNow && !st.fixValid && gpsSilent_;
        fcad->FixQuality = quality;
    }

    // The datum and projection are those taken at Start (or last accepted while stopped): the
    // settings window's fields are not read here, so an edit typed during the survey, half
    // done or whole, never moves a row, the track or the boat.

    // Vessel symbol sizes, last good values.
    nvs::VesselStyle vessel;
    // As many range circles as the helmsman view and the extra boats may have.
    double circles = Checked(circles_, in.circleCount, "Number of circles");
    if (circles > nvs::kMostRangeCircles) {
        ReportProblem(QStringLiteral("Number of circles:limit"),
                      QStringLiteral("Number of circles %1 is too large; %2 are drawn.")
                          .arg(circles, 0, 'f', 0)
                          .arg(nvs::kMostRangeCircles));
        circles = nvs::kMostRangeCircles;
    } else {
        ClearProblem(QStringLiteral("Number of circles:limit"));
    }
    vessel.size.CircleCount = static_cast<int>(std::max(0.0, circles));
    vessel.size.FirstRadius = Checked(radius_, in.circleRadius, "Radius of first circle");
    vessel.size.CircleInterval = Checked(interval_, in.circleInterval, "Circle interval");
    vessel.size.SideArrow = Checked(side_, in.sideArrow, "Side arrow length");
    vessel.size.BowArrow = Checked(bow_, in.bowArrow, "Bow arrow length");
    vessel.color = in.vesselColor;
    vessel.width = static_cast<int>(Checked(vesselWidth_, in.vesselWidth, "Vessel width"));
    vessel.showLabels = nvs::ShowSensorLabels;
    // A fix that has aged is drawn with the direction it had when it was last drawn.
    vessel.hasHeading = GridHeadingKnown;

    // Grid position of the current fix; none (no fix, an aged one, a failed conversion)
    // skips what needs the own position rather than drawing an old or a zero one.
    static const std::optional<nvs::GridPosition> noGrid;
    const std::optional<nvs::GridPosition>& grid = fixNow ? Position.CurrentGrid() : noGrid;
    if (grid) {
        ownLook_ = nvs::OwnVesselLook(vessel, nvs::OwnFixState::Current, 0);
        DrawOwnPosition(in, *grid, ownLook_);
        ownFixDrawnTick_ = nvs::TickCount();
    } else {
        if (panels_.size() >= 3) {
            SetStatusPanelText(0, QStringLiteral("No Fix"));
            SetStatusPanelText(1, QString());
        }
        // The last fix stays where it was drawn, grey and with its age, so that no one takes it
        // for where the boat is now.
        const std::uint64_t seconds = ownFixDrawnTick_ != 0 ? (nvs::TickCount() - ownFixDrawnTick_) / 1000 : 0;
        ownLook_ = nvs::OwnVesselLook(vessel, nvs::OwnFixState::Aged, seconds);
        DrawAgedOwnVessel();
    }

    // The large depth and speed box: live values only.
    if (fcad) {
        const bool lowShown = fRealtime != nullptr && !fRealtime->DepthFrameLo->isHidden();
        if (in.sounderEnabled) fcad->SetDepths(TrueDepthHigh, lowShown ? TrueDepthLow : 0, TrueDepthHigh > 0);
        fcad->SetSpeed(speedNow ? st.speedKnots : 0, speedNow);
    }

    // Extra boats: projected and drawn from their own latest fixes.
    DrawExtraVessels();

    // Latency of this tick.
    if (fLatency != nullptr && fLatency->isVisible()) fLatency->ShowTickTime(static_cast<long>(nvs::TickCount() - tickStart));
}

void TFNav::DrawAgedOwnVessel() {
    if (fcad == nullptr || ownFixDrawnTick_ == 0 || (nvs::FixEasting == 0 && nvs::FixNorthing == 0)) return;
    ownLook_.hasHeading = GridHeadingKnown;
    nvs::DrawOwnVessel(*fcad, MainVesselLayerId, nvs::GridPoint{nvs::FixEasting, nvs::FixNorthing},
                       GridHeading * M_PI / 180.0, nvs::VesselSensors, nvs::ActiveTrackingSensor, ownLook_,
                       &vesselShapes_);
}

void TFNav::DrawOwnPosition(const nvs::RealtimeInputs& in, const nvs::GridPosition& grid, const nvs::VesselStyle& vessel) {
    const nvs::PositionState& st = Position.State();
    nvs::FixEasting = grid.easting;
    nvs::FixNorthing = grid.northing;
    nvs::FixGridLatitude = st.latitude;
    nvs::FixGridLongitude = st.longitude;
    GridConvergence = grid.convergence;

    // Heading on the grid: the true heading (or the course standing in for it) turned by the
    // grid convergence; none when neither is current. Without one the last value is kept for
    // what shows it as a number, but nothing is turned or placed by it.
    const std::int64_t now = static_cast<std::int64_t>(nvs::TickCount());
    const std::optional<double> heading =
        Position.GridHeading(in.gyroEnabled, HeadingCurrentAt(now), CourseCurrentAt(now), GridConvergence);
    GridHeadingKnown = heading.has_value();
    if (heading) GridHeading = *heading;
    const double g = GridHeading * M_PI / 180.0;
    const nvs::GridPoint antenna{nvs::FixEasting, nvs::FixNorthing};
    // A tracked sensor point lies along the heading: without one the map follows the antenna
    // and the track waits.
    const bool placeable = GridHeadingKnown || !nvs::IsValidSensorIndex(nvs::VesselSensors, nvs::ActiveTrackingSensor);
    const nvs::GridPoint tracked =
        placeable ? nvs::TrackedPoint(antenna, g, nvs::VesselSensors, nvs::ActiveTrackingSensor) : antenna;
    ownLook_.hasHeading = GridHeadingKnown;

    // Following and the own vessel.
    if (fcad) {
        FollowOnMainMap(tracked.Easting, tracked.Northing);
        // A project loaded meanwhile renumbers the layers: the kept id must still name the
        // vessel layer, or it is fetched again (never drawing onto another layer).
        const nvs::TNLayer* layer = fcad->LayerById(MainVesselLayerId);
        if (layer == nullptr || layer->Name != "~~Norvik Vessel") EnsureCanvasLayers();
        nvs::VesselStyle look = vessel;
        look.hasHeading = GridHeadingKnown;
        nvs::DrawOwnVessel(*fcad, MainVesselLayerId, antenna, g, nvs::VesselSensors, nvs::ActiveTrackingSensor, look,
                           &vesselShapes_);
    }

    // Status bar.
    if (panels_.size() >= 3) {
        const QString p0 = Dms(st.latitude, false) + QStringLiteral(", ") + Dms(st.longitude, true);
        const QString p1 = QStringLiteral("E") + QString::fromStdString(nvs::FixedText(nvs::FixEasting, 2)) +
                           QStringLiteral(", N") + QString::fromStdString(nvs::FixedText(nvs::FixNorthing, 2));
        const QFontMetrics fm(sStatusBar->font());
        SetStatusPanelText(0, p0);
        SetStatusPanelWidth(0, fm.horizontalAdvance(p0) + 20);
        SetStatusPanelText(1, p1);
        SetStatusPanelWidth(1, fm.horizontalAdvance(p1) + 20);
    }

    // Track by fix class.
    if (TrackRestart) {
        TrackRestart = false;
        Track.Restart();
    }
    if (fcad) {
        nvs::TrackStyle track;
        track.distance = Checked(trackDistance_, in.trackDistance, "Track distance");
        track.width = static_cast<int>(Checked(trackWidth_, in.trackWidth, "Track width"));
        track.colorFix = in.trackColorFix;
        track.colorFloat = in.trackColorFloat;
        track.lines = in.trackLines;
        track.recording = MainTracklining;
        if (placeable &&
            nvs::ExtendTrack(*fcad, Track, tracked, nvs::ActiveTrackingSensor, st.fixQuality, track) ==
                nvs::TrackRecorder::Step::Segment &&
            track.recording)
            MirrorTrackOnHelm(nvs::FixClassOf(st.fixQuality), track, tracked, {Track.FromX(), Track.FromY()});

        // Depth labels and overlays.
        if (nvs::ShowDepthLabels && TrueDepthHigh > 0) {
            fcad->SetValueLabelStyle(true, nvs::DepthLabelSpacing, nvs::DepthLabelFontName, nvs::DepthLabelFontSize,
                                     nvs::DepthLabelTextColor);
            fcad->AddValueLabel(nvs::FixEasting, nvs::FixNorthing, TrueDepthHigh);
        }
    }
}
