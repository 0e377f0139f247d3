/*
 * Turns the texts of the settings window into the fields of one receiver, in two phases. Parsing
 * and list look-ups fill local variables first, and the first text that fails returns its message.
 * Assignments to the receiver start only after the last check, which is why a refusal leaves it
 * unchanged. The texts are trimmed before they are matched or parsed, while messages quote the
 * baud rate and other refused values untrimmed.
 */
#include "gnss/ReceiverPortSettings.h"

#include <QStringList>

#include "gnss/NorvikSerialGPS.h"

namespace nvs {
namespace {

// The whole text must be one decimal int: "12x" and a value beyond the int range fail, and *value
// is then 0. The sign is not checked, so "-5" passes.
bool StrictInt(const QString& text, int* value) {
    bool ok = false;
    const QString t = text.trimmed();
    *value = t.toInt(&ok, 10);
    return ok && !t.isEmpty();
}

// "True"/"False" in any ASCII case; nothing else (an empty field is no answer either).
bool StrictBool(const QString& text, bool* value) {
    const QString t = text.trimmed();
    // The comma operator stores the value first and then returns true for "recognised"; on failure
    // *value is left untouched.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return *value = true, true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return *value = false, true;
    return false;
}

}  // namespace

QString ReceiverPortSettings::ApplyTo(TNorvikSerialGPS& receiver, const std::string& logFileName) const {
    QString reason;
    const int portNumber = TNorvikSerialGPS::PortNumberFromName(port.trimmed().toStdString(), &reason);
    if (portNumber == cpNone) return QStringLiteral("Port: ") + reason;

    int baud = 0;
    // The rate is looked up only once the text has parsed; a result of 0 means it is not
    // supported.
    if (!StrictInt(baudRate, &baud) || TNorvikSerialGPS::ValidBaudRate(baud) == 0)
        return QStringLiteral("Baud Rate: \"%1\" is not a baud rate.").arg(baudRate);

    // The order of this list and the next carries meaning, because position + 1 is stored: "8"
    // gives 4, and "1.5" gives 2.
    static const QStringList widths = {"5", "6", "7", "8"};
    const int widthIndex = widths.indexOf(dataWidth.trimmed());
    if (widthIndex < 0) return QStringLiteral("Data Width: \"%1\" is not 5, 6, 7 or 8.").arg(dataWidth);

    static const QStringList stops = {"1", "1.5", "2"};
    const int stopIndex = stops.indexOf(stopBits.trimmed());
    if (stopIndex < 0) return QStringLiteral("Stop Bits: \"%1\" is not 1, 1.5 or 2.").arg(stopBits);

    static const QStringList parities = {"None", "Odd", "Even", "Mark", "Space"};
    // Parity is stored as the bare position, without the + 1: "None" is 0 and "Even" is 2.
    int parityCode = -1;
    for (int i = 0; i < parities.size(); ++i)
        if (parity.trimmed().compare(parities[i], Qt::CaseInsensitive) == 0) parityCode = i;
    if (parityCode < 0) return QStringLiteral("Parity: \"%1\" is not None, Odd, Even, Mark or Space.").arg(parity);

    int pollInterval = 0;
    if (!StrictInt(delay, &pollInterval)) return QStringLiteral("Delay: \"%1\" is not a number of milliseconds.").arg(delay);
    bool logEnabled = false, logStamp = false;
    if (!StrictBool(nmeaLog, &logEnabled)) return QStringLiteral("NMEA Log: \"%1\" is not True or False.").arg(nmeaLog);
    if (!StrictBool(logTime, &logStamp)) return QStringLiteral("Log Time: \"%1\" is not True or False.").arg(logTime);

    // The list of the settings window, in its order; the position + 1 is stored, unused here.
    static const QStringList priorities = {"Higher", "Highest", "Idle", "Lower", "Lowest", "Normal", "TimeCritical"};

    receiver.Port = portNumber;
    receiver.BaudRate = baud;
    receiver.DataBits = widthIndex + 1;
    receiver.StopBits = stopIndex + 1;
    receiver.Parity = parityCode;
    // A text outside the list is no error: indexOf gives -1, so 0 is stored.
    receiver.Priority = static_cast<unsigned char>(priorities.indexOf(priority.trimmed()) + 1);
    receiver.PollInterval = pollInterval;
    receiver.LogEnabled = logEnabled;
    receiver.LogTimeStamp = logStamp;
    // Only the exact spelling "True" switches these on; other text, "true" included, counts as off
    // without a message.
    receiver.EnableDTR = enableDTR.trimmed() == QLatin1String("True");
    receiver.EnableRTS = enableRTS.trimmed() == QLatin1String("True");
    receiver.LogFileName = logFileName;
    return {};
}

}  // namespace nvs
