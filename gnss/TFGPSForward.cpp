// The settings window's forwarding and UDP input groups (on the GPS page): controls, their
// two sections of the settings file, the forwarding globals, the listening socket.
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>

#include "foundation/NumberField.h"
#include "foundation/TextField.h"
#include "gnss/ForwardPortField.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/GpsUdpInput.h"
#include "gnss/SensorForward.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/TFGPS.h"
#include "platform/MessageSink.h"
#include "platform/SerialPort.h"

namespace {
constexpr const char* kForward = "SENSOR_FORWARD";
constexpr const char* kUdp = "GPS_UDP";
constexpr unsigned kGreen = 0x008000;
constexpr unsigned kRed = 0x0000FF;
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void TFGPS::BuildForwardGroups(QWidget* page) {
    auto* layout = qobject_cast<QGridLayout*>(page->layout());

    gSensoPositionsToUDP = new QGroupBox(QStringLiteral("Forward Sensor Positions"), page);
    gSensoPositionsToUDP->setObjectName(QStringLiteral("gSensoPositionsToUDP"));
    auto* f = new QFormLayout(gSensoPositionsToUDP);
    cbEnableSensorForward = new QCheckBox(QStringLiteral("Enable Sensor GGA Forwarding"), gSensoPositionsToUDP);
    cbEnableSensorForward->setObjectName(QStringLiteral("cbEnableSensorForward"));
    rbForwardUDP = new QRadioButton(QStringLiteral("UDP"), gSensoPositionsToUDP);
    rbForwardUDP->setObjectName(QStringLiteral("rbForwardUDP"));
    rbForwardSerial = new QRadioButton(QStringLiteral("Serial"), gSensoPositionsToUDP);
    rbForwardSerial->setObjectName(QStringLiteral("rbForwardSerial"));
    rbForwardUDP->setChecked(true);
    edUDPIP = new QLineEdit(QStringLiteral("127.0.0.1"), gSensoPositionsToUDP);
    edUDPIP->setObjectName(QStringLiteral("edUDPIP"));
    nvs::MarkAsText(edUDPIP);  // an address
    edUDPPort = new QLineEdit(QStringLiteral("10110"), gSensoPositionsToUDP);
    edUDPPort->setObjectName(QStringLiteral("edUDPPort"));
    cbSerialPort = new QComboBox(gSensoPositionsToUDP);
    cbSerialPort->setObjectName(QStringLiteral("cbSerialPort"));
    cbSerialPort->setEditable(true);
    cbSerialPort->setInsertPolicy(QComboBox::NoInsert);
    cbSerialPort->setCurrentText(QStringLiteral("COM1"));
    nvs::MarkAsText(cbSerialPort->lineEdit());  // a port name
    cbSerialBaud = new QComboBox(gSensoPositionsToUDP);
    cbSerialBaud->setObjectName(QStringLiteral("cbSerialBaud"));
    cbSerialBaud->setEditable(true);
    cbSerialBaud->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed until it is finished: "1920" is not completed to "19200".
    cbSerialBaud->setCompleter(nullptr);
    cbSerialBaud->addItems({"4800", "9600", "19200", "38400", "57600", "115200"});
    cbSerialBaud->setCurrentText(QStringLiteral("4800"));
    cbSensorSelect = new QComboBox(gSensoPositionsToUDP);
    cbSensorSelect->setObjectName(QStringLiteral("cbSensorSelect"));
    cbSensorSelect->addItems({"ALL", "GPS"});
    auto* radios = new QHBoxLayout;
    radios->addWidget(rbForwardUDP);
    radios->addWidget(rbForwardSerial);
    f->addRow(cbEnableSensorForward);
    f->addRow(radios);
    f->addRow(QStringLiteral("UDP IP:"), edUDPIP);
    f->addRow(QStringLiteral("Port:"), edUDPPort);
    f->addRow(QStringLiteral("Serial Port:"), cbSerialPort);
    f->addRow(QStringLiteral("Baud:"), cbSerialBaud);
    f->addRow(QStringLiteral("Sensor:"), cbSensorSelect);

    gTCP = new QGroupBox(QStringLiteral("GPS UDP Input"), page);
    gTCP->setObjectName(QStringLiteral("gTCP"));
    auto* t = new QFormLayout(gTCP);
    cbEnableTCP = new QCheckBox(QStringLiteral("Use UDP instead of COM port"), gTCP);
    cbEnableTCP->setObjectName(QStringLiteral("cbEnableTCP"));
    edTCPPort = new QLineEdit(QStringLiteral("5000"), gTCP);
    edTCPPort->setObjectName(QStringLiteral("edTCPPort"));
    cbTCPAutoConnect = new QCheckBox(QStringLiteral("Auto-start on Realtime start"), gTCP);
    cbTCPAutoConnect->setObjectName(QStringLiteral("cbTCPAutoConnect"));
    btnTCPConnect = new QPushButton(QStringLiteral("Start Listening"), gTCP);
    btnTCPConnect->setObjectName(QStringLiteral("btnTCPConnect"));
    lblTCPStatus = new QLabel(gTCP);
    lblTCPStatus->setObjectName(QStringLiteral("lblTCPStatus"));
    SetTcpStatus(QStringLiteral("Stopped"), kRed);
    t->addRow(cbEnableTCP);
    t->addRow(QStringLiteral("Listen Port:"), edTCPPort);
    t->addRow(cbTCPAutoConnect);
    t->addRow(btnTCPConnect, lblTCPStatus);

    layout->addWidget(gSensoPositionsToUDP, 2, 0);
    layout->addWidget(gTCP, 2, 1);

    connect(cbSensorSelect, &QComboBox::activated, this, [this] { cbSensorSelectChange(); });
    // A port is a whole number from 1 to 65535, applied when its field is finished.
    auto* udpPort = (new nvs::NumberField(edUDPPort, QStringLiteral("Forwarding UDP port"), QString(), 10110, 1,
                                          65535, this))
                        ->WholeNumbers()
                        ->FinishedByItsEdit();
    connect(udpPort, &nvs::NumberField::Accepted, this, [this] {
        nvs::KeepRefusedStoredPort(edUDPPort, QString());
        edUDPPortChange();
    });
    (new nvs::NumberField(edTCPPort, QStringLiteral("UDP listen port"), QString(), 5000, 1, 65535, this))
        ->WholeNumbers()
        ->FinishedByItsEdit();
    // The forwarding port's rate: any rate a serial port can run at, judged when finished
    // (Enter, leaving the list, or an item chosen from it).
    auto* baud = (new nvs::NumberField(cbSerialBaud->lineEdit(), QStringLiteral("Forwarding baud rate"), QString(),
                                       4800, nvs::SerialPort::kMinBaudRate, nvs::SerialPort::kMaxBaudRate, this))
                     ->WholeNumbers()
                     ->FinishedByItsEdit();
    connect(cbSerialBaud, &QComboBox::activated, baud, [baud] { baud->Finish(); });
    connect(baud, &nvs::NumberField::Accepted, this,
            [this] { nvs::KeepRefusedStored(cbSerialBaud->lineEdit(), QString()); });
    connect(cbEnableSensorForward, &QCheckBox::toggled, this, [this] { cbEnableSensorForwardClick(); });
    connect(cbEnableTCP, &QCheckBox::toggled, this, [this] { cbEnableTCPClick(); });
    connect(btnTCPConnect, &QPushButton::clicked, this, [this] { btnTCPConnectClick(); });
}

void TFGPS::SetTcpStatus(const QString& text, unsigned colour) {
    lblTCPStatus->setText(text);
    const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    lblTCPStatus->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(c.name()));
}

