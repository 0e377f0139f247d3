#pragma once
// NMEA input by UDP in place of the serial position receiver: the listening socket that the
// settings window opens and closes, and the hand-off of its sentences to the position handler.
//
// The socket's state lives in the shared globals GpsUdpSocket and GpsUdpListening (and
// GpsUdpPort here), so the main window sees it without knowing the settings window.
//
// The socket is read by the program's port-reading thread (platform/PortReader) with the time
// the system received each datagram. Each datagram's sentences go to the sentence handler as
// the datagram is handed on, in the one order of arrival the serial ports' lines are handed on
// in: a depth that arrived after a fix is handled after it, and the fix's age counts from the
// datagram's arrival. Datagrams are cut into sentences by one NmeaDatagramReader, so a
// sentence cut across two datagrams is joined again.
//
// A datagram that arrived while the input was switched off is never handed on, even when the
// input was switched on again before the GUI thread got round to it. Datagrams the system
// dropped because the socket's buffer was full (the program could not take them as fast as
// they came) are counted and said in the Events log and on screen, once per burst: how many,
// on which port, and when.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "gnss/NmeaDatagramReader.h"

namespace nvs {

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
// Closes the input socket; GpsUdpSocket := -1, GpsUdpListening := false. Datagrams lost and
// not yet said are said now.
void StopGpsUdpListening();

// Switches the input on or off (GpsUdpEnabled), noting when: what arrived before the input
// was last switched on is never handed on. GpsUdpEnabled set directly counts as switched on
// when the input first sees it so.
void SetGpsUdpEnabled(bool on);

// Runs on the GUI thread for every sentence of a datagram handed on while GpsUdpEnabled and
// GpsUdpListening are set, with the TickCount at which the datagram arrived. Empty: the
// sentences are taken and dropped.
using GpsUdpSentenceHandler = std::function<void(const std::string& sentence, std::uint64_t arrivedAt)>;
void SetGpsUdpSentenceHandler(GpsUdpSentenceHandler handler);

// Datagrams lost since the process started: refused (oversize, not NMEA) and dropped by the
// system because the socket's buffer was full.
long long DroppedGpsUdpDatagrams();

// How long without a further loss ends a burst of lost datagrams, and how long a burst is
// said at the latest after its first loss while losses go on.
inline constexpr int kUdpLossQuietMs = 1000;
inline constexpr int kUdpLossLongestMs = 10000;

}  // namespace nvs
