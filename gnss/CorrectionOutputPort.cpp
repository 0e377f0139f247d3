#include "gnss/CorrectionOutputPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace nvs {

CorrectionOutputPort::~CorrectionOutputPort() { Close(0); }

int CorrectionOutputPort::BaudForIndex(int index) {
    static const int kRates[] = {4800, 9600, 19200, 38400, 57600, 115200};
    return index >= 0 && index < 6 ? kRates[index] : 115200;
}

std::vector<std::string> CorrectionOutputPort::AvailablePorts() {
    std::vector<std::string> names;
    for (const QString& name : SerialPort::ListPorts()) names.push_back(name.toStdString());
    return names;
}

bool CorrectionOutputPort::Open(const std::string& portName, int baudRate, std::string* error) {
    Close(0);
    QString reason;
    const int number = SerialPort::PortNumberFromName(QString::fromStdString(portName), &reason);
    SerialSettings settings;
    settings.baudRate = baudRate;
    settings.dtr = true;
    settings.rts = true;
    if (number == 0 || !port_.Open(number, settings, &reason)) {
        if (error) *error = reason.toStdString();
        return false;
    }
    fd_ = port_.Descriptor();
    stop_ = false;
    bytesPerSecond_ = baudRate / 10.0;  // 8N1: ten bit times a byte
    lineFree_ = Clock::now();
    queue_.clear();
    queuedBytes_ = 0;
    bytesDropped_ = 0;  // counted per opening: what the user is told about is this port's loss
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool CorrectionOutputPort::Write(const uint8_t* data, size_t size) {
    if (fd_ < 0 || size == 0) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queuedBytes_ + size > kMaxQueuedBytes) {
            bytesDropped_ += size;
            return false;
        }
        queue_.push_back(Block{std::string(reinterpret_cast<const char*>(data), size), Clock::now()});
        queuedBytes_ += size;
    }
    wake_.notify_one();
    return true;
}

bool CorrectionOutputPort::WaitUntilWritten(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return drained_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return (queue_.empty() && !writing_) || fd_ < 0; });
}

void CorrectionOutputPort::Run() {
    const auto lineTime = [&](size_t bytes) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bytes / bytesPerSecond_));
    };
    const auto maxAge = std::chrono::milliseconds(kMaxAgeMs);
    const auto lead = std::chrono::milliseconds(kLeadMs);
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) break;
        // Paced: the next block goes to the driver only when the line has nearly carried
        // what went before.
        if (wake_.wait_until(lock, lineFree_ - lead, [&] { return stop_; })) break;
        Block block = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        const Clock::time_point start = std::max(Clock::now(), lineFree_);
        size_t done = 0;
        if (start + lineTime(block.bytes.size()) - block.arrived > maxAge) {
            // Its last byte would leave the line too late: dropped whole.
            bytesDropped_ += block.bytes.size();
            done = block.bytes.size();
        } else {
            lineFree_ = start + lineTime(block.bytes.size());
        }
        while (done < block.bytes.size()) {
            ssize_t n = ::write(fd_, block.bytes.data() + done, block.bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                bytesWritten_ += static_cast<uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The driver's buffer is full (the line is slower than its rate says, or
                // nobody reads the other end): the rest waits, but never past its age.
                if (Clock::now() - block.arrived > maxAge) {
                    bytesDropped_ += block.bytes.size() - done;
                    break;
                }
                // Wait for room in short slices so Close is never held up for long.
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 50);
                std::lock_guard<std::mutex> check(mutex_);
                if (stop_) {
                    bytesDropped_ += block.bytes.size() - done;
                    break;
                }
                continue;
            }
            bytesDropped_ += block.bytes.size() - done;
            break;  // the device went away; the rest of this block is lost
        }
        lock.lock();
        queuedBytes_ -= block.bytes.size();
        writing_ = false;
        if (queue_.empty()) drained_.notify_all();
    }
}

void CorrectionOutputPort::Close(int flushTimeoutMs) {
    if (fd_ < 0) return;
    if (flushTimeoutMs > 0) WaitUntilWritten(flushTimeoutMs);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        // What is still queued never reaches the line: part of the loss the user is told.
        for (const Block& b : queue_) bytesDropped_ += b.bytes.size();
        queue_.clear();
        queuedBytes_ = 0;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    port_.Close();
    fd_ = -1;
    drained_.notify_all();
}

}  // namespace nvs
