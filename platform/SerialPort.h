#pragma once
// A serial port under its user-visible name "COMn".
//
// COMn is the device that the link <settings folder>/ports/COMn points to, and /dev/ttyS<n-1>
// when there is no such link; n runs from 1 to 256. The port opens non-blocking, without
// becoming the controlling terminal, exclusive (TIOCEXCL plus an advisory lock, so a second
// open by this program or by root is refused too), in raw mode with exactly the requested line
// settings: rates that have no Bnnn constant (56000, 128000, 256000) go through termios2/BOTHER,
// and what the driver reports back is checked, so a port never runs silently at other settings.
//
// Reads never wait. Writes from other threads go through the shared port object, which Close
// revokes before the descriptor is closed.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>

#include "platform/SharedPort.h"

namespace nvs {

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialStopBits { One, OneAndHalf, Two };

struct SerialSettings {
    int baudRate = 9600;  // bits per second, applied exactly
    int dataBits = 8;     // 5 to 8
    SerialStopBits stopBits = SerialStopBits::One;
    SerialParity parity = SerialParity::None;
    bool dtr = false;  // DTR line on while open
    bool rts = false;  // RTS line on while open
};

struct SerialReadResult {
    size_t bytes = 0;     // bytes appended to the caller's buffer
    bool failed = false;  // the device reported an error or hung up (unplugged)
    int error = 0;        // errno of the failure, 0 for a hang-up
    bool emptied = false; // the read ended because nothing more was waiting
};

class SerialPort {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 256;
    static constexpr int kMinBaudRate = 50;
    static constexpr int kMaxBaudRate = 4000000;

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // "COMn", "comn" or "n" -> n in 1..256; 0 and a reason for anything else.
    static int PortNumberFromName(const QString& name, QString* reason = nullptr);
    static QString PortNameFromNumber(int number);
    // The device path of COMn (the link's target, else /dev/ttyS<n-1>); empty when n is outside 1..256.
    static QString DevicePath(int number);
    // The COMn names, ascending, whose device can be opened now (a port held open by anyone,
    // this program included, is missing).
    static QStringList ListPorts();
    // Empty when the settings can be asked of a port, else why not (checked before any open).
    static QString CheckSettings(const SerialSettings& settings);

    // Opens COMn with the settings. On failure the port stays closed and reason says why, in
    // words for the user.
    bool Open(int number, const SerialSettings& settings, QString* reason = nullptr);
    // Revokes the shared port object, then closes the descriptor. Closing a closed port does nothing.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    int Number() const { return number_; }
    // The object another thread writes through; null while closed.
    SharedPortHandle Shared() const { return shared_; }

    // Appends everything the driver holds to out (up to maxBytes per call, so a port that never
    // stops talking cannot hold the caller; what is left stays queued for the next call).
    SerialReadResult ReadAvailable(std::string& out, size_t maxBytes = 4u << 20);
    // The same reading of any non-blocking byte-stream descriptor (the port-reading thread
    // reads every port with it): a hang-up, an end of file and a read error are failures.
    static SerialReadResult ReadAvailable(int fd, std::string& out, size_t maxBytes);
    // Writes all bytes through the shared port object; -1 when closed or on a write error.
    long Write(const char* data, size_t size);
    // Writes what fits in the output queue now, never waiting; bytes written or -1.
    long WriteNoWait(const char* data, size_t size);

private:
    int fd_ = -1;
    int number_ = 0;
    SharedPortHandle shared_;
};

}  // namespace nvs
