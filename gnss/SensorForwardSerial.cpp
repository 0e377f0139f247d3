#include "gnss/SensorForwardSerial.h"

#include "foundation/SharedGlobals.h"

namespace nvs {

// The serial port unit is not part of the program yet: forwarding to a serial port reports
// that it cannot open.
std::string OpenForwardSerialPort(const std::string& name, int baud) {
    CloseForwardSerialPort();
    return "Cannot open the forwarding port " + name + ".";
}

void CloseForwardSerialPort() { SensorForwardPort = -1; }

bool WriteForwardSerialPort(std::string_view) { return false; }

}  // namespace nvs
