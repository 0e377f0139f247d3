#pragma once
// Reads the program's ports on one thread of their own, so the GUI thread never waits in
// read(): on a busy machine the kernel's terminal layer can hold a read of a serial port or a
// pseudo-terminal for a tenth of a second while its worker waits for a processor. The thread
// sleeps in poll() on every open port at once and takes what a port holds when it is readable.
//
// Every piece read carries the moment it arrived, as closely as the system lets the reader
// tell: a datagram the moment the system received it (the socket's own time stamp; one that
// came before the system stamped any keeps its place in the socket's order); bytes of a
// byte stream, which carry no time of their own, a moment between when the port was last known
// empty and when the read ended, spread over that time by their place in what was read (a
// single line read at once is stamped with the end of its read; a backlog, found when the
// reading thread came round late, is spread over the time it gathered). Byte streams are cut
// into pieces at line ends, so each line has a time of its own.
//
// The GUI thread hands the pieces to their ports' handlers in the order of those moments,
// across all ports: a line that arrived on one port before a line of another is handled first,
// whichever port the reading thread came to first, and no port's backlog goes ahead of what
// another port received meanwhile. Each port may hold at most kMostQueuedBytes not yet
// handled; a port over it is not read until its handler has caught up, so the system's buffer
// holds what comes meanwhile (a terminal holds its writer back, a datagram socket drops what
// its buffer cannot take and counts it: PortChunk::systemDropped). One flooding port therefore
// costs the others at most that much handling before their own lines.
//
// The hand-off runs on the GUI thread a slice of time at a time; what is left waits behind
// the timers and painting that came meanwhile. A piece that arrived after the reading thread's
// last look at every port waits for its next look, and is handed on after it whether or not
// that look finds anything new: no piece waits for another port to receive something. A handler may stop its own port or another, run
// a nested event loop (the other ports' lines go on being handed inside it; its own wait until
// it returns, in order) or throw (the exception goes on to the event loop's handler; the rest
// is handed on as usual). A hang-up, a read error or an end of file ends the reading of that
// port and is handed on after the bytes read before it.
//
// A PortReader is one port's registration. Start and Stop are called on the GUI thread; Stop
// returns only once the reading thread no longer touches the descriptor (the owner closes it
// next), and nothing more is handed to the handler after it, not even what was already read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace nvs {

struct PortChunk {
    std::string bytes;
    std::uint64_t arrivedAt = 0;  // TickCount (ms) when the bytes arrived; see above
    std::int64_t arrivedNs = 0;   // the same moment in nanoseconds on the same clock
    // Datagrams: the datagram's full length, which may exceed what bytes kept.
    std::size_t fullSize = 0;
    bool failed = false;          // the port is lost; bytes empty
    int error = 0;                // errno of the failure, 0 for a hang-up or end of file
    // Datagram sockets: datagrams the system dropped for this socket since it was opened,
    // because its receive buffer was full (the reader was held back or could not keep up).
    std::uint64_t systemDropped = 0;
};

class PortReader {
public:
    // What one port may hold read but not yet handed on (bytes, plus a little for each piece).
    static constexpr std::size_t kMostQueuedBytes = 64 * 1024;

    PortReader() = default;
    ~PortReader();
    PortReader(const PortReader&) = delete;
    PortReader& operator=(const PortReader&) = delete;

    // Starts reading `fd` (non-blocking); `handle` runs on the GUI thread for every piece read.
    // With datagramBytes above 0 the descriptor is a datagram socket, each datagram kept to
    // that many bytes. False when the reading thread could not be started.
    bool Start(int fd, std::function<void(const PortChunk&)> handle, std::size_t datagramBytes = 0);
    // Ends the reading of the port; see above.
    void Stop();
    bool Reading() const { return id_ != 0; }
    // Pieces of this port are read but not yet handed on (they wait behind other ports' or
    // for the reading thread to look at every port again).
    bool Pending() const { return Queued() > 0; }
    // How many pieces of this port are read but not yet handed on.
    std::size_t Queued() const;

    // Tests: runs on the reading thread before each of its looks at the ports that does not
    // wait, where a thread taken off its processor would stand; empty for none.
    static void SetBeforeLookForTests(std::function<void()> hook);

private:
    std::uint64_t id_ = 0;  // the registration, 0 when not reading
};

}  // namespace nvs
