#include "gnss/GpsUdpInput.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "platform/MessageSink.h"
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
PortReader& SocketReader() {
    static PortReader* const reader = new PortReader;  // outlives the objects that stop it
    return *reader;
}
std::shared_ptr<const GpsUdpSentenceHandler>& Handler() {
    static std::shared_ptr<const GpsUdpSentenceHandler> handler;
    return handler;
}

long long g_dropped = 0;
// The system's count of datagrams the socket dropped, as last reported by the reader.
std::uint64_t g_systemDropped = 0;
// Counts the starts and stops of listening: a datagram's remaining sentences are not handed
// on once its handler has stopped (or restarted) the input.
std::uint64_t g_listening = 0;
// The input as last seen switched on or off, and since when it is on (the clock of the
// datagrams' arrival times): a datagram that arrived before is not current.
bool g_enabledSeen = false;
std::int64_t g_onSinceNs = 0;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void NoteSwitch() {
    if (GpsUdpEnabled && !g_enabledSeen) g_onSinceNs = NowNs();
    g_enabledSeen = GpsUdpEnabled;
}

// Datagrams the system dropped, gathered into bursts: a burst is said once, when no further
// datagram has been lost for a while (or, while losses go on, once it has lasted long enough).
struct LossBurst {
    std::uint64_t count = 0;
    std::int64_t firstNs = 0;  // when the burst's first loss was noted
    QDateTime first, last;     // when the datagrams that told of the losses arrived
    int port = 0;
};
LossBurst& Burst() {
    static LossBurst* const burst = new LossBurst;  // said by a stop that may come after exit
    return *burst;
}
QTimer* g_quiet = nullptr;

void SayLosses() {
    if (g_quiet != nullptr) g_quiet->stop();
    if (Burst().count == 0) return;
    const LossBurst b = std::exchange(Burst(), LossBurst{});
    const QString from = b.first.toString(QStringLiteral("HH:mm:ss"));
    const QString to = b.last.toString(QStringLiteral("HH:mm:ss"));
    const QString when = from == to ? QStringLiteral("at %1").arg(from) : QStringLiteral("between %1 and %2").arg(from, to);
    const QString text = QStringLiteral("NMEA by UDP on port %1: %2 datagram(s) lost %3; they came faster than the "
                                        "program could take them, and the positions they carried are missing.")
                             .arg(b.port)
                             .arg(b.count)
                             .arg(when);
    const std::string said = text.toStdString();
    LastEventMessage = said;
    AppendEventLog(said, EventsLogPath());
    // Not modal: the map and Stop stay usable while it waits to be read.
    MessageSink::Notify(text, MessageKind::Warning);
}

void NoteLost(std::uint64_t count, std::int64_t arrivedNs) {
    g_dropped += static_cast<long long>(count);
    const std::int64_t now = NowNs();
    if (Burst().count > 0 && now - Burst().firstNs >= std::int64_t{kUdpLossLongestMs} * 1000000) SayLosses();
    const QDateTime when = QDateTime::currentDateTime().addMSecs(-std::max<std::int64_t>(0, now - arrivedNs) / 1000000);
    if (Burst().count == 0) {
        Burst().firstNs = now;
        Burst().first = when;
        Burst().port = GpsUdpPort;
    }
    Burst().count += count;
    Burst().last = when;
    if (QCoreApplication::instance() == nullptr) return;
    if (g_quiet == nullptr) {
        g_quiet = new QTimer;  // lives for the process, as the input does
        g_quiet->setSingleShot(true);
        QObject::connect(g_quiet, &QTimer::timeout, [] { SayLosses(); });
    }
    g_quiet->start(kUdpLossQuietMs);
}

// On the GUI thread, in the one order of arrival across the program's ports.
void Arrived(const PortChunk& datagram) {
    if (datagram.failed) return;
    // Lost before they reached the program: the socket's buffer was full.
    if (datagram.systemDropped > g_systemDropped) {
        NoteLost(datagram.systemDropped - g_systemDropped, datagram.arrivedNs);
        g_systemDropped = datagram.systemDropped;
    }
    // Sent while the input was switched off: never handed on later as if current, however
    // soon it is switched on again.
    NoteSwitch();
    if (!GpsUdpEnabled || datagram.arrivedNs < g_onSinceNs) {
        Reader().Clear();  // nor is the start of a sentence joined to what comes after
        return;
    }
    std::vector<std::string> sentences;
    if (datagram.fullSize > kMaxUdpDatagram || !Reader().Feed(datagram.bytes, sentences)) {
        ++g_dropped;
        return;
    }
    const std::uint64_t listening = g_listening;
    for (const std::string& sentence : sentences) {
        // Held while it runs: the handler may set another.
        const std::shared_ptr<const GpsUdpSentenceHandler> handler = Handler();
        if (handler && *handler) (*handler)(sentence, datagram.arrivedAt);
        // The handler may have stopped listening (Stop of realtime) or switched the input off.
        if (listening != g_listening || !GpsUdpEnabled) return;
    }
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
    g_systemDropped = 0;
    NoteSwitch();
    // One byte more than a datagram may have, so the reader sees an oversize one as such.
    if (!SocketReader().Start(s.Descriptor(), Arrived, kMaxUdpDatagram + 1)) {
        s.Close();
        return {UdpListenOutcome::SocketError, EAGAIN};
    }
    ++g_listening;
    StopAtExit();
    GpsUdpSocket = s.Descriptor();
    GpsUdpListening = true;
    GpsUdpPort = port;
    return {UdpListenOutcome::Listening, 0};
}

void StopGpsUdpListening() {
    // The reading thread is done with the descriptor before it is closed.
    SocketReader().Stop();
    InputSocket().Close();
    Reader().Clear();
    ++g_listening;
    GpsUdpSocket = -1;
    GpsUdpListening = false;
    SayLosses();
}

void SetGpsUdpEnabled(bool on) {
    NoteSwitch();
    GpsUdpEnabled = on;
    NoteSwitch();
}

void SetGpsUdpSentenceHandler(GpsUdpSentenceHandler handler) {
    Handler() = handler ? std::make_shared<const GpsUdpSentenceHandler>(std::move(handler)) : nullptr;
}

long long DroppedGpsUdpDatagrams() { return g_dropped; }

}  // namespace nvs
