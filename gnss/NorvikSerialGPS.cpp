#include "gnss/NorvikSerialGPS.h"

#include <QDateTime>
#include <cstring>

#include "gnss/NmeaDecoder.h"
#include "platform/TickCount.h"

TNorvikSerialGPS::TNorvikSerialGPS(QObject* owner) : QObject(owner) {
    // Armed for the rest of the idle interval after the last byte, so a silence is reported
    // when it has lasted the interval, whatever moment within a period it began.
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, &TNorvikSerialGPS::IdleTimerTimer);
}

TNorvikSerialGPS::~TNorvikSerialGPS() {
    reader_.Stop();
    idleTimer_.stop();
    idleTimer_.disconnect();
    // The owner is being torn down too: no event may reach it from here on.
    OnConnect = nullptr;
    OnDisconnect = nullptr;
    OnIdle = nullptr;
    OnTimeout = nullptr;
    OnNewCommand = nullptr;
    OnSend = nullptr;
    OnPosition3DChange = nullptr;
    OnSpeedChange = nullptr;
    OnLogProblem = nullptr;
    Close();
}

TNGPSCommPort TNorvikSerialGPS::PortNumberFromName(const std::string& name, QString* reason) {
    return nvs::SerialPort::PortNumberFromName(QString::fromUtf8(name), reason);
}

std::string TNorvikSerialGPS::PortNameFromNumber(int number) { return "COM" + std::to_string(number); }

int TNorvikSerialGPS::ValidBaudRate(int rate) {
    return rate >= nvs::SerialPort::kMinBaudRate && rate <= nvs::SerialPort::kMaxBaudRate ? rate : 0;
}

nvs::SerialSettings TNorvikSerialGPS::LineSettings(QString* reason) const {
    nvs::SerialSettings s;
    QString why;
    if (ValidBaudRate(BaudRate) == 0)
        why = QStringLiteral("%1 baud is not a rate a serial port can run at.").arg(BaudRate);
    else
        s.baudRate = BaudRate;
    if (DataBits >= 1 && DataBits <= 4)
        s.dataBits = DataBits + 4;
    else if (why.isEmpty())
        why = QStringLiteral("data width code %1 is unknown (1 to 4 give 5 to 8 bits).").arg(DataBits);
    s.stopBits = StopBits == 3 ? nvs::SerialStopBits::Two
                 : StopBits == 2 ? nvs::SerialStopBits::OneAndHalf
                                 : nvs::SerialStopBits::One;
    switch (Parity) {
        case 0: s.parity = nvs::SerialParity::None; break;
        case 1: s.parity = nvs::SerialParity::Odd; break;
        case 2: s.parity = nvs::SerialParity::Even; break;
        case 3: s.parity = nvs::SerialParity::Mark; break;
        case 4: s.parity = nvs::SerialParity::Space; break;
        default:
            if (why.isEmpty()) why = QStringLiteral("parity code %1 is unknown (0 to 4).").arg(Parity);
    }
    s.dtr = EnableDTR;
    s.rts = EnableRTS;
    if (why.isEmpty()) why = nvs::SerialPort::CheckSettings(s);
    if (reason != nullptr) *reason = why;
    return s;
}

