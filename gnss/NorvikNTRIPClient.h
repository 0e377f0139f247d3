#pragma once
// The NTRIP caster client. It lives on the GUI thread; each connection runs on a worker
// thread of its own (TNTRIPWorkerThread) that owns the TCP socket, writes received
// corrections straight to the receiver's port and hands status changes, data blocks, log
// lines and the source table to the GUI thread synchronously (it waits until the GUI
// thread has handled them). Every event of this class is raised on the GUI thread.
//
// States: 0 disconnected, 1 connecting, 2 connected, 3 receiving data, 4 error.
// A lost connection is tried again after ReconnectIntervalMs (5000) while AutoReconnect
// is on and fewer than MaxReconnectAttempts (10) attempts were made since the caster last
// accepted a stream. An attempt that fails before the TCP connection stands (the caster is
// down, its name does not resolve) ends in state 4 and then 0, so the next attempt follows;
// so does the first connection the owner starts, which gets a fresh count of attempts.
// When no attempt is left the client gives up once (OnGiveUp) until the owner connects
// again or a stream is accepted. Disconnect and a source-table fetch end all retrying.
//
// Delivery: every received byte is either written to the receiver's port (BytesDelivered)
// or, while forwarding to that port is on and the port is missing, closed or will not take
// it, counted in BytesNotDelivered. Both count over the client's life, across connections;
// while forwarding is off (a dedicated output port is used) neither moves.
#include "platform/SharedPort.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TNTRIPWorkerThread;

class TNorvikNTRIPClient : public QObject {
    Q_OBJECT
public:
    using StatusEvent = std::function<void(TNorvikNTRIPClient* sender, int state, const std::string& text)>;
    using DataEvent = std::function<void(TNorvikNTRIPClient* sender, const uint8_t* data, int length)>;
    using SourceTableEvent =
        std::function<void(TNorvikNTRIPClient* sender, const std::vector<std::string>* mountPoints)>;
    using LogEvent = std::function<void(TNorvikNTRIPClient* sender, const std::string& text)>;
    // reason: how the last attempt ended ("Failed to connect to ...", "401 - ...").
    using GiveUpEvent = std::function<void(TNorvikNTRIPClient* sender, const std::string& reason)>;

    struct Position {
        double latitude = 0, longitude = 0, altitude = 0;
    };

    explicit TNorvikNTRIPClient(QObject* owner = nullptr);
    ~TNorvikNTRIPClient() override;

    // Connection settings; the worker copies them at Connect.
    std::string Server;
    int Port = 2101;
    std::string Username;
    std::string Password;
    std::string MountPoint;  // empty asks for the source table

    bool UseManualPosition = false;
    int MaxReconnectAttempts = 10;
    bool AutoReconnect = true;
    int GGAInterval = 10;  // seconds; below 1 only the report at acceptance is sent
    // Timings, settable so tests need not wait for the real ones.
    int ReconnectIntervalMs = 5000;
    int ReceiveTimeoutMs = 30000;  // a silent caster ends the connection after this
    int ConnectTimeoutMs = 10000;

    // Names and "wants GGA" flags ("1"/"0") of the last source table.
    std::vector<std::string> MountPoints;
    std::vector<std::string> MountPointNmea;

    StatusEvent OnStatusChange;
    DataEvent OnDataReceived;
    SourceTableEvent OnSourceTable;
    LogEvent OnLog;
    GiveUpEvent OnGiveUp;

    void Connect();
    // Ends the connection and turns automatic reconnection off.
    void Disconnect();
    void FetchSourceTable();
    void SetSerialHandle(nvs::SharedPortHandle handle);
    // Ignored while UseManualPosition is true. currentUntil: the monotonic tick
    // (platform/TickCount) from which the position is no longer where the boat is; the caster
    // gets no report of it from then on (a report of an old position would place corrections
    // for a boat that has moved on). The default never ages.
    void SetPosition(double latitude, double longitude, double altitude, std::uint64_t currentUntil = UINT64_MAX);
    // The owner's own assignment (manual mode, or the edits at connect).
    void AssignPosition(double latitude, double longitude, double altitude);
    void WriteSerial(const uint8_t* data, int length);

