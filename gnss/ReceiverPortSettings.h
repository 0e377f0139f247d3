#pragma once
// The port settings of one receiver as the settings window shows and stores them: eleven texts,
// one per list ("COM3", "115200", "8", "1", "None", "Normal", "5", "True", "False", "True",
// "True"). ApplyTo turns them into a receiver's fields before it opens.
//
// Every text is checked before any field changes: a text that is not a port name (COM1 to
// COM256), a rate, a data width of 5 to 8, a stop-bit choice of "1", "1.5" or "2", a parity of
// "None", "Odd", "Even", "Mark" or "Space", an integer delay or "True"/"False" in a log field
// leaves the receiver as it was and returns the reason for the user. Whether the device itself
// can run with the settings is learnt at Open (TNorvikSerialGPS::LastError).
#include <QString>
#include <string>

class TNorvikSerialGPS;

namespace nvs {

class ReceiverPortSettings {
public:
    QString port = QStringLiteral("COM1");
    QString baudRate = QStringLiteral("9600");
    QString dataWidth = QStringLiteral("8");
    QString stopBits = QStringLiteral("1");
    QString parity = QStringLiteral("None");
    QString priority = QStringLiteral("Normal");
    QString delay = QStringLiteral("5");
    QString nmeaLog = QStringLiteral("False");
    QString logTime = QStringLiteral("False");
    QString enableDTR = QStringLiteral("True");
    QString enableRTS = QStringLiteral("True");

    // Empty when applied; otherwise why not, naming the field, and the receiver is unchanged.
    QString ApplyTo(TNorvikSerialGPS& receiver, const std::string& logFileName) const;
};

}  // namespace nvs