void TFGPS::ApplyForwardGlobals() {
    nvs::ForwardControls c;
    c.enabled = cbEnableSensorForward->isChecked();
    c.useUdp = rbForwardUDP->isChecked();
    c.udpIp = edUDPIP->text().toStdString();
    c.udpPort = nvs::ForwardUdpPortText(edUDPPort).toStdString();
    c.serialPort = cbSerialPort->currentText().toStdString();
    c.serialBaud = nvs::InForceOrRefusedStored(cbSerialBaud->lineEdit()).toStdString();
    c.selectAll = cbSensorSelect->currentText() == QLatin1String("ALL");
    // The position in the list, never a search by text: two points whose names start with
    // the same three letters show the same text.
    c.selectPosition = cbSensorSelect->currentIndex();
    nvs::ApplyForwardControls(c);
}

void TFGPS::RebuildSensorList(const QString& shown) {
    // A point chosen by position keeps its place when the list is rebuilt with the same text
    // there (points sharing a prefix show the same text).
    const int before = cbSensorSelect->currentIndex();
    cbSensorSelect->clear();
    cbSensorSelect->addItems({"ALL", "GPS"});
    for (const nvs::VesselSensor& s : nvs::VesselSensors)
        cbSensorSelect->addItem(QString::fromStdString(s.Name).left(3).toUpper());
    int index = cbSensorSelect->findText(shown);
    if (before >= 0 && before < cbSensorSelect->count() && cbSensorSelect->itemText(before) == shown) index = before;
    cbSensorSelect->setCurrentIndex(index >= 0 ? index : 0);
}

