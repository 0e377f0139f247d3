// What stops a Start, told once: before anything is opened, every setting that would make
// Start fail is collected, each with the window, page and field where it is put right, and
// shown in one message. Start then goes no further; a user with nothing configured yet gets
// one list to work through instead of one refusal after another.
#include <QComboBox>
#include <QFileInfo>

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
    if (!in.udpInputEnabled) {
        const QString port = FGPS != nullptr ? FGPS->Port->currentText() : in.positionPort.port;
        const QString why = PortProblem(port.trimmed());
        if (!why.isEmpty())
            problems << QStringLiteral("Settings window, page \"GPS Settings\", field \"Port No\": %1 (or tick \"Use "
                                       "UDP instead of COM port\" there).")
                            .arg(why);
    }
    if (in.sounderEnabled) {
        const QString port = FGPS != nullptr ? FGPS->SPort->currentText() : in.sounderPort.port;
        const QString why = PortProblem(port.trimmed());
        if (!why.isEmpty())
            problems << QStringLiteral("Settings window, page \"Sensor (SBES) Settings\", field \"Port No\": %1 (or "
                                       "clear \"Sensor Enabled\" there).")
                            .arg(why);
    }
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
