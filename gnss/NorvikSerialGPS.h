#pragma once
// TNorvikSerialGPS: one serial NMEA receiver (position receiver, echo sounder or extra boat).
//
// It owns one port, read by the program's port-reading thread (platform/PortReader): the GUI
// thread never waits in read() (on a busy machine the kernel's terminal layer can hold a read
// for a tenth of a second). What is read comes to the GUI thread in order of arrival, across all
// ports, with the moment it arrived; the GUI thread cuts it into lines and for every line, in
// this order, writes it to the NMEA log, raises OnNewCommand and, for a line beginning with
// '$', decodes GGA (position, fix quality, satellites), RMC and VTG (speed, course). An idle
// timer raises OnIdle once per silence, measured from when the last bytes arrived. The owner
// sets the port fields while the receiver is closed; they take effect at the next Open.
//
// A device that goes away (a hang-up, or a read error such as an unplugged adapter) is a lost
// port at once: LastError() says why and the receiver closes, raising OnDisconnect. The idle
// interval is for a receiver that is there but silent.
//
// Events are bound callables, raised only when bound, always on the GUI thread; Sender is the
// receiver itself. While OnNewCommand runs for a line, the getters still hold the values of the
// earlier sentences.
//
// The NMEA log is appended one whole line per write: a full disk never leaves a cut line glued
// to the next. The lines it could not take are counted; OnLogProblem says once when logging
// starts to fail and once, when it works again, how many lines are missing from the log.
//
// A sentence whose "*hh" checksum does not match is logged and raised through OnNewCommand as it
// arrived, but never used for position, speed or course.
//
// The NTRIP worker writes corrections to the open port through PortHandle(); Close revokes that
// handle before the descriptor is closed.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gnss/NmeaLineFramer.h"
#include "platform/AppendFile.h"
#include "platform/LostLineCount.h"
#include "platform/PortReader.h"
#include "platform/SerialPort.h"

// Port number n of "COMn"; 1 to 256, 0 for none.
using TNGPSCommPort = int;
constexpr TNGPSCommPort cpNone = 0;
constexpr TNGPSCommPort cpCOM1 = 1;

using TNGPSPortEvent = std::function<void(QObject* Sender, TNGPSCommPort Port)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TNGPSCommandEvent = std::function<void(QObject* Sender, const std::string& Command)>;
using TNGPSSendEvent = std::function<void(QObject* Sender, const std::string& Buffer)>;
using TNGPSPosition3DEvent =
    std::function<void(QObject* Sender, double Latitude, double Longitude, double Altitude)>;
using TNGPSValueEvent = std::function<void(QObject* Sender, double Value)>;
using TNGPSTextEvent = std::function<void(QObject* Sender, const std::string& Text)>;

class TNorvikSerialGPS : public QObject {
    Q_OBJECT
public:
    explicit TNorvikSerialGPS(QObject* owner = nullptr);
    ~TNorvikSerialGPS() override;

    // Port settings, read by Open.
    TNGPSCommPort Port = cpCOM1;
    int BaudRate = 9600;      // bits per second, applied exactly or refused
    int DataBits = 4;         // code: data bits = code + 4 (1 to 4 give 5 to 8 bits)
    int StopBits = 1;         // code: 3 two, 2 one and a half, any other value one
    int Parity = 0;           // 0 none, 1 odd, 2 even, 3 mark, 4 space
    unsigned char Priority = 3;  // kept for the settings window; not used here
    int PollInterval = 50;    // ms; kept for the settings window: reading is driven by arriving bytes
    int IdleInterval = 10000;  // ms of silence before OnIdle; below 1 means 10000
    bool LogEnabled = false;
    bool LogTimeStamp = false;  // prefix log lines with the local "yyyy-MM-dd HH:mm:ss.zzz "
    bool EnableDTR = false;
    bool EnableRTS = false;
    std::string LogFileName;  // NMEA log path (8-bit), appended to, CR LF line ends