void TFGPS::cbSensorSelectChange() {
    const QString shown = cbSensorSelect->currentText();
    const int position = cbSensorSelect->currentIndex();
    if (shown == QLatin1String("ALL")) {
        nvs::SensorForwardTarget = -1;
        nvs::NumberField::Of(edUDPPort)->Put(QString::number(nvs::SensorForwardBasePort));
    } else if (shown == QLatin1String("GPS")) {
        nvs::SensorForwardTarget = 0;
        nvs::NumberField::Of(edUDPPort)->Put(QString::number(nvs::SensorForwardBasePort));
    } else {
        const int n = position - 1;
        nvs::SensorForwardTarget = n;
        nvs::NumberField::Of(edUDPPort)->Put(QString::number(nvs::SensorForwardBasePort + n));
    }
    nvs::SensorForwardUdpPort = nvs::NumberField::Of(edUDPPort)->IntValue();
}

void TFGPS::edUDPPortChange() {
    const int port = nvs::NumberField::Of(edUDPPort)->IntValue();
    if (cbSensorSelect->currentText() == QLatin1String("ALL")) nvs::SensorForwardBasePort = port;
    nvs::SensorForwardUdpPort = port;
}

void TFGPS::cbEnableSensorForwardClick() {
    ApplyForwardGlobals();
    if (!nvs::SensorForwardEnabled) {
        nvs::CloseSensorForward();
        return;
    }
    const std::string problem = nvs::OpenSensorForward();
    if (!problem.empty())
        nvs::MessageSink::Show(Say("GGA forwarding: ", "GGA yönlendirme: ") + Q(problem), nvs::MessageKind::Warning);
}

void TFGPS::cbEnableTCPClick() {
    nvs::SetGpsUdpEnabled(cbEnableTCP->isChecked());
    SetReceiverPortFieldsEnabled(!nvs::GpsUdpEnabled);
}

void TFGPS::btnTCPConnectClick() {
    if (nvs::GpsUdpListening) {
        nvs::StopGpsUdpListening();
        SetTcpStatus(QStringLiteral("Stopped"), kRed);
        btnTCPConnect->setText(QStringLiteral("Start Listening"));
        return;
    }
    // A port typed and not yet finished is judged first; a refused one starts nothing.
    nvs::NumberField* portField = nvs::NumberField::Of(edTCPPort);
    if (!portField->Finish()) {
        SetTcpStatus(QStringLiteral("Invalid port"), kRed);
        return;
    }
    const int port = portField->IntValue();
    const nvs::UdpListenResult r = nvs::StartGpsUdpListening(port);
    switch (r.outcome) {
    case nvs::UdpListenOutcome::Listening:
        SetTcpStatus(QStringLiteral("Listening:") + QString::number(port), kGreen);
        btnTCPConnect->setText(QStringLiteral("Stop"));
        // Listening is how realtime starts its position loop with UDP input.
        if (QTimer* map = nvs::MainWindowLinks().MapTimer) map->start();
        return;
    case nvs::UdpListenOutcome::SocketError:
        SetTcpStatus(QStringLiteral("Socket Error"), kRed);
        return;
    case nvs::UdpListenOutcome::PortInUse:
        SetTcpStatus(QStringLiteral("Port in use"), kRed);
        nvs::MessageSink::Show(Say("UDP port %1 is already in use by another program.",
                                   "UDP portu %1 başka bir program tarafından kullanılıyor.")
                                   .arg(port),
                               nvs::MessageKind::Warning);
        return;
    case nvs::UdpListenOutcome::BindError:
        SetTcpStatus(QStringLiteral("Error ") + QString::number(r.error), kRed);
        return;
    case nvs::UdpListenOutcome::BadPort:
        SetTcpStatus(QStringLiteral("Invalid port"), kRed);
        nvs::MessageSink::Show(Say("The listen port must be a number from 1 to 65535.",
                                   "Dinleme portu 1 ile 65535 arasında bir sayı olmalıdır."),
                               nvs::MessageKind::Warning);
        return;
    }
}