void TNorvikSerialGPS::Open() {
    if (active_) return;
    lastError_.clear();
    const QString name = QString::fromStdString(PortNameFromNumber(Port));
    if (Port < nvs::SerialPort::kFirstPort || Port > nvs::SerialPort::kLastPort) {
        lastError_ = QStringLiteral("%1 is not a serial port: port numbers run from %2 to %3.")
                         .arg(name)
                         .arg(nvs::SerialPort::kFirstPort)
                         .arg(nvs::SerialPort::kLastPort);
        return;
    }
    QString reason;
    const nvs::SerialSettings settings = LineSettings(&reason);
    if (!reason.isEmpty()) {
        lastError_ = name + QStringLiteral(": ") + reason;
        return;
    }
    if (!port_.Open(Port, settings, &reason)) {
        lastError_ = reason;
        return;
    }
    active_ = true;
    ++generation_;
    framer_.Clear();
    lastDataTick_ = nvs::TickCount();
    readFailureNoted_ = false;
    if (LogEnabled && !LogFileName.empty()) OpenLog();
    if (!reader_.Start(port_.Descriptor(), [this](const nvs::PortChunk& chunk) { PortRead(chunk); })) {
        port_.Close();
        active_ = false;
        lastError_ = QStringLiteral("%1: the port cannot be read (no thread could be started).").arg(name);
        return;
    }
    idleTimer_.start(IdleMs());
    idleReported_ = false;
    if (OnConnect) OnConnect(this, Port);
}

void TNorvikSerialGPS::Close() {
    // Nothing read from the port is handed on after this, and the reading thread is done with
    // its descriptor before it is closed.
    reader_.Stop();
    idleTimer_.stop();
    if (!active_) return;
    port_.Close();  // revokes the NTRIP worker's handle first
    log_.Close();
    active_ = false;
    fixQuality_ = 0;
    satellites_ = 0;
    latitude_ = longitude_ = altitude_ = speed_ = course_ = 0;
    if (OnDisconnect) OnDisconnect(this, Port);
}

void TNorvikSerialGPS::WriteString(const std::string& text) {
    if (!active_) return;
    (void)port_.Write(text.data(), text.size());
    if (OnSend) OnSend(this, text);
}

void TNorvikSerialGPS::PortRead(const nvs::PortChunk& chunk) {
    if (!active_) return;
    const unsigned generation = generation_;
    if (!chunk.bytes.empty()) {
        // Silence is counted from when the bytes were handed on, not from their arrival (the
        // fix and heading ages use that): a backlog's early lines carry moments long past, and
        // while the reader holds a flooding port back the receiver is sending, not silent.
        lastDataTick_ = nvs::TickCount();
        lineArrivedAt_ = chunk.arrivedAt;
        idleReported_ = false;
        readFailureNoted_ = false;
        if (!idleTimer_.isActive()) idleTimer_.start(IdleMs());
        lines_.clear();
        framer_.Feed(chunk.bytes, [this](std::string_view line) { lines_.emplace_back(line); });
        const std::vector<std::string> lines = std::move(lines_);
        lines_.clear();
        for (const std::string& line : lines) {
            // A handler may close (and even reopen) the receiver; the rest belongs to a port
            // that is no longer ours.
            if (!active_ || generation != generation_) return;
            lineArrivedAt_ = chunk.arrivedAt;  // a handler's nested loop may have handed another port's line
            HandleLine(line);
        }
    }
    if (!chunk.failed || !active_ || generation != generation_) return;
    // The device went away (unplugged, hung up): the port is lost now, not after an idle
    // interval; what it delivered before is handled first.
    if (!readFailureNoted_) {
        readFailureNoted_ = true;
        lastError_ = QStringLiteral("%1 stopped delivering data: %2.")
                         .arg(QString::fromStdString(PortNameFromNumber(Port)),
                              chunk.error != 0 ? QString::fromLocal8Bit(std::strerror(chunk.error))
                                               : QStringLiteral("the device hung up"));
    }
    Close();
}

void TNorvikSerialGPS::HandleLine(const std::string& line) {
    LogSentence(line);
    if (OnNewCommand) OnNewCommand(this, line);
    if (!active_) return;
    if (!line.empty() && line.front() == '$') ParseSentence(line);
}

bool TNorvikSerialGPS::OpenLog() {
    if (log_.IsOpen() && log_.Path() == LogFileName) return true;
    log_.Close();
    return log_.Open(LogFileName);
}

