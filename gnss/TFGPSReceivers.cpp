// Applying the port pages to the two receivers before they open, and the list of ports that open.
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/ReceiverPortSettings.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/TFGPS.h"
#include "platform/MessageSink.h"
#include "platform/SerialPort.h"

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
        s.port = SPort->currentText();
        s.baudRate = SBaudRate->currentText();
        s.dataWidth = SDataWidth->currentText();
        s.stopBits = SStopBits->currentText();
        s.parity = SParity->currentText();
        s.priority = SPriority->currentText();
        s.delay = SDelay->currentText();
        s.nmeaLog = SNMEALog->currentText();
        s.logTime = SLogTime->currentText();
        s.enableDTR = SEnableDTR->currentText();
        s.enableRTS = SEnableRTS->currentText();
    } else {
        s.port = Port->currentText();
        s.baudRate = BaudRate->currentText();
        s.dataWidth = DataWidth->currentText();
        s.stopBits = StopBits->currentText();
        s.parity = Parity->currentText();
        s.priority = Priority->currentText();
        s.delay = Delay->currentText();
        s.nmeaLog = NMEALog->currentText();
        s.logTime = LogTime->currentText();
        s.enableDTR = EnableDTR->currentText();
        s.enableRTS = EnableRTS->currentText();
    }
    return s;
}

QStringList TFGPS::ListComPorts() const { return nvs::SerialPort::ListPorts(); }
