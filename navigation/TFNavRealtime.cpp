// Realtime start and stop of the main window.
//
// Start opens, in order, the position receiver (unless NMEA comes by UDP), the sounder (when
// in use), one GNSS log per sensor point, the forwarding socket or port, the UDP input and the
// extra boats. Every open is checked: the first that fails is reported with its reason and
// everything opened before it is closed again, so realtime is either running with all its
// parts or stopped with none. Forwarding is the exception: a side output that cannot open is
// reported and the survey starts without it. Stop closes everything and leaves every handle at -1 / null.
#include <algorithm>
#include <QFontMetrics>
#include <QStatusBar>
#include <QToolBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "foundation/TranslationDictionary.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/GpsUdpInput.h"
#include "gnss/SensorForward.h"
#include "gnss/TFGPS.h"
#include "navigation/DepthSentenceParser.h"
#include "navigation/SensorLogSet.h"
#include "tools/SensorLogNames.h"
#include "navigation/MapDrawing.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "platform/TickCount.h"
#include "tools/TfWaterfal.h"
#include "tools/TfRealtime.h"
#include <QGroupBox>

namespace {

QString Tr(const char* text) {
    return nvs::Translator ? nvs::Translator->Translate(QString::fromLatin1(text)) : QString::fromLatin1(text);
}

int IntOr(const std::string& text, int fallback) {
    const std::optional<double> v = nvs::LastGoodNumber::Parse(text);
    if (!v || *v != static_cast<int>(*v)) return fallback;
    return static_cast<int>(*v);
}

// Nonzero: a zero tick means "not opened" to the handlers.
// Never 0 (0 means not open) and never ahead of the clock.
std::uint64_t OpenTick() { return std::max<std::uint64_t>(nvs::TickCount(), 1); }

struct StartFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

void TFNav::bRealtimeClick() {
    if (!realtimeRunning_)
        StartRealtime();
    else
        StopRealtime();
    // The button's held-down state belongs to the position receiver's port, not to the click.
    const QSignalBlocker quiet(bRealtime);
    bRealtime->setChecked(ZGPS1 != nullptr && ZGPS1->Active());
}

bool TFNav::StartRealtime() {
    // The datum and projection of this survey, taken once: every sentence until Stop is
    // projected with them, whatever the settings window's fields hold meanwhile. They go on
    // record, exactly as taken, once the survey is under way: a Start that does not go ahead
    // leaves no record of a run that never was.
    const nvs::GeodeticParameters taken = GeodesyShown();
    if (!CheckStartable()) return false;
    const nvs::RealtimeInputs& in = ReadRealtimeInputs();
    RefreshOffsetCopies(true);
    ApplyGeodeticTexts(GeodeticTextsOf(taken));
    try {
        // The settings window applies its port pages (each field checked; a refusal has
        // already named the field to the user). Without that window, the stored texts.
        const std::string day = nvs::LogFolder + nvs::DateFolderName();
        if (FGPS != nullptr) {
            if (!FGPS->GPSSetClick()) throw StartFailure("the position receiver's port settings were refused");
            if (in.sounderEnabled && !FGPS->SensorSetClick()) throw StartFailure("the sounder's port settings were refused");
        } else {
            QString why = in.positionPort.ApplyTo(*ZGPS1, day + " NVS_GNSS_V3.log");
            if (!why.isEmpty()) throw StartFailure("Position receiver settings: " + why.toStdString());
            if (in.sounderEnabled) {
                why = in.sounderPort.ApplyTo(*ZSENSOR, day + " NVS_SBES_V3.log");
                if (!why.isEmpty()) throw StartFailure("Sounder settings: " + why.toStdString());
            }
        }
        nvs::SetGpsUdpEnabled(in.udpInputEnabled);
        nvs::GpsUdpAutoConnect = in.udpInputAutoConnect;

        if (!nvs::GpsUdpEnabled) {
            ZGPS1->Open();
            const std::string port = TNorvikSerialGPS::PortNameFromNumber(ZGPS1->Port);
            if (!ZGPS1->Active())
                throw StartFailure("ZGPS1 could not be opened on " + port + ": " + ZGPS1->LastError().toStdString());
            GpsOpenTick = OpenTick();
            gpsHeardTick_ = nvs::TickCount();
            gpsSilent_ = false;
            AddMessage(QStringLiteral("ZGPS1 opened on port: %1").arg(QString::fromStdString(port)), false);
        }

        if (in.sounderEnabled) {
            ZSENSOR->Open();
            const std::string port = TNorvikSerialGPS::PortNameFromNumber(ZSENSOR->Port);
            if (!ZSENSOR->Active())
                throw StartFailure("ZSENSOR Open failed on " + port + ": " + ZSENSOR->LastError().toStdString());
            AddMessage(QStringLiteral("ZSENSOR Open called on port: %1").arg(QString::fromStdString(port)), false);
            SetSounderPatternForStart();
            tEchogram.start();
            SounderOpenTick = OpenTick();
            SounderTimeoutReported = false;
        }

        // One GNSS log per sensor point, each its own file, tied to its point (not to its
        // place in the list) for the whole survey.
        std::string failedLog;
        if (!nvs::SensorLogSet::Open(nvs::VesselSensors, nvs::LogFolder, nvs::DateFolderName(), &failedLog))
            throw StartFailure("The sensor point log " + failedLog + " could not be opened");

        // Forwarding, as the settings window shows it now.
        nvs::ForwardControls fc;
        fc.enabled = in.forwardEnabled;
        fc.useUdp = in.forwardUseUdp;
        fc.udpIp = in.forwardUdpIp;
        fc.udpPort = in.forwardUdpPort;
        fc.serialPort = in.forwardSerialPort;
        fc.serialBaud = in.forwardSerialBaud;
        fc.selectAll = in.forwardSensorSelect == "ALL";
        fc.selectPosition = fc.selectAll ? 0 : in.forwardSensorSelect == "GPS" ? 1 : -1;
        for (size_t i = 0; fc.selectPosition == -1 && i < nvs::VesselSensors.size(); ++i)
            if (nvs::SensorShortLabel(nvs::VesselSensors[i].Name) == in.forwardSensorSelect)
                fc.selectPosition = static_cast<int>(i) + 2;
        if (FGPS != nullptr && FGPS->ForwardSectionLoaded) fc.selectPosition = FGPS->cbSensorSelect->currentIndex();
        if (fc.selectPosition < 0) fc.selectPosition = 0, fc.selectAll = true;
        nvs::ApplyForwardControls(fc);
        nvs::CloseSensorForward();
        if (nvs::SensorForwardEnabled) {
            // Forwarding is a side output: one that cannot open is reported and the survey
            // starts without it (nothing is sent until the next Start).
            const std::string why = nvs::OpenSensorForward();
            if (!why.empty()) {
                const QString text = QStringLiteral("%1 forwarding not started: %2 Realtime runs without it.")
                                         .arg(QLatin1String(nvs::SensorForwardUseUdp ? "UDP" : "Serial"),
                                              QString::fromStdString(why));
                nvs::CloseSensorForward();
                nvs::LastEventMessage = text.toStdString();
                AddMessage(text, true);
                LogEvent(text.toStdString());
                nvs::MessageSink::Notify(text, nvs::MessageKind::Warning);
            } else if (nvs::SensorForwardUseUdp)
                LogEvent("UDP forwarding started: " + nvs::SensorForwardUdpIp + ":" + std::to_string(nvs::SensorForwardUdpPort));
            else
                LogEvent("Serial forwarding started: " + nvs::SensorForwardSerialPort + " @ " +
                         std::to_string(nvs::SensorForwardSerialBaud));
        }

        // NMEA by UDP: listening starts the map timer, as the first serial sentence does.
        if (nvs::GpsUdpEnabled && nvs::GpsUdpAutoConnect && !nvs::GpsUdpListening) {
            if (FGPS != nullptr) {
                // The window's button listens on its port field: a group never shown is read first.
                if (!FGPS->UdpInputSectionLoaded) FGPS->ReadUdpInputSection();
                FGPS->btnTCPConnectClick();
            } else {
                nvs::StartGpsUdpListening(IntOr(in.udpInputPort, 5000));
                tMap.start();
            }
            if (!nvs::GpsUdpListening)
                throw StartFailure("NMEA by UDP: cannot listen on port " + in.udpInputPort);
            udpStartedHere_ = true;
        }

        // The depth side: stored offsets, silence watchdog, survey writer.
        Depth.Start(in.sounderEnabled);
        // A new run measures its receiver's GGA interval afresh; no fix is current before
        // its first GGA.
        OwnFixAge.Reset();
        OwnFixAge.SetIdleMs(nvs::GpsUdpEnabled ? 0 : ZGPS1->IdleInterval);
        Position.State().fixValid = false;
        lastSpeedTick_ = 0;
        OwnHeadingAge.Reset();
        OwnHeadingAge.SetIdleMs(OwnFixAge.IdleMs());
        lastCourseTick_ = 0;
        OpenExtraVessels();
    } catch (const std::exception& e) {
        RollBack();
        const QString text = QStringLiteral("Realtime not started: %1").arg(QString::fromStdString(e.what()));
        nvs::LastEventMessage = text.toStdString();
        AddMessage(text, true);
        LogEvent(text.toStdString());
        nvs::MessageSink::Show(text, nvs::MessageKind::Warning);
        return false;
    }

    LogGeodesySession(taken);  // a failure to write is reported, not fatal
    bRealtime->setText(Tr("Stop"));
    tRealtime->setStyleSheet(QStringLiteral("QToolBar { background: #008000; }"));
    LogEvent("Realtime STARTED");
    ReportedProblems.clear();
    realtimeRunning_ = true;
    if (FGPS != nullptr) FGPS->SetGeodesyHeld(true);
    // The map is drawn before the own receiver's first sentence (extra boats, depths).
    tMapQuiet.start();
    return true;
}

void TFNav::SetSounderPatternForStart() {
    // Start finishes the shown pattern as leaving its field does. One that cannot read its
    // format's values would make every line corrupt: the format's own takes its place in the
    // field, and the user hears of it. Either way the message window says what is used.
    if (FGPS == nullptr) return;
    const QString format = QString::fromStdString(FGPS->SounderFormatInForce());
    const QString shown = FGPS->eSBESFormat->text();
    const std::string use = nvs::DepthSentenceParser::PatternInUse(format.toStdString(), shown.toStdString());
    if (use != shown.toStdString()) {
        const QString own = QString::fromStdString(use);
        FGPS->eSBESFormat->setText(own);
        const QString text = QStringLiteral("The sounder pattern \"%1\" cannot read the values of the format %2; the "
                                            "format's own pattern \"%3\" is used.")
                                 .arg(shown, format, own);
        AddMessage(text, true);
        LogEvent(text.toStdString());
        nvs::MessageSink::Notify(text, nvs::MessageKind::Warning);
    }
    FGPS->FinishSounderPattern();
    AddMessage(QStringLiteral("Sounder lines are read as %1 with the pattern \"%2\".")
                   .arg(format, QString::fromStdString(FGPS->SounderPatternInForce())),
               false);
}

void TFNav::RollBack() {
    CloseExtraVessels();
    if (ZSENSOR) ZSENSOR->Close();
    if (ZGPS1) ZGPS1->Close();
    nvs::SensorLogSet::Close();
    nvs::CloseSensorForward();
    StopUdpInput();
    if (Depth.Running()) Depth.Stop();
    tMap.stop();
    tMapQuiet.stop();
    tEchogram.stop();
    GpsOpenTick = SounderOpenTick = LastDepthTick = 0;
    SounderTimeoutReported = false;
    DepthDataSeen = false;
}

void TFNav::StopRealtime() {
    // The receivers first: their disconnect handlers report and stop the map timer.
    if (ZGPS1) ZGPS1->Close();
    if (ZSENSOR) ZSENSOR->Close();
    CloseExtraVessels();
    tMap.stop();
    tEchogram.stop();
    DepthDataSeen = false;
    LastDepthTick = 0;
    SounderOpenTick = 0;
    SounderTimeoutReported = false;
    GpsOpenTick = 0;
    if (fWaterfal) fWaterfal->hide();
    bRealtime->setText(Tr("Start"));
    tRealtime->setStyleSheet(QString());
    LogEvent("Realtime STOPPED");
    nvs::SensorLogSet::Close();
    nvs::CloseSensorForward();
    StopUdpInput();
    Depth.Stop();
    TrueDepthHigh = TrueDepthLow = 0;
    realtimeRunning_ = false;
    if (FGPS != nullptr) FGPS->SetGeodesyHeld(false);
    tMapQuiet.stop();
    ShowStopped();
}

void TFNav::StopUdpInput() {
    if (!nvs::GpsUdpListening) return;
    if (FGPS != nullptr)
        FGPS->btnTCPConnectClick();
    else
        nvs::StopGpsUdpListening();
}

void TFNav::OpenExtraVessels() {
    // Every record gets a receiver slot; only enabled boats with a port are opened.
    while (ExtraGPS.size() < nvs::ExtraVessels.size()) ExtraGPS.push_back(nullptr);
    // The names as typed become file names cleaned and kept apart: "Launch A/B" must not
    // point into a folder, and two boats of one name must not share a file.
    std::vector<std::string> names;
    for (const nvs::ExtraVessel& v : nvs::ExtraVessels) names.push_back(v.Name);
    const std::vector<std::string> fileParts = nvs::ExtraVesselFileParts(names);
    for (size_t i = 0; i < nvs::ExtraVessels.size(); ++i) {
        nvs::ExtraVessel& v = nvs::ExtraVessels[i];
        if (!v.Enabled || v.Port.empty()) continue;
        if (ExtraGPS[i] == nullptr) ExtraGPS[i] = CreateExtraReceiver();
        TNorvikSerialGPS* r = ExtraGPS[i];
        v.Receiver = r;
        QString reason;
        const int port = TNorvikSerialGPS::PortNumberFromName(v.Port, &reason);
        const std::string n = std::to_string(i + 2);
        if (port == 0) {
            LogEvent("ExtraGPS " + v.Name + ": failed to open " + v.Port + ": " + reason.toStdString());
            continue;
        }
        r->Port = port;
        const int baud = TNorvikSerialGPS::ValidBaudRate(IntOr(v.BaudRate, 9600));
        r->BaudRate = baud != 0 ? baud : 9600;
        r->DataBits = 4;
        r->StopBits = 1;
        r->Parity = 0;
        r->PollInterval = 10;
        const std::string base = nvs::LogFolder + nvs::DateFolderName() + " " + fileParts[i];
        r->LogFileName = base + "_GNSS.log";
        r->LogEnabled = false;
        // A file that cannot be opened is said, by name and reason: the boat runs on without
        // it, but nobody is left thinking its positions are being kept.
        const auto cannotOpen = [&](const char* what, const std::string& path) {
            const int error = errno;
            ReportProblem(QStringLiteral("extra-file-%1-%2").arg(i).arg(QLatin1String(what)),
                          QStringLiteral("ExtraGPS %1: the %2 %3 cannot be opened: %4")
                              .arg(QString::fromStdString(v.Name), QLatin1String(what), QString::fromStdString(path),
                                   QString::fromLocal8Bit(std::strerror(error))));
        };
        const std::string csvPath = base + " Coordinates.csv";
        v.CsvFile = std::fopen(csvPath.c_str(), "a+b");
        if (v.CsvFile) {
            std::fseek(v.CsvFile, 0, SEEK_END);
            if (std::ftell(v.CsvFile) == 0) {
                std::fputs("DateTime,Latitude,Longitude,Easting,Northing,FixStatus\r\n", v.CsvFile);
                std::fflush(v.CsvFile);
            }
        } else {
            cannotOpen("coordinates file", csvPath);
        }
        v.GnssLogFile = std::fopen(r->LogFileName.c_str(), "ab");
        if (!v.GnssLogFile) cannotOpen("GNSS log", r->LogFileName);
        if (fcad) {
            v.VesselLayerId = fcad->FindLayer("~~Vessel" + n);
            if (v.VesselLayerId < 0) v.VesselLayerId = fcad->AddLayer("~~Vessel" + n);
            v.TrackLayerId = fcad->FindLayer("track_vessel" + n);
            if (v.TrackLayerId < 0) v.TrackLayerId = fcad->AddLayer("track_vessel" + n);
            fcad->SetLayerColor(v.VesselLayerId, v.Color);
            fcad->SetLayerPenWidth(v.VesselLayerId, static_cast<int>(vesselWidth_.Value()));
            fcad->SetLayerColor(v.TrackLayerId, v.TrackColor);
            fcad->SetLayerPenWidth(v.TrackLayerId, v.PenWidth);
        }
        ExtraRoad.Resize(nvs::ExtraVessels.size());
        ExtraRoad.Reset(i);
        closingExtras_ = true;
        r->Close();
        closingExtras_ = false;
        r->Open();
        if (r->Active())
            LogEvent("ExtraGPS " + v.Name + " opened on " + v.Port);
        else
            LogEvent("ExtraGPS " + v.Name + ": failed to open " + v.Port + ": " + r->LastError().toStdString());
    }
}

void TFNav::CloseExtraVessels() {
    closingExtras_ = true;
    for (TNorvikSerialGPS* r : ExtraGPS)
        if (r) r->Close();
    closingExtras_ = false;
    for (nvs::ExtraVessel& v : nvs::ExtraVessels) {
        if (v.CsvFile) std::fclose(v.CsvFile);
        if (v.GnssLogFile) std::fclose(v.GnssLogFile);
        v.CsvFile = nullptr;
        v.GnssLogFile = nullptr;
        v.HasLastTrackPoint = false;
        v.HasPosition = false;
        v.FixValid = false;
        v.Easting = 0;
        v.Northing = 0;
    }
}

void TFNav::ReportLogProblem(const std::string& text) {
    nvs::LastEventMessage = text;
    AddMessage(QString::fromStdString(text), true);
    LogEvent(text);
    // Not modal: the survey goes on while the message waits to be read.
    nvs::MessageSink::Notify(QString::fromStdString(text), nvs::MessageKind::Warning);
}
