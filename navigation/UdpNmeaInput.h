#pragma once
// NMEA sentences arriving by UDP in place of the serial receiver: a non-blocking socket
// bound to the listen port on all local addresses, drained by the map timer. Datagram bytes
// are cut into lines by the same framer the serial receiver uses (LF, CR LF or CR; trimmed;
// a line that never ends is bounded), and each line goes through the same handler as a
// serial line.
#include <QString>
#include <functional>
#include <string_view>

#include "gnss/NmeaLineFramer.h"

namespace nvs {

class UdpNmeaInput {
public:
    UdpNmeaInput() = default;
    ~UdpNmeaInput();
    UdpNmeaInput(const UdpNmeaInput&) = delete;
    UdpNmeaInput& operator=(const UdpNmeaInput&) = delete;

    // "" when listening, else why not.
    QString Listen(int port);
    void Close();
    bool Listening() const { return fd_ >= 0; }
    int BoundPort() const { return port_; }
    // Reads every waiting datagram (at most maxDatagrams, so a flood cannot hold the GUI
    // thread) and hands each complete line to onLine.
    int Drain(const std::function<void(std::string_view)>& onLine, int maxDatagrams = 1000);
    const std::string& Pending() const { return framer_.Pending(); }

private:
    int fd_ = -1;
    int port_ = 0;
    NmeaLineFramer framer_;
};

}  // namespace nvs
