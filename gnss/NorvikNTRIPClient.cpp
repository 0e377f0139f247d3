#include "gnss/NorvikNTRIPClient.h"

#include "gnss/NTRIPWorkerThread.h"
#include "gnss/NtripProtocol.h"
#include "platform/ThreadHandOff.h"
#include "platform/TickCount.h"

#include <QEventLoop>
#include <algorithm>
#include <cmath>
#include <QTimer>

TNorvikNTRIPClient::TNorvikNTRIPClient(QObject* owner) : QObject(owner) {
    reconnectTimer_.setSingleShot(true);
    // A coarse timer may fire up to a twentieth late, and says so in its remaining time: the
    // window's countdown would then start above the wait it announces.
    reconnectTimer_.setTimerType(Qt::PreciseTimer);
    reconnectTimer_.setInterval(ReconnectIntervalMs);
    connect(&reconnectTimer_, &QTimer::timeout, this, &TNorvikNTRIPClient::ReconnectTimerTimer);
}

TNorvikNTRIPClient::~TNorvikNTRIPClient() {
    Disconnect();
    // Taken out of the list first: their own clean-up may run while we wait below.
    std::vector<TNTRIPWorkerThread*> pending;
    pending.swap(retired_);
    for (TNTRIPWorkerThread* w : pending) {
        WaitForEnd(w);
        delete w;
    }
}

void TNorvikNTRIPClient::Log(const std::string& text) {
    if (OnLog) OnLog(this, text);
}

void TNorvikNTRIPClient::WaitForEnd(TNTRIPWorkerThread* worker) {
    // The worker may be blocked in a hand-off to this thread: serve hand-offs while
    // waiting, in a local event loop (user input held back), never a busy wait.
    if (!worker->isFinished()) {
        QEventLoop loop;
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer check;  // the finished signal may have gone out before the connection above
        check.setInterval(20);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (worker->isFinished()) loop.quit();
        });
        check.start();
        if (worker->isRunning()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    worker->wait();
}

void TNorvikNTRIPClient::EndWorker() {
    if (!worker_) return;
    TNTRIPWorkerThread* worker = worker_;
    worker_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        currentWorker_ = nullptr;
    }
    // Not waited for: a worker inside a name lookup cannot be woken, and the user must not
    // wait for it. It hands nothing over any more, reports nothing that counts, and is freed
    // once it has ended (or when the client goes).
    retired_.push_back(worker);
    const auto release = [this, worker] {
        auto it = std::find(retired_.begin(), retired_.end(), worker);
        if (it != retired_.end()) {
            retired_.erase(it);
            worker->wait();
            delete worker;
        }
    };
    QObject::connect(worker, &QThread::finished, this, release, Qt::QueuedConnection);
    worker->RequestStop();
    // A worker that had already ended by itself (its connection closed) sent its finished
    // signal before anyone listened.
    if (worker->isFinished()) QMetaObject::invokeMethod(this, release, Qt::QueuedConnection);
}

void TNorvikNTRIPClient::Connect() { StartConnection(false); }

void TNorvikNTRIPClient::StartConnection(bool retry) {
    if (connected_ || worker_) {
        // A worker whose connection ended by itself has said "Disconnected" already: the
        // attempt that replaces it is not a second end.
        const bool live = connected_ || !endTold_;
        EndWorker();
        connected_ = false;
        state_ = 0;
        if (live) Log("Disconnected");
    }
    if (Server.empty()) {
        Log("Error: Caster address is empty");
        return;
    }
    if (!nvs::IsValidMountPoint(MountPoint)) {
        Log("Error: Invalid mount point");
        return;
    }
    bytesReceived_ = 0;
    bytesSent_ = 0;
    // The owner's own wish to connect gets the whole round of attempts again, also after an
    // earlier round gave up.
    if (!retry) {
        reconnectAttempts_ = 0;
        gaveUp_ = false;
    }
    reconnectTimer_.stop();
    Log("Connecting to " + Server + ":" + std::to_string(Port));
    endTold_ = false;
    worker_ = new TNTRIPWorkerThread(this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        currentWorker_ = worker_;
    }
    nvs::HandOffRelease(worker_);
    worker_->start();
}

