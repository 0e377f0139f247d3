#pragma once
// A blocking TCP client connection for a worker thread (IPv4), plus the one call another
// thread may make: Shutdown(), which wakes a worker blocked in Connect or Receive. The
// descriptor is closed only by the owning thread (Close), never from another thread, so a
// wake-up can never hit a closed or reused descriptor. Sends use MSG_NOSIGNAL.
#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace nvs {

class TcpConnection {
public:
    enum class ConnectResult { Ok, ResolveFailed, SocketFailed, ConnectFailed, Stopped };

    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Resolves host (name or dotted IPv4 address) and connects, giving up after
    // connectTimeoutMs or as soon as Shutdown() is called.
    ConnectResult Connect(const std::string& host, int port, int connectTimeoutMs);
    // Receive and send time-outs of the connected socket.
    void SetTimeouts(int receiveMs, int sendMs);
    // One send; the number of bytes sent or -1.
    ssize_t Send(const void* data, size_t size);
    // One receive: >0 bytes, 0 closed by the peer, -1 error, time-out or shut down.
    ssize_t Receive(void* buffer, size_t size);
    // Owning thread: the last Receive gave -1 because the receive time-out ran out.
    bool ReceiveTimedOut() const { return receiveTimedOut_; }
    // Waits up to ms for bytes (or the end of the connection, or Shutdown()): false only
    // when the time ran out with nothing for Receive to report.
    bool WaitReadable(int ms);
    // Any thread: ends a pending or future Connect/Receive of this connection.
    void Shutdown();
    bool IsShutDown() const { return shutDown_.load(); }
    // Owning thread only.
    void Close();
    bool IsOpen() const;

private:
    int Descriptor() const;

    mutable std::mutex mutex_;
    int fd_ = -1;
    std::atomic<bool> shutDown_{false};
    bool receiveTimedOut_ = false;
};

}  // namespace nvs
