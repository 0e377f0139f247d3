#pragma once
// Where forwarded GGA sentences go while realtime runs: one UDP socket sending datagrams to
// a host and port, or one serial port.
//
// The serial target must be a "COMn" name (free text could name any file the user may
// write); it is opened through the program's serial port (exclusive, raw, the requested
// rate exactly) and must be a terminal. Open returns a reason when it refuses; Close leaves
// both closed. Sends never block and never raise SIGPIPE; their failures are counted, not
// reported per sentence. The descriptors are published in SensorForwardSocket and
// SensorForwardPort (-1 when closed) for the windows that show them.
#include <QString>
#include <string>
#include <string_view>

#include "platform/SerialPort.h"

namespace nvs {

class ForwardingOutput {
public:
    ForwardingOutput() = default;
    ~ForwardingOutput();
    ForwardingOutput(const ForwardingOutput&) = delete;
    ForwardingOutput& operator=(const ForwardingOutput&) = delete;

    // "" when open, else why not (nothing is left open then).
    QString OpenUdp(const std::string& host);
    QString OpenSerial(const std::string& portName, int baudRate);
    void Close();

    bool IsUdp() const { return socket_ >= 0; }
    bool IsSerial() const { return serial_.IsOpen(); }
    bool IsOpen() const { return IsUdp() || IsSerial(); }

    // One datagram to the host at port; the bytes sent or -1.
    long SendUdp(std::string_view text, int port);
    // One write to the serial port; the bytes written or -1.
    long WriteSerial(std::string_view text);
    long long Failures() const { return failures_; }

private:
    int socket_ = -1;
    unsigned int address_ = 0;  // network order
    SerialPort serial_;
    long long failures_ = 0;
};

}  // namespace nvs
