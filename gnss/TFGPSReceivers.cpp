// Applying the port pages to the two receivers before they open, and the list of ports that open.
#include "foundation/NumberField.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/ReceiverPortSettings.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/TFGPS.h"
#include "platform/MessageSink.h"
#include "platform/SerialPort.h"

namespace {
// A list's text as the receiver takes it. A number list gives its value in force ("19200",
// "1.5"), never a text being typed or one refused, and nothing when it holds no value.
QString Shown(const QComboBox* box) {
    const nvs::NumberField* field = nvs::NumberField::Of(box->lineEdit());
    if (field == nullptr) return box->currentText();
    return field->HasValue() ? nvs::NumberField::Text(field->Value()) : QString();
}
}  // namespace

bool TFGPS::GPSSetClick() { return ApplyPortFields(false); }
bool TFGPS::SensorSetClick() { return ApplyPortFields(true); }

bool TFGPS::ApplyPortFields(bool sounder) {
    const nvs::SettingsWindowLinks& links = nvs::MainWindowLinks();
    TNorvikSerialGPS** slot = sounder ? links.SounderReceiver : links.PositionReceiver;
    if (!slot || !*slot) return false;
    const nvs::ReceiverPortSettings s = PortFields(sounder);
    const std::string log =
        nvs::LogFolder + nvs::DateFolderName() + (sounder ? " NVS_SBES_V3.log" : " NVS_GNSS_V3.log");
    // Every field is checked before any reaches the receiver: exactly what is shown, or nothing.
    const QString reason = s.ApplyTo(**slot, log);
    if (reason.isEmpty()) return true;
    nvs::MessageSink::Show((sounder ? Say("Sounder port settings: ", "İskandil portu ayarları: ")
                                    : Say("GPS port settings: ", "GPS portu ayarları: ")) +
                               reason,
                           nvs::MessageKind::Warning);
    return false;
}

nvs::ReceiverPortSettings TFGPS::PortFields(bool sounder) const {
    nvs::ReceiverPortSettings s;
    if (sounder) {
        s.port = Shown(SPort);
        s.baudRate = Shown(SBaudRate);
        s.dataWidth = Shown(SDataWidth);
        s.stopBits = Shown(SStopBits);
        s.parity = Shown(SParity);
        s.priority = Shown(SPriority);
        s.delay = Shown(SDelay);
        s.nmeaLog = Shown(SNMEALog);
        s.logTime = Shown(SLogTime);
        s.enableDTR = Shown(SEnableDTR);
        s.enableRTS = Shown(SEnableRTS);
    } else {
        s.port = Shown(Port);
        s.baudRate = Shown(BaudRate);
        s.dataWidth = Shown(DataWidth);
        s.stopBits = Shown(StopBits);
        s.parity = Shown(Parity);
        s.priority = Shown(Priority);
        s.delay = Shown(Delay);
        s.nmeaLog = Shown(NMEALog);
        s.logTime = Shown(LogTime);
        s.enableDTR = Shown(EnableDTR);
        s.enableRTS = Shown(EnableRTS);
    }
    return s;
}

QStringList TFGPS::ListComPorts() const { return nvs::SerialPort::ListPorts(); }
