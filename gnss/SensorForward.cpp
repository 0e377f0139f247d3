#include "gnss/SensorForward.h"

#include <charconv>

#include "foundation/SharedGlobals.h"
#include "gnss/SensorForwardSerial.h"
#include "platform/SerialPort.h"
#include "platform/UdpSocket.h"

namespace nvs {

int SensorForwardBasePort = 10110;

namespace {
UdpSocket& ForwardSocket() {
    static UdpSocket socket;
    return socket;
}
// The host the socket sends to, resolved when forwarding opened or when the host text changed.
struct ResolvedHost {
    std::string text;
    bool ok = false;
    sockaddr_in address{};
};
ResolvedHost g_host;
// The baud rate text that was no rate, for the opening to name.
std::string g_refusedBaud;

// A host that did not resolve is not asked again for every sentence (a name lookup can take
// seconds); only a changed host text or the next opening tries again.
bool ResolveHost(const std::string& text, std::string* reason) {
    if (g_host.text == text && (g_host.ok || !reason)) return g_host.ok;
    g_host.text = text;
    // Port 1 stands in; the real port is set per sentence.
    g_host.ok = UdpSocket::Resolve(text, 1, g_host.address, reason);
    return g_host.ok;
}
}  // namespace

int IntegerOr(std::string_view text, int fallback) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return fallback;
    return value;
}

void ApplyForwardControls(const ForwardControls& c) {
    SensorForwardEnabled = c.enabled;
    SensorForwardUseUdp = c.useUdp;
    SensorForwardUdpIp = c.udpIp;
    SensorForwardUdpPort = IntegerOr(c.udpPort, 10110);
    SensorForwardSerialPort = c.serialPort;
    // A rate that is not one a serial port runs at opens nothing: a device listening at the
    // rate the surveyor meant would read garbage at any other.
    const int baud = IntegerOr(c.serialBaud, 0);
    SensorForwardSerialBaud = baud >= SerialPort::kMinBaudRate && baud <= SerialPort::kMaxBaudRate ? baud : 0;
    g_refusedBaud = SensorForwardSerialBaud == 0 ? c.serialBaud : std::string();
    SensorForwardTarget = c.selectAll ? -1 : c.selectPosition - 1;
}

std::string OpenSensorForward() {
    CloseSensorForward();
    if (SensorForwardUseUdp) {
        int error = 0;
        if (!ForwardSocket().Open(&error))
            return "Cannot create the forwarding socket (error " + std::to_string(error) + ").";
        SensorForwardSocket = ForwardSocket().Descriptor();
        std::string reason;
        g_host = ResolvedHost{};
        if (!ResolveHost(SensorForwardUdpIp, &reason)) return "Forwarding address: " + reason + ".";
        if (SensorForwardUdpPort < 1 || SensorForwardUdpPort > 65535)
            return "Forwarding port " + std::to_string(SensorForwardUdpPort) + " is outside 1 to 65535.";
        return {};
    }
    if (SensorForwardSerialBaud == 0)
        return "Forwarding baud rate \"" + g_refusedBaud + "\" is not a rate: it takes a whole number from " +
               std::to_string(SerialPort::kMinBaudRate) + " to " + std::to_string(SerialPort::kMaxBaudRate) + ".";
    return OpenForwardSerialPort(SensorForwardSerialPort, SensorForwardSerialBaud);
}

void CloseSensorForward() {
    ForwardSocket().Close();
    SensorForwardSocket = -1;
    CloseForwardSerialPort();
}

int ForwardDestinationPort(int point) {
    if (point < 0) return 0;
    int port = 0;
    if (SensorForwardTarget == -1) {
        port = SensorForwardUdpPort + point;
    } else if (SensorForwardTarget == point) {
        // The port field already shows base plus n for a chosen point n (or what the user typed).
        port = SensorForwardUdpPort;
    } else {
        return 0;
    }
    return port >= 1 && port <= 65535 ? port : 0;
}

bool ForwardSentence(int point, std::string_view sentence) {
    if (!SensorForwardEnabled) return false;
    if (SensorForwardTarget != -1 && SensorForwardTarget != point) return false;
    if (SensorForwardUseUdp) {
        const int port = ForwardDestinationPort(point);
        if (port == 0 || !ForwardSocket().IsOpen()) return false;
        if (!ResolveHost(SensorForwardUdpIp, nullptr)) return false;
        sockaddr_in to = g_host.address;
        to.sin_port = htons(static_cast<uint16_t>(port));
        return ForwardSocket().SendTo(to, sentence);
    }
    return WriteForwardSerialPort(sentence);
}

}  // namespace nvs