    // Shared with the worker, read under the lock.
    int State() const { return state_.load(); }
    bool Connected() const { return connected_.load(); }
    int64_t BytesReceived() const { return bytesReceived_.load(); }
    int64_t BytesSent() const { return bytesSent_.load(); }
    int ReconnectAttempts() const { return reconnectAttempts_.load(); }
    // Over the client's life: every byte received, and what became of it.
    int64_t TotalBytesReceived() const { return totalBytesReceived_.load(); }
    int64_t BytesDelivered() const { return bytesDelivered_.load(); }
    int64_t BytesNotDelivered() const { return bytesNotDelivered_.load(); }
    // Why the last block that was not delivered was not: "no receiver port open" or
    // "the receiver's port does not take them"; empty while everything was delivered.
    std::string NotDeliveredReason() const;
    std::string ReceivedData() const;  // copy of the last 8192 bytes of the stream accepted last
    Position CurrentPosition() const;
    // The position is still current now.
    bool PositionCurrent() const;
    // Current, and a position at all: the worker reports only such a one to the caster. Until
    // the owner gives one (SetPosition with a fix, AssignPosition with a typed one) there is
    // none, and no report goes out.
    bool PositionReportable() const;
    static bool IsReportablePosition(double latitude, double longitude);
    // No report from now on until a position is given again (the owner switched from a
    // typed position back to the receiver's).
    void ForgetPosition();
    bool ForwardToGpsPort() const;
    void SetForwardToGpsPort(bool on);
    nvs::SharedPortHandle SerialHandle() const;
    bool ReconnectPending() const { return reconnectTimer_.isActive(); }
    // A round of attempts is under way: waiting for the next attempt, or an attempt after the
    // first is connecting. Ended by Disconnect, an accepted stream or the give-up.
    bool Retrying() const;
    // Until the next attempt; 0 when none is waiting.
    int NextAttemptInMs() const;
    // The last round of attempts ran out; cleared by Connect and by an accepted stream.
    bool GaveUp() const { return gaveUp_; }
    bool HasWorker() const { return worker_ != nullptr; }
    // Workers let go by Disconnect (or a new Connect) that have not ended yet.
    int WorkersEnding() const { return static_cast<int>(retired_.size()); }

    static constexpr size_t kReceivedDataKeep = 8192;

private:
    friend class TNTRIPWorkerThread;

    // GUI-thread ends of the hand-offs.
    void DispatchStatus(int code, const std::string& text);
    void DispatchData(const uint8_t* data, int length);
    void ParseSourceTable(const std::string& text);
    void DispatchLog(const std::string& text);
    void ReconnectTimerTimer();
    void EndWorker();
    void WaitForEnd(TNTRIPWorkerThread* worker);
    void Log(const std::string& text);

    // Worker-side updates (under the lock).
    // From a worker: each does nothing unless that worker is still the current one (a
    // worker let go by Disconnect may still be finishing a name lookup or a connect).
    void WorkerSetState(const TNTRIPWorkerThread* from, int code);
    void WorkerAccepted(const TNTRIPWorkerThread* from);
    void WorkerSetConnected(const TNTRIPWorkerThread* from, bool on);
    void WorkerAddSent(const TNTRIPWorkerThread* from, int64_t n);
    // Says whether the bytes go to the receiver's port, and which; a forwarded block is counted
    // and kept here, as it is written before anyone else sees it.
    struct Destination {
        bool forward = false;
        nvs::SharedPortHandle port;
    };
    Destination WorkerTakeData(const TNTRIPWorkerThread* from, const uint8_t* data, size_t n);
    // Counts and keeps a block that goes to the window (the output port) instead, on the GUI
    // thread as it is handed over: a block let go by Disconnect on its way is neither received
    // nor lost.
    void WorkerTakeForWindow(const TNTRIPWorkerThread* from, const uint8_t* data, size_t n);
    // What became of a forwarded block: delivered bytes written, the rest not.
    void WorkerDelivered(const TNTRIPWorkerThread* from, int64_t delivered, int64_t notDelivered, bool noPort);
    void KeepReceived(const uint8_t* data, size_t n);  // under mutex_
    void StartConnection(bool retry);

    mutable std::mutex mutex_;
    std::atomic<int> state_{0};
    std::atomic<bool> connected_{false};
    std::atomic<int64_t> bytesReceived_{0};
    std::atomic<int64_t> bytesSent_{0};
    std::atomic<int> reconnectAttempts_{0};
    std::atomic<int64_t> totalBytesReceived_{0};
    std::atomic<int64_t> bytesDelivered_{0};
    std::atomic<int64_t> bytesNotDelivered_{0};
    std::string notDeliveredReason_;
    std::string receivedData_;
    Position position_;
    std::uint64_t positionCurrentUntil_ = 0;  // no position until one is given
    nvs::SharedPortHandle serialHandle_;
    bool forwardToGpsPort_ = true;

    TNTRIPWorkerThread* worker_ = nullptr;
    std::vector<TNTRIPWorkerThread*> retired_;  // stopped, not waited for; freed when ended
    const TNTRIPWorkerThread* currentWorker_ = nullptr;  // under mutex_: the worker whose reports count
    int handoffDepth_ = 0;
    bool gaveUp_ = false;
    // The current worker has told its end (a state 0): replacing it is no disconnection to log.
    bool endTold_ = false;
    std::string lastEnd_;  // the last status text other than the closing "Disconnected"
    QTimer reconnectTimer_;
};
