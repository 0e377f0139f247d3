// What stops a Start, told once: before anything is opened, every setting that would make
// Start fail is collected, each with the window, page and field where it is put right, and
// shown in one message. Start then goes no further; a user with nothing configured yet gets
// one list to work through instead of one refusal after another.
#include <QComboBox>
#include <QFileInfo>

#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "platform/SerialPort.h"

namespace {

// Why a receiver port named in the settings cannot be opened; empty when it is there.
QString PortProblem(const QString& name) {
    QString reason;
    const int number = nvs::SerialPort::PortNumberFromName(name, &reason);
    if (number == 0) return reason.isEmpty() ? QStringLiteral("\"%1\" is not a port name").arg(name) : reason;
    const QString device = nvs::SerialPort::DevicePath(number);
    if (device.isEmpty() || !QFileInfo::exists(device))
        return QStringLiteral("%1 is not connected to this computer").arg(name);
    return {};
}

}  // namespace

QStringList TFNav::StartProblems() {
    const nvs::RealtimeInputs& in = ReadRealtimeInputs();
    QStringList problems;
    // One receiver's page: the other fields checked on a receiver that is never opened, the
    // port looked for on this computer.
    const auto receiver = [&](bool sounder, const nvs::ReceiverPortSettings& fields, const QString& page,
                              const QString& instead) {
        const QString portWhy = PortProblem(fields.port.trimmed());
        if (!portWhy.isEmpty())
            problems << QStringLiteral("Settings window, page \"%1\", field \"Port No\": %2 (or %3).")
                            .arg(page, portWhy, instead);
        // The other fields, checked with a port name that passes, so each fault is named.
        nvs::ReceiverPortSettings rest = fields;
        rest.port = QStringLiteral("COM1");
        TNorvikSerialGPS scratch;
        const QString fieldsWhy = rest.ApplyTo(scratch, std::string());
        if (!fieldsWhy.isEmpty()) problems << QStringLiteral("Settings window, page \"%1\", field %2").arg(page, fieldsWhy);
        (void)sounder;
    };
    if (!in.udpInputEnabled)
        receiver(false, FGPS != nullptr ? FGPS->PortFields(false) : in.positionPort, QStringLiteral("GPS Settings"),
                 QStringLiteral("tick \"Use UDP instead of COM port\" there"));
    if (in.sounderEnabled)
        receiver(true, FGPS != nullptr ? FGPS->PortFields(true) : in.sounderPort, QStringLiteral("Sensor (SBES) Settings"),
                 QStringLiteral("clear \"Sensor Enabled\" there"));
    return problems;
}

bool TFNav::CheckStartable() {
    const QStringList problems = StartProblems();
    if (problems.isEmpty()) return true;
    const QString text = QStringLiteral("Realtime cannot start yet. Please set:\n\n- ") + problems.join(QStringLiteral("\n- "));
    AddMessage(text, false);
    LogEvent(text.toStdString());
    nvs::MessageSink::Show(text, nvs::MessageKind::Warning);
    return false;
}
