#include "gnss/GpsUdpInput.h"

#include <cerrno>

#include "foundation/SharedGlobals.h"
#include "platform/UdpSocket.h"

namespace nvs {

int GpsUdpPort = 5000;

namespace {
UdpSocket& InputSocket() {
    static UdpSocket socket;
    return socket;
}
long long g_dropped = 0;

bool IsNmeaByte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t'; }
}  // namespace

UdpListenResult StartGpsUdpListening(int port) {
    StopGpsUdpListening();
    if (port < 1 || port > 65535) return {UdpListenOutcome::BadPort, EINVAL};
    UdpSocket& s = InputSocket();
    int error = 0;
    if (!s.Open(&error)) return {UdpListenOutcome::SocketError, error};
    if (!s.Bind(port, &error)) {
        s.Close();
        return {error == EADDRINUSE ? UdpListenOutcome::PortInUse : UdpListenOutcome::BindError, error};
    }
    GpsUdpSocket = s.Descriptor();
    GpsUdpListening = true;
    GpsUdpPort = port;
    return {UdpListenOutcome::Listening, 0};
}

void StopGpsUdpListening() {
    InputSocket().Close();
    GpsUdpSocket = -1;
    GpsUdpListening = false;
}

bool SplitNmeaDatagram(std::string_view datagram, std::vector<std::string>& out) {
    if (datagram.size() > kMaxUdpDatagram) return false;
    for (unsigned char c : datagram)
        if (!IsNmeaByte(c)) return false;
    size_t start = 0;
    while (start <= datagram.size()) {
        size_t end = datagram.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = datagram.size();
        std::string_view line = datagram.substr(start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (!line.empty() && line.size() <= kMaxUdpSentence && (line.front() == '$' || line.front() == '!'))
            out.emplace_back(line);
        start = end + 1;
    }
    return true;
}

size_t DrainGpsUdpInput(const std::function<void(const std::string& sentence)>& handler) {
    if (!GpsUdpEnabled || !GpsUdpListening) return 0;
    UdpSocket& s = InputSocket();
    size_t count = 0;
    std::string datagram;
    std::vector<std::string> sentences;
    for (int i = 0; i < kMaxUdpDatagramsPerDrain && s.IsOpen(); ++i) {
        const long size = s.Receive(datagram, kMaxUdpDatagram + 1);
        if (size < 0) break;
        sentences.clear();
        if (static_cast<size_t>(size) > kMaxUdpDatagram || !SplitNmeaDatagram(datagram, sentences)) {
            ++g_dropped;
            continue;
        }
        for (const std::string& sentence : sentences) {
            ++count;
            if (handler) handler(sentence);
            // The handler may have stopped listening (Stop of realtime).
            if (!GpsUdpListening) return count;
        }
    }
    return count;
}

long long DroppedGpsUdpDatagrams() { return g_dropped; }

}  // namespace nvs
