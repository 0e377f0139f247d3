#pragma once
// NMEA input by UDP in place of the serial position receiver: the listening socket that the
// settings window opens and closes, and the draining the main window's map timer does.
//
// The socket's state lives in the shared globals GpsUdpSocket and GpsUdpListening (and
// GpsUdpPort here), so the map timer sees it without knowing the window.
//
// A datagram carries one or more sentences separated by line ends. A datagram longer than
// kMaxUdpDatagram, or holding bytes that are not printable ASCII or line ends, is dropped
// whole (a receiver never sends such a thing; a stray sender or a broken packet does); a line
// that does not begin with '$' or '!', or is longer than kMaxUdpSentence, is dropped alone.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nvs {

inline constexpr size_t kMaxUdpDatagram = 8192;
inline constexpr size_t kMaxUdpSentence = 1024;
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

// Cuts one datagram into sentences (appended to out). False when the whole datagram is dropped.
bool SplitNmeaDatagram(std::string_view datagram, std::vector<std::string>& out);

// Reads the waiting datagrams of the input socket while GpsUdpEnabled and GpsUdpListening are
// set, and hands each sentence to the handler in arrival order. Returns the sentence count.
size_t DrainGpsUdpInput(const std::function<void(const std::string& sentence)>& handler);

// Datagrams dropped by DrainGpsUdpInput since the process started.
long long DroppedGpsUdpDatagrams();

}  // namespace nvs
