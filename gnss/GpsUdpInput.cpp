#include "gnss/GpsUdpInput.h"

#include <QCoreApplication>
#include <QPointer>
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
// The system's count of datagrams the socket dropped, as last reported by the reader.
std::uint64_t g_systemDropped = 0;

// The socket is read by the port-reading thread, never by the GUI thread; the datagrams wait
// here, in arrival order, for the map timer. Held up to about what the system's receive buffer
// holds; what comes beyond that is lost as the system would lose it, and counted. While the
// input is switched off nothing waits: a datagram is current when it arrives or never.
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
    if (datagram.failed) return;
    // Lost before they reached the program: the socket's buffer was full.
    if (datagram.systemDropped > g_systemDropped) {
        g_dropped += static_cast<long long>(datagram.systemDropped - g_systemDropped);
        g_systemDropped = datagram.systemDropped;
    }
    // Sent while the input is switched off: never handed on later as if current.
    if (!GpsUdpEnabled) {
        Waiting().Clear();
        return;
    }
    Held& held = Waiting();
    if (held.bytes + datagram.bytes.size() > kMostHeldBytes) {
        ++g_dropped;
        return;
    }
    held.bytes += datagram.bytes.size();
    held.datagrams.push_back(datagram);
}
// Exit begins when the event loop ends, on whichever path: the socket and its reading end
// there, not when some window's destructor gets round to it.
void StopAtExit() {
    static QPointer<QCoreApplication> tied;
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr || tied == app) return;
    tied = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { StopGpsUdpListening(); });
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
    g_systemDropped = 0;
    StopAtExit();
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
    return DrainGpsUdpInput([&](const std::string& sentence, std::uint64_t) {
        if (handler) handler(sentence);
    });
}

size_t DrainGpsUdpInput(const std::function<void(const std::string& sentence, std::uint64_t arrivedAt)>& handler) {
    Held& held = Waiting();
    if (!GpsUdpEnabled) held.Clear();  // what came while switched off is not kept for later
    if (!GpsUdpEnabled || !GpsUdpListening) return 0;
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
            if (handler) handler(sentence, datagram.arrivedAt);
            // The handler may have stopped listening (Stop of realtime).
            if (!GpsUdpListening) return count;
        }
    }
    return count;
}

long long DroppedGpsUdpDatagrams() { return g_dropped; }

}  // namespace nvs
