#pragma once
// Reads the program's ports on one thread of their own, so the GUI thread never waits in
// read(): on a busy machine the kernel's terminal layer can hold a read of a serial port or a
// pseudo-terminal for a tenth of a second while its worker waits for a processor. The thread
// sleeps in poll() on every open port at once, takes everything a port holds when it is
// readable, and queues it with the moment it was read; the GUI thread takes the queue and hands
// each piece to its port's handler in the order the pieces were read, across all ports, so a
// sentence read from one port before a sentence of another is handled first, as when the GUI
// thread read them itself. A hang-up, a read error or an end of file ends the reading of that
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
    std::uint64_t arrivedAt = 0;  // TickCount when they were read
    // Datagrams: the datagram's full length, which may exceed what bytes kept.
    std::size_t fullSize = 0;
    bool failed = false;          // the port is lost; bytes empty
    int error = 0;                // errno of the failure, 0 for a hang-up or end of file
};

class PortReader {
public:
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

private:
    std::uint64_t id_ = 0;  // the registration, 0 when not reading
};

}  // namespace nvs
