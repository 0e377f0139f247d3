#include "gnss/SensorForwardSerial.h"

#include <QString>

#include "foundation/SharedGlobals.h"
#include "platform/SerialPort.h"

namespace nvs {
namespace {
SerialPort& ForwardPort() {
    static SerialPort port;
    return port;
}
}  // namespace

std::string OpenForwardSerialPort(const std::string& name, int baud) {
    CloseForwardSerialPort();
    QString reason;
    const int number = SerialPort::PortNumberFromName(QString::fromStdString(name), &reason);
    if (number == 0) return "Forwarding port: " + reason.toStdString();
    SerialSettings settings;
    settings.baudRate = baud;
    settings.dataBits = 8;
    settings.parity = SerialParity::None;
    settings.stopBits = SerialStopBits::One;
    if (!ForwardPort().Open(number, settings, &reason)) return "Forwarding port " + name + ": " + reason.toStdString();
    SensorForwardPort = ForwardPort().Descriptor();
    return {};
}

void CloseForwardSerialPort() {
    ForwardPort().Close();
    SensorForwardPort = -1;
}

bool WriteForwardSerialPort(std::string_view bytes) {
    if (!ForwardPort().IsOpen()) return false;
    return ForwardPort().Write(bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

}  // namespace nvs
