#pragma once
// NMEA input by UDP in place of the serial position receiver: the listening socket that the
// settings window opens and closes, and the draining the main window's map timer does.
//
// The socket's state lives in the shared globals GpsUdpSocket and GpsUdpListening (and
// GpsUdpPort here), so the map timer sees it without knowing the window.
//
// The socket is read by the program's port-reading thread (platform/PortReader), so the GUI
// thread never waits on it; the datagrams it read wait, in arrival order, for the map timer.
// Datagrams are cut into sentences by one NmeaDatagramReader, so a sentence cut across two
// datagrams is joined again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gnss/NmeaDatagramReader.h"

namespace nvs {

// At most this many datagrams per drain, so a flood cannot hold the map timer.
inline constexpr int kMaxUdpDatagramsPerDrain = 2000;

// Port the input socket is bound to (5000 at process start).
extern int GpsUdpPort;

enum class UdpListenOutcome { Listening, SocketError, PortInUse, BindError, BadPort };

struct UdpListenResult {
    UdpListenOutcome outcome = UdpListenOutcome::SocketError;
    int error = 0;  // errno of the failed call
};

// Opens a non-blocking datagram socket bound to every local address at port. On success
// GpsUdpSocket holds it, GpsUdpListening and GpsUdpPort are set. A port outside 1..65535 is
// refused before any socket is made. An open input socket is closed first.
UdpListenResult StartGpsUdpListening(int port);
// Closes the input socket; GpsUdpSocket := -1, GpsUdpListening := false.
void StopGpsUdpListening();

// Takes the datagrams the input socket received while GpsUdpEnabled and GpsUdpListening are
// set, and hands each sentence to the handler in arrival order. Returns the sentence count.
// Datagrams that arrived while GpsUdpEnabled was off are dropped, never handed on later.
size_t DrainGpsUdpInput(const std::function<void(const std::string& sentence)>& handler);
// The same, with the TickCount at which each sentence's datagram arrived.
size_t DrainGpsUdpInput(const std::function<void(const std::string& sentence, std::uint64_t arrivedAt)>& handler);

// Datagrams lost since the process started: refused by DrainGpsUdpInput (oversize, not NMEA),
// beyond what may be held for the map timer, and dropped by the system because the socket's
// buffer was full.
long long DroppedGpsUdpDatagrams();

}  // namespace nvs
