#pragma once
// A dedicated serial port for correction bytes (a radio or a second receiver). Blocks
// are queued by the caller and written by the port's own thread, in order and unchanged,
// so a slow port (seconds per block at 4800 baud) never holds up the GUI thread or the
// caster connection. The queue is bounded in size and in age: when the port cannot keep up,
// whole new blocks are dropped once the queue is full, and a block that could not be on the
// line within kMaxAgeMs of its arrival is dropped instead of written. A receiver applies a
// correction only while it is fresh; stale ones would only delay the fresh ones behind them.
// Both kinds of drop are counted in BytesDropped.
//
// The writer paces itself at the line rate (baud / 10 bytes a second), keeping no more than
// about kLeadMs of line time in the driver's buffer: the age of what is written is then the
// age of what goes on the wire, and what the port cannot carry stays in the queue, where it
// can still be dropped.
//
// The port opens as the program's serial ports do (platform/SerialPort: "COMn", exclusive,
// raw, exactly the asked rate), with 8 data bits, no parity, one stop bit, no flow control,
// DTR and RTS on.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"

namespace nvs {

class CorrectionOutputPort {
public:
    static constexpr size_t kMaxQueuedBytes = 1 << 20;
    static constexpr int kMaxAgeMs = 5000;
    static constexpr int kLeadMs = 100;

    CorrectionOutputPort() = default;
    ~CorrectionOutputPort();
    CorrectionOutputPort(const CorrectionOutputPort&) = delete;
    CorrectionOutputPort& operator=(const CorrectionOutputPort&) = delete;

    // Opens the port "COMn" at baudRate; false with error set (in words for the user).
    bool Open(const std::string& portName, int baudRate, std::string* error);
    // Gives queued bytes up to flushTimeoutMs to go out, then stops the thread and closes.
    void Close(int flushTimeoutMs = 500);
    bool IsOpen() const { return port_.IsOpen(); }
    // Queues a copy of the block; never blocks. False when closed or the queue is full.
    bool Write(const uint8_t* data, size_t size);
    // Waits (bounded) until every queued byte has been written.
    bool WaitUntilWritten(int timeoutMs);
    uint64_t BytesWritten() const { return bytesWritten_.load(); }
    uint64_t BytesDropped() const { return bytesDropped_.load(); }

    // Baud-rate list index to rate: 0 4800, 1 9600, 2 19200, 3 38400, 4 57600, 5 115200;
    // anything else 115200.
    static int BaudForIndex(int index);
    // Port names to offer: the COMn ports that can be opened now.
    static std::vector<std::string> AvailablePorts();

private:
    void Run();

    SerialPort port_;
    int fd_ = -1;  // the port's descriptor while the writer thread runs
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    using Clock = std::chrono::steady_clock;
    struct Block {
        std::string bytes;
        Clock::time_point arrived;
    };
    std::deque<Block> queue_;
    double bytesPerSecond_ = 11520;
    Clock::time_point lineFree_{};  // when the bytes written so far will have left the line
    size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool stop_ = false;
    std::atomic<uint64_t> bytesWritten_{0};
    std::atomic<uint64_t> bytesDropped_{0};
};

}  // namespace nvs
