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
// One reader for the socket's life: a sentence cut across datagrams is joined again.
NmeaDatagramReader& Reader() {
    static NmeaDatagramReader reader;
    return reader;
}
long long g_dropped = 0;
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
    Reader().Clear();
    GpsUdpSocket = -1;
    GpsUdpListening = false;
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
        if (static_cast<size_t>(size) > kMaxUdpDatagram || !Reader().Feed(datagram, sentences)) {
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
