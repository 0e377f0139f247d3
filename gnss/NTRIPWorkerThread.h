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
    // retry: this connection is a reconnect attempt after a lost one; a failure before the
    // TCP connection stands then ends in state 4 and 0, so the client tries again.
    TNTRIPWorkerThread(TNorvikNTRIPClient* client, bool retry = false);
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
    void SendGGA();
    std::string BuildGGA() const;
    void HandOverSourceTable(const std::string& text);

    TNorvikNTRIPClient* client_;
    std::string server_;
    int port_;
    std::string username_, password_, mountPoint_;
    int ggaIntervalSeconds_;
    int receiveTimeoutMs_, connectTimeoutMs_;
    bool retry_;
    nvs::TcpConnection socket_;
    std::atomic<bool> stop_{false};
};
