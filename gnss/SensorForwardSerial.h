#pragma once
// The serial side of GGA forwarding: one port opened for writing. Its descriptor is published
// in SensorForwardPort (-1 when closed).
#include <string>
#include <string_view>

namespace nvs {

// Opens "COMn" at baud, 8 data bits, no parity, one stop bit. Empty on success, else why.
std::string OpenForwardSerialPort(const std::string& name, int baud);
void CloseForwardSerialPort();
bool WriteForwardSerialPort(std::string_view bytes);

}  // namespace nvs
