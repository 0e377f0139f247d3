#pragma once
// The serial side of GGA forwarding: one port opened for writing. Its descriptor is published
// in SensorForwardPort (-1 when closed).
#include <string>
#include <string_view>

namespace nvs {

// Opens "COMn" at baud, 8 data bits, no parity, one stop bit. Empty on success, else why.
std::string OpenForwardSerialPort(const std::string& name, int baud);
void CloseForwardSerialPort();
// Never waits: what the port's output queue cannot take now is kept (one sentence's tail at
// most, so every sentence leaves whole) and sent first next time; a sentence that finds that
// tail still waiting is dropped and counted. The first drop after opening is reported once
// (non-modal message and Events log); closing logs the total.
bool WriteForwardSerialPort(std::string_view bytes);
// Sentences dropped since the port was last opened.
long ForwardSerialDropped();

}  // namespace nvs
