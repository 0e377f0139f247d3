#include "gnss/GpsUdpInput.h"

#include <cerrno>
#include <deque>

#include "foundation/SharedGlobals.h"
#include "platform/PortReader.h"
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

// The socket is read by the port-reading thread, never by the GUI thread; the datagrams wait
// here, in arrival order, for the map timer. Held up to about what the system's receive buffer
// holds: while the input is not in use they wait as they did in the socket, and what comes
// beyond that is lost as the system would lose it.
constexpr size_t kMostHeldBytes = 256 * 1024;
struct Held {
    std::deque<PortChunk> datagrams;
    size_t bytes = 0;
    void Clear() {
        datagrams.clear();
        bytes = 0;
    }
};
Held& Waiting() {
    static Held held;
    return held;
}
PortReader& SocketReader() {
    static PortReader* const reader = new PortReader;  // outlives the objects that stop it
    return *reader;
}
void Arrived(const PortChunk& datagram) {
    Held& held = Waiting();
    if (datagram.failed || held.bytes + datagram.bytes.size() > kMostHeldBytes) return;
    held.bytes += datagram.bytes.size();
    held.datagrams.push_back(datagram);
}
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
    // One byte more than a datagram may have, so the reader sees an oversize one as such.
    if (!SocketReader().Start(s.Descriptor(), Arrived, kMaxUdpDatagram + 1)) {
        s.Close();
        return {UdpListenOutcome::SocketError, EAGAIN};
    }
    GpsUdpSocket = s.Descriptor();
    GpsUdpListening = true;
    GpsUdpPort = port;
    return {UdpListenOutcome::Listening, 0};
}

void StopGpsUdpListening() {
    // The reading thread is done with the descriptor before it is closed.
    SocketReader().Stop();
    Waiting().Clear();
    InputSocket().Close();
    Reader().Clear();
    GpsUdpSocket = -1;
    GpsUdpListening = false;
}

size_t DrainGpsUdpInput(const std::function<void(const std::string& sentence)>& handler) {
    if (!GpsUdpEnabled || !GpsUdpListening) return 0;
    Held& held = Waiting();
    size_t count = 0;
    std::vector<std::string> sentences;
    for (int i = 0; i < kMaxUdpDatagramsPerDrain && !held.datagrams.empty(); ++i) {
        const PortChunk datagram = std::move(held.datagrams.front());
        held.datagrams.pop_front();
        held.bytes -= datagram.bytes.size();
        sentences.clear();
        if (datagram.fullSize > kMaxUdpDatagram || !Reader().Feed(datagram.bytes, sentences)) {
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