void TNorvikNTRIPClient::Disconnect() {
    AutoReconnect = false;
    gaveUp_ = false;
    reconnectTimer_.stop();
    EndWorker();
    connected_ = false;
    state_ = 0;
    Log("Disconnected");
}

void TNorvikNTRIPClient::FetchSourceTable() {
    MountPoint.clear();
    AutoReconnect = false;
    Connect();
}

void TNorvikNTRIPClient::SetSerialHandle(nvs::SharedPortHandle handle) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        serialHandle_ = std::move(handle);
    }
    Log("Serial port handle set");
}

void TNorvikNTRIPClient::SetPosition(double latitude, double longitude, double altitude, std::uint64_t currentUntil) {
    if (UseManualPosition) return;
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = Position{latitude, longitude, altitude};
    positionCurrentUntil_ = currentUntil;
}

void TNorvikNTRIPClient::AssignPosition(double latitude, double longitude, double altitude) {
    // A position typed by the user holds until it is changed.
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = Position{latitude, longitude, altitude};
    positionCurrentUntil_ = UINT64_MAX;
}

bool TNorvikNTRIPClient::PositionCurrent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nvs::TickCount() < positionCurrentUntil_;
}

bool TNorvikNTRIPClient::PositionReportable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nvs::TickCount() < positionCurrentUntil_ && IsReportablePosition(position_.latitude, position_.longitude);
}

bool TNorvikNTRIPClient::IsReportablePosition(double latitude, double longitude) {
    // 0, 0 is what an empty fix or an untouched field reads as: a caster told so would serve
    // corrections for the Gulf of Guinea.
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90 &&
           longitude >= -180 && longitude <= 180 && !(latitude == 0 && longitude == 0);
}

void TNorvikNTRIPClient::ForgetPosition() {
    std::lock_guard<std::mutex> lock(mutex_);
    positionCurrentUntil_ = 0;
}

void TNorvikNTRIPClient::WriteSerial(const uint8_t* data, int length) {
    nvs::SharedPortHandle port = SerialHandle();
    if (port && length >= 1) port->Write(data, static_cast<size_t>(length));
}

std::string TNorvikNTRIPClient::ReceivedData() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return receivedData_;
}

TNorvikNTRIPClient::Position TNorvikNTRIPClient::CurrentPosition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return position_;
}

bool TNorvikNTRIPClient::ForwardToGpsPort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return forwardToGpsPort_;
}

void TNorvikNTRIPClient::SetForwardToGpsPort(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    forwardToGpsPort_ = on;
}

nvs::SharedPortHandle TNorvikNTRIPClient::SerialHandle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return serialHandle_;
}

void TNorvikNTRIPClient::DispatchStatus(int code, const std::string& text) {
    if (code == 2) gaveUp_ = false;
    if (code == 0) endTold_ = true;
    if (code != 0 || text != "Disconnected") lastEnd_ = text;
    // The next attempt is set before the owner hears of the state, so that it can tell a wait
    // for the next attempt from the end of the round.
    const bool retry = code == 0 && AutoReconnect && reconnectAttempts_ < MaxReconnectAttempts;
    if (retry) {
        reconnectTimer_.setInterval(ReconnectIntervalMs);
        reconnectTimer_.start();
    }
    ++handoffDepth_;
    if (OnStatusChange) OnStatusChange(this, code, text);
    // The worker's "Connecting to" is the line Connect logged as it started the worker.
    if (code != 1) Log(text);
    --handoffDepth_;
    if (!retry && code == 0 && AutoReconnect && !gaveUp_ && !reconnectTimer_.isActive()) {
        // The connection the owner asked for is gone and no attempt is left: said once, so
        // the surveyor learns that no corrections will come until Connect is pressed again.
        gaveUp_ = true;
        const std::string reason = lastEnd_;
        Log("Gave up after " + std::to_string(reconnectAttempts_.load()) + " reconnect attempts (" + reason + ")");
        if (OnGiveUp) OnGiveUp(this, reason);
    }
}

void TNorvikNTRIPClient::DispatchData(const uint8_t* data, int length) {
    ++handoffDepth_;
    if (OnDataReceived) OnDataReceived(this, data, length);
    --handoffDepth_;
}

