#pragma once
// Forwarding of GGA sentences, the receiver's own and those the main window makes for each
// sensor point of the vessel shape, by UDP or to a serial port.
//
// The state is the shared forwarding globals (foundation/SharedGlobals.h) plus
// SensorForwardBasePort here; the settings window sets them from its controls, the main
// window's Start and Stop open and close, and its position handler calls ForwardSentence.
//
// Ports: the receiver's own sentence goes to the port field's port; with "ALL" chosen the
// sentence of sensor point n goes to that port plus n; with one point n chosen the port field
// shows the base port plus n and that point's sentence goes there, and nowhere else (one rule,
// base plus n, whichever way the point was chosen). A port outside 1..65535 sends nothing.
#include <string>
#include <string_view>

namespace nvs {

// The port typed while "ALL" was shown: base of the per-point ports (10110 at start).
extern int SensorForwardBasePort;

// The forwarding controls as the settings window holds them.
struct ForwardControls {
    bool enabled = false;
    bool useUdp = true;
    std::string udpIp = "127.0.0.1";
    std::string udpPort = "10110";
    std::string serialPort = "COM1";
    std::string serialBaud = "4800";
    // Position of the shown item of the sensor list ("ALL" 0, "GPS" 1, point n at n + 1);
    // -1 when the shown text is not in the list.
    int selectPosition = 0;
    bool selectAll = true;  // the list shows "ALL"
};

// The text as an integer (leading and trailing blanks allowed), else fallback.
int IntegerOr(std::string_view text, int fallback);

// Sets the forwarding globals from the controls: enabled, UDP or serial, host, port (10110
// when not a number), serial port, baud (0 when it is not a rate a serial port runs at: the
// serial port then does not open, and the opening names the text), target (-1 for "ALL",
// otherwise the shown item's position minus 1).
void ApplyForwardControls(const ForwardControls& controls);

// Opens forwarding from the globals, closing what was open first: a datagram socket for UDP
// (the host resolved once here), or the serial port at SensorForwardSerialBaud, 8 data bits,
// no parity, one stop bit, opened for writing. Returns empty on success, otherwise why in
// words (host not resolving, port out of range, serial port failing); forwarding then stays
// enabled with nothing open, and ForwardSentence sends nothing.
std::string OpenSensorForward();
// Closes the socket or port; SensorForwardSocket and SensorForwardPort := -1.
void CloseSensorForward();

// The UDP port the sentence of point (0 the receiver's own, n sensor point n) goes to under
// the current target, or 0 when that point is not forwarded or the port is out of range.
int ForwardDestinationPort(int point);
// Sends the sentence of point as one datagram, or writes it to the serial port, when
// forwarding is on and the target includes the point. True when it went out.
bool ForwardSentence(int point, std::string_view sentence);

}  // namespace nvs