void TFGPS::ReadForwardSection() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // Every key first, the enable box last: ticking it opens forwarding with the values it
    // has just read, never with the ones the controls held before.
    const bool enabled = ReadFlag(kForward, "Enabled", false);
    const bool useUdp = ReadFlag(kForward, "UseUDP", true);
    rbForwardUDP->setChecked(useUdp);
    rbForwardSerial->setChecked(!useUdp);
    edUDPIP->setText(Q(ini.ReadString(kForward, "UDPIP", "127.0.0.1")));
    // The stored selection is shown before the port text, so that the port text counts as the
    // base port only when "ALL" is the stored choice.
    RebuildSensorList(Q(ini.ReadString(kForward, "SensorSelect", "ALL")));
    // A stored port that is no port keeps forwarding closed, said by the opening, rather than
    // sending to a port nobody chose; the field shows the default until one is finished.
    const QString storedPort = Q(ini.ReadString(kForward, "UDPPort", "10110"));
    const bool taken = nvs::NumberField::Of(edUDPPort)->LoadStored(storedPort, true);
    nvs::KeepRefusedStoredPort(edUDPPort, taken ? QString() : storedPort);
    edUDPPortChange();
    cbSerialPort->setCurrentText(Q(ini.ReadString(kForward, "SerialPort", "COM1")));
    // A stored rate that is no rate keeps serial forwarding closed, said by the opening, rather
    // than sending at a rate nobody chose; the list shows the rate in force until one is finished.
    const QString storedBaud = Q(ini.ReadString(kForward, "SerialBaud", "4800"));
    const bool baudTaken = nvs::NumberField::Of(cbSerialBaud->lineEdit())->LoadStored(storedBaud, true);
    nvs::KeepRefusedStored(cbSerialBaud->lineEdit(), baudTaken ? QString() : storedBaud);
    ApplyForwardGlobals();
    ForwardSectionLoaded = true;
    cbEnableSensorForward->setChecked(enabled);
}

void TFGPS::ReadUdpInputSection() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    cbEnableTCP->setChecked(ReadFlag(kUdp, "Enabled", false));
    nvs::NumberField::Of(edTCPPort)->LoadStored(Q(ini.ReadString(kUdp, "Port", "5000")));
    cbTCPAutoConnect->setChecked(ReadFlag(kUdp, "AutoConnect", false));
    nvs::SetGpsUdpEnabled(cbEnableTCP->isChecked());
    // While listening the socket stays on its port; the new text takes effect at the next start.
    if (!nvs::GpsUdpListening) nvs::GpsUdpPort = nvs::NumberField::Of(edTCPPort)->IntValue();
    nvs::GpsUdpAutoConnect = cbTCPAutoConnect->isChecked();
    SetReceiverPortFieldsEnabled(!nvs::GpsUdpEnabled);
    UdpInputSectionLoaded = true;
}

void TFGPS::WriteForwardSections() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // A group never read holds the design values, not the user's: the stored one stays.
    if (ForwardSectionLoaded) {
        ini.WriteBool(kForward, "Enabled", cbEnableSensorForward->isChecked());
        ini.WriteBool(kForward, "UseUDP", rbForwardUDP->isChecked());
        ini.WriteString(kForward, "UDPIP", edUDPIP->text().toStdString());
        ini.WriteString(kForward, "UDPPort", edUDPPort->text().toStdString());
        ini.WriteString(kForward, "SerialPort", cbSerialPort->currentText().toStdString());
        ini.WriteString(kForward, "SerialBaud", nvs::InForceOrRefusedStored(cbSerialBaud->lineEdit()).toStdString());
        ini.WriteString(kForward, "SensorSelect", cbSensorSelect->currentText().toStdString());
    }
    if (UdpInputSectionLoaded) {
        ini.WriteBool(kUdp, "Enabled", cbEnableTCP->isChecked());
        ini.WriteString(kUdp, "Port", edTCPPort->text().toStdString());
        ini.WriteBool(kUdp, "AutoConnect", cbTCPAutoConnect->isChecked());
    }
}
