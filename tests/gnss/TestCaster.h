#pragma once
// A small scripted caster on 127.0.0.1 for the failures a real caster will not show on
// demand. Each accepted connection runs the script on the caster's own thread; what the
// client sends is recorded.
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/Loopback.h"

namespace nvs::test {

class TestCaster {
public:
    // script(fd, connectionIndex) runs once per connection; the caster closes fd after it.
    using Script = std::function<void(TestCaster& caster, int fd, int index)>;

    explicit TestCaster(Script script) : script_(std::move(script)) {
        listen_ = ListenOnLoopback(16, port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~TestCaster() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    int Port() const { return port_; }
    int Connections() const { return connections_.load(); }
    bool Stopping() const { return stop_.load(); }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Reads what the client sent until the request's blank line (bounded).
    std::string ReadRequest(int fd) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
            if (!WaitReadable(fd, 2000)) break;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
            Record(buffer, static_cast<size_t>(n));
        }
        return request;
    }
    // Reads whatever the client sends for ms milliseconds (GGA reports), recording it.
    void Drain(int fd, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[1024];
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            if (!WaitReadable(fd, 20)) continue;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            Record(buffer, static_cast<size_t>(n));
        }
    }
    // Reads what the client sends, recording it, until done() holds after a read, the
    // client closes or ms pass. Returns done() as last seen.
    bool DrainUntil(int fd, int ms, const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[1024];
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            if (!WaitReadable(fd, 20)) continue;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            Record(buffer, static_cast<size_t>(n));
            if (done()) return true;
        }
        return false;
    }
    static bool SendAll(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    static bool WaitReadable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

private:
    void Record(const char* data, size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(data, n);
    }
    void Run() {
        while (!stop_) {
            if (!WaitReadable(listen_, 20)) continue;
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            int index = connections_++;
            script_(*this, fd, index);
            ::close(fd);
        }
    }

    Script script_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::string received_;
};

}  // namespace nvs::test