    TNGPSPortEvent OnConnect;
    TNGPSPortEvent OnDisconnect;
    TNotifyEvent OnIdle;
    TNotifyEvent OnTimeout;  // for owners that bind it; the receiver never raises it
    TNGPSCommandEvent OnNewCommand;
    TNGPSSendEvent OnSend;
    TNGPSPosition3DEvent OnPosition3DChange;
    TNGPSValueEvent OnSpeedChange;
    // The NMEA log failed, or works again after lines were lost; the text is for the user.
    TNGPSTextEvent OnLogProblem;

    // Opens the port with the current settings. Nothing happens when already open. On failure the
    // receiver stays closed, raises nothing, and LastError() says why in words for the user
    // (the caller shows it).
    void Open();
    // Stops both timers; when open, revokes the shared handle, closes the port and the log,
    // clears the fix values and raises OnDisconnect.
    void Close();
    // Writes the text to the open port and raises OnSend (also when the write failed).
    void WriteString(const std::string& text);

    bool Active() const { return active_; }
    // The open port's descriptor, -1 when closed.
    int Handle() const { return port_.Descriptor(); }
    // The port object the NTRIP worker writes corrections to; null while closed.
    nvs::SharedPortHandle PortHandle() const { return port_.Shared(); }
    // Why the last Open failed, or the last read failure of the open port; empty when none.
    QString LastError() const { return lastError_; }

    double GetLatitude() const { return latitude_; }
    double GetLongitude() const { return longitude_; }
    double GetAltitude() const { return altitude_; }
    double GetSpeed() const { return speed_; }  // km/h
    double GetCourse() const { return course_; }
    int GetFixQuality() const { return fixQuality_; }
    int GetSatellites() const { return satellites_; }

    // While OnNewCommand runs: the TickCount at which its line arrived (its line end was read),
    // which may be earlier than now when lines wait behind others. Every age counts from it.
    std::uint64_t LineArrivedAt() const { return lineArrivedAt_; }
    // Received bytes not yet ended by a line end.
    const std::string& ReceiveBuffer() const { return framer_.Pending(); }
    // Sentences dropped from decoding because their checksum did not match.
    long long BadChecksumCount() const { return badChecksums_; }

    // "COMn", "comn" or "n" -> n in 1..256; 0 (cpNone) and a reason for anything else.
    static TNGPSCommPort PortNumberFromName(const std::string& name, QString* reason = nullptr);
    static std::string PortNameFromNumber(int number);
    // The rate when a port can be asked for it (set exactly, also 56000, 128000, 256000); 0 otherwise.
    static int ValidBaudRate(int rate);
    // The line settings the codes above ask for; a reason (and default settings) when a code is
    // not one the receiver knows.
    nvs::SerialSettings LineSettings(QString* reason) const;

private:
    // Bytes read from the port (or its loss), handed on as complete lines.
    void PortRead(const nvs::PortChunk& chunk);
    void IdleTimerTimer();
    void HandleLine(const std::string& line);
    void LogSentence(const std::string& line);
    bool OpenLog();
    void ParseSentence(const std::string& line);

    nvs::SerialPort port_;
    nvs::NmeaLineFramer framer_;
    nvs::PortReader reader_;  // the open port's reading, off the GUI thread
    QTimer idleTimer_;
    nvs::AppendFile log_;
    nvs::LostLineCount logLost_;
    std::string logLine_;
    bool active_ = false;
    int IdleMs() const;
    std::uint64_t lastDataTick_ = 0;  // monotonic ms of the last bytes handed on (or of Open)
    std::uint64_t lineArrivedAt_ = 0;  // of the line being handled
    bool idleReported_ = false;
    bool readFailureNoted_ = false;
    unsigned generation_ = 0;  // bumped by every Open, so a tick notices a close/reopen from a handler
    std::vector<std::string> lines_;
    QString lastError_;
    double latitude_ = 0, longitude_ = 0, altitude_ = 0, speed_ = 0, course_ = 0;
    int fixQuality_ = 0, satellites_ = 0;
    long long badChecksums_ = 0;
};
