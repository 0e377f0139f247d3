#pragma once
// One caster connection on its own thread: connect, send the NTRIP 1.0 request, read the
// answer, then collect the source table or pass the correction stream on block by block
// (to the receiver's port first, then to the GUI thread), with GGA reports at acceptance
// and then every GGAInterval seconds on a monotonic clock while data arrives.
#include "platform/TcpConnection.h"

#include <QThread>
#include <atomic>
#include <cstdint>
#include <string>

class TNorvikNTRIPClient;

class TNTRIPWorkerThread : public QThread {
    Q_OBJECT
public:
    explicit TNTRIPWorkerThread(TNorvikNTRIPClient* client);
    ~TNTRIPWorkerThread() override;

    // Any thread: sets the stop flag and wakes the socket with shutdown(); the worker
    // closes its socket itself and ends without a further status.
    void RequestStop();
    bool StopRequested() const { return stop_.load(); }

protected:
    void run() override;

private:
    void Status(int code, const std::string& text);
    // A failure before the caster answered anything.
    void Failed(const std::string& text);
    void Log(const std::string& text);
    void DeliverData(const uint8_t* data, size_t length);
    // False when there was no position to report (none is sent then).
    bool SendGGA();
    std::string BuildGGA() const;
    void HandOverSourceTable(const std::string& text);

    static constexpr int kOwedReportCheckMs = 250;

    TNorvikNTRIPClient* client_;
    std::string server_;
    int port_;
    std::string username_, password_, mountPoint_;
    int ggaIntervalSeconds_;
    int receiveTimeoutMs_, connectTimeoutMs_;
    nvs::TcpConnection socket_;
    std::atomic<bool> stop_{false};
};