void TNorvikSerialGPS::LogSentence(const std::string& line) {
    if (!LogEnabled || LogFileName.empty()) return;
    logLine_.clear();
    if (LogTimeStamp)
        logLine_ += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toStdString();
    // The NMEA logs are CR LF text files. One write per line, straight to the kernel, so a
    // crash loses nothing logged and a full disk leaves no cut line.
    logLine_ += line;
    logLine_ += "\r\n";
    // A log that could not be opened (or was closed after a failed write) is tried again at
    // every line, so logging goes on by itself once there is room again.
    const bool written = OpenLog() && log_.Append(logLine_);
    const std::string error = written ? std::string() : log_.Error();
    if (!written) log_.Close();
    const nvs::LostLineCount::Note note = logLost_.Record(!written);
    if (!OnLogProblem) return;
    const std::string name = PortNameFromNumber(Port);
    if (note.firstFailure)
        OnLogProblem(this, "The NMEA log of " + name + " cannot be written: " + error +
                               " Its lines are not being logged until this is mended.");
    if (note.lostBefore > 0)
        OnLogProblem(this, "The NMEA log of " + name + " is written again. " + std::to_string(note.lostBefore) +
                               " line(s) could not be written while writing failed and are missing from " +
                               LogFileName + ".");
}

void TNorvikSerialGPS::ParseSentence(const std::string& line) {
    const nvs::NmeaDecoded decoded = nvs::NmeaDecoder::Decode(line);
    switch (decoded.kind) {
        case nvs::NmeaDecoded::Kind::BadChecksum:
            ++badChecksums_;
            return;
        case nvs::NmeaDecoded::Kind::Gga: {
            const nvs::GgaSentence& gga = decoded.gga;
            if (gga.hasFixQuality) fixQuality_ = gga.fixQuality;
            if (gga.hasSatellites) satellites_ = gga.satellites;
            const double altitude = gga.hasAltitude ? gga.altitude : altitude_;
            if (gga.latitude == latitude_ && gga.longitude == longitude_ && altitude == altitude_) return;
            latitude_ = gga.latitude;
            longitude_ = gga.longitude;
            altitude_ = altitude;
            if (OnPosition3DChange) OnPosition3DChange(this, latitude_, longitude_, altitude_);
            return;
        }
        case nvs::NmeaDecoded::Kind::Rmc: {
            const nvs::RmcSentence& rmc = decoded.rmc;
            if (rmc.hasSpeed && rmc.speedKmh != speed_) {
                speed_ = rmc.speedKmh;
                if (OnSpeedChange) OnSpeedChange(this, speed_);
            }
            if (rmc.hasCourse) course_ = rmc.course;
            return;
        }
        case nvs::NmeaDecoded::Kind::Vtg: {
            const nvs::VtgSentence& vtg = decoded.vtg;
            if (vtg.hasCourse) course_ = vtg.course;
            if (vtg.hasSpeed && vtg.speedKmh != speed_) {
                speed_ = vtg.speedKmh;
                if (OnSpeedChange) OnSpeedChange(this, speed_);
            }
            return;
        }
        default:
            return;
    }
}

int TNorvikSerialGPS::IdleMs() const { return IdleInterval < 1 ? 10000 : IdleInterval; }

void TNorvikSerialGPS::IdleTimerTimer() {
    if (!active_) return;
    const std::uint64_t silent = nvs::TickCount() - lastDataTick_;
    // Bytes that arrived are still on their way to this thread: no silence.
    if (silent >= static_cast<std::uint64_t>(IdleMs()) && reader_.Pending()) {
        idleTimer_.start(10);
        return;
    }
    if (silent < static_cast<std::uint64_t>(IdleMs())) {
        // Bytes came meanwhile: wait for the rest of the interval after the last of them.
        idleTimer_.start(static_cast<int>(static_cast<std::uint64_t>(IdleMs()) - silent));
        return;
    }
    // Reported once; the next byte arms the timer again.
    if (!idleReported_) {
        idleReported_ = true;
        if (OnIdle) OnIdle(this);
    }
}