void TNorvikNTRIPClient::DispatchLog(const std::string& text) {
    ++handoffDepth_;
    Log(text);
    --handoffDepth_;
}

void TNorvikNTRIPClient::ParseSourceTable(const std::string& text) {
    ++handoffDepth_;
    MountPoints.clear();
    MountPointNmea.clear();
    for (const nvs::MountPointEntry& e : nvs::ParseSourceTable(text)) {
        MountPoints.push_back(e.name);
        MountPointNmea.push_back(e.wantsNmea ? "1" : "0");
    }
    Log("Source table parsed: " + std::to_string(MountPoints.size()) + " mount points");
    if (OnSourceTable) OnSourceTable(this, &MountPoints);
    --handoffDepth_;
}

bool TNorvikNTRIPClient::Retrying() const {
    if (!AutoReconnect || gaveUp_) return false;
    return reconnectTimer_.isActive() ||
           (reconnectAttempts_ > 0 && worker_ != nullptr && !connected_ && state_.load() != 0);
}

int TNorvikNTRIPClient::NextAttemptInMs() const {
    if (!reconnectTimer_.isActive()) return 0;
    return std::clamp(reconnectTimer_.remainingTime(), 0, reconnectTimer_.interval());
}

void TNorvikNTRIPClient::ReconnectTimerTimer() {
    reconnectTimer_.stop();
    if (!AutoReconnect || reconnectAttempts_ >= MaxReconnectAttempts) return;
    int attempt = ++reconnectAttempts_;
    Log("Reconnect attempt " + std::to_string(attempt) + "/" + std::to_string(MaxReconnectAttempts));
    StartConnection(true);
}

void TNorvikNTRIPClient::WorkerSetState(const TNTRIPWorkerThread* from, int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from == currentWorker_) state_ = code;
}

void TNorvikNTRIPClient::WorkerAccepted(const TNTRIPWorkerThread* from) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from != currentWorker_) return;
    connected_ = true;
    reconnectAttempts_ = 0;
    // The RTCM report reads this stream only: bytes of an earlier connection (another mount
    // point, another base) would lend it their station's antenna and receiver and their counts.
    receivedData_.clear();
}

void TNorvikNTRIPClient::WorkerSetConnected(const TNTRIPWorkerThread* from, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from == currentWorker_) connected_ = on;
}

void TNorvikNTRIPClient::WorkerAddSent(const TNTRIPWorkerThread* from, int64_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from == currentWorker_) bytesSent_ += n;
}

TNorvikNTRIPClient::Destination TNorvikNTRIPClient::WorkerTakeData(const TNTRIPWorkerThread* from, const uint8_t* data,
                                                                    size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from != currentWorker_) return Destination();
    Destination d;
    d.forward = forwardToGpsPort_;
    if (!d.forward) return d;
    d.port = serialHandle_;
    KeepReceived(data, n);
    return d;
}

void TNorvikNTRIPClient::WorkerTakeForWindow(const TNTRIPWorkerThread* from, const uint8_t* data, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from == currentWorker_) KeepReceived(data, n);
}

void TNorvikNTRIPClient::KeepReceived(const uint8_t* data, size_t n) {
    bytesReceived_ += static_cast<int64_t>(n);
    totalBytesReceived_ += static_cast<int64_t>(n);
    receivedData_.append(reinterpret_cast<const char*>(data), n);
    if (receivedData_.size() > kReceivedDataKeep)
        receivedData_.erase(0, receivedData_.size() - kReceivedDataKeep);
}

void TNorvikNTRIPClient::WorkerDelivered(const TNTRIPWorkerThread* from, int64_t delivered, int64_t notDelivered,
                                         bool noPort) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A worker let go by Disconnect still writes the block it holds; what it wrote reached
    // the receiver all the same, and what it could not write is lost all the same.
    (void)from;
    bytesDelivered_ += delivered;
    bytesNotDelivered_ += notDelivered;
    if (notDelivered > 0)
        notDeliveredReason_ = noPort ? "no receiver port open" : "the receiver's port does not take them";
    else if (delivered > 0)
        notDeliveredReason_.clear();
}

std::string TNorvikNTRIPClient::NotDeliveredReason() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notDeliveredReason_;
}
