// The settings window's receiver and sounder port pages: the controls, their sections of the
// settings file, the sounder sentence formats and the port list.
#include <QFormLayout>
#include <QGridLayout>
#include <QVBoxLayout>

#include "foundation/NumberField.h"
#include "foundation/SettingsFile.h"
#include "foundation/TextField.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/SounderFormat.h"
#include "gnss/TFGPS.h"
#include "platform/MessageSink.h"
#include "platform/SerialPort.h"

namespace {
constexpr const char* kReceiver = "GPS1 COMUNICATION SETTINGS";
constexpr const char* kSounder = "SENSOR COMUNICATION SETTINGS";

// Every written key is its name padded to 15 characters; the sounder's port key has 16.
// Stored files carry these padded names; the reader compares names without trailing blanks.
constexpr const char* kKeys[11] = {"Port No        ", "Baud Rate      ", "Data Width     ", "Stop Bits      ",
                                   "Parity         ", "Priority       ", "Delay          ", "NMEA LOG       ",
                                   "Log Time       ", "Enable DTR     ", "Enable RTS     "};
constexpr const char* kSounderPortKey = "Port No         ";
// The receiver section is read with six unpadded names and five padded ones.
constexpr const char* kReceiverReadKeys[11] = {"Port No", "Baud Rate", "Data Width", "Stop Bits", "Parity", "Priority",
                                               "Delay          ", "NMEA LOG       ", "Log Time       ",
                                               "Enable DTR     ", "Enable RTS     "};

// The port lists that take a number, by their place among the eleven, with what each value
// can be: any rate a serial port runs at, five to eight data bits, one, one and a half or two
// stop bits, a delay of whole milliseconds up to the list's longest.
struct PortNumber {
    int index;
    const char* name;
    const char* unit;
    double lowest, highest;
    bool whole;
};
const PortNumber kPortNumbers[] = {
    {1, "Baud Rate", "", double(nvs::SerialPort::kMinBaudRate), double(nvs::SerialPort::kMaxBaudRate), true},
    {2, "Data Width", "bits", 5, 8, true},
    {3, "Stop Bits", "", 1, 2, false},
    {6, "Delay", "ms", 0, 100000, true},
};

// What the settings file gets: the value in force, or the refused stored text, which the file
// keeps until a value is finished in its place.
QString PortStoredText(const QComboBox* box) {
    const nvs::NumberField* field = nvs::NumberField::Of(box->lineEdit());
    if (field == nullptr) return box->currentText();
    return field->HasValue() ? field->InForceText() : field->LoadedText();
}

QStringList Range(int from, int to, const char* prefix = "") {
    QStringList l;
    for (int i = from; i <= to; ++i) l << QString::fromLatin1(prefix) + QString::number(i);
    return l;
}
}  // namespace

void TFGPS::BuildPortPages() {
    const QStringList bauds = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                               "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
    const QStringList truth = {"True", "False"};
    struct Field {
        const char* label;
        QStringList items;
        const char* chosen;
    };
    const Field fields[11] = {
        {"Port No: ", Range(1, 256, "COM"), "COM1"},
        {"Baud Rate", bauds, "9600"},
        {"Data Width", {"5", "6", "7", "8"}, "8"},
        {"Stop Bits", {"1", "1.5", "2"}, "1"},
        {"Parity", {"Even", "Mark", "None", "Odd", "Space"}, "None"},
        {"Priority", {"Higher", "Highest", "Idle", "Lower", "Lowest", "Normal", "TimeCritical"}, "Normal"},
        {"Delay", {"1", "5", "10", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000", "2000",
                   "3000", "5000", "10000", "20000", "50000", "100000"}, "5"},
        {"NMEA Log", truth, "False"},
        {"Log Time", truth, "False"},
        {"Enable DTR", truth, "True"},
        {"Enable RTS", truth, "True"},
    };
    static const char* names[11] = {"Port", "BaudRate", "DataWidth", "StopBits", "Parity", "Priority",
                                    "Delay", "NMEALog", "LogTime", "EnableDTR", "EnableRTS"};
    QComboBox** receiver[11] = {&Port, &BaudRate, &DataWidth, &StopBits, &Parity, &Priority,
                                &Delay, &NMEALog, &LogTime, &EnableDTR, &EnableRTS};
    QComboBox** sounder[11] = {&SPort, &SBaudRate, &SDataWidth, &SStopBits, &SParity, &SPriority,
                               &SDelay, &SNMEALog, &SLogTime, &SEnableDTR, &SEnableRTS};

    auto build = [&](QWidget* page, QComboBox** boxes[11], const char* prefix, const char* portGroup) {
        auto* layout = new QGridLayout(page);
        auto* gPort = new QGroupBox(QString::fromLatin1(portGroup), page);
        auto* gOptional = new QGroupBox(QStringLiteral("Optional Settings"), page);
        auto* fPort = new QFormLayout(gPort);
        auto* fOptional = new QFormLayout(gOptional);
        for (int i = 0; i < 11; ++i) {
            QGroupBox* g = i < 5 ? gPort : gOptional;
            auto* box = new QComboBox(g);
            box->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(names[i]));
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            // What is typed stays as typed: completing "50" to "500" would change a setting
            // the user never chose.
            box->setCompleter(nullptr);
            box->addItems(fields[i].items);
            box->setCurrentText(QString::fromLatin1(fields[i].chosen));
            (i < 5 ? fPort : fOptional)->addRow(QString::fromLatin1(fields[i].label), box);
            *boxes[i] = box;
        }
        layout->addWidget(gPort, 0, 0);
        layout->addWidget(gOptional, 0, 1);
        // The lists that take a number follow the one rule, judged when finished (Enter,
        // leaving the list, an item chosen); the others take a name from their list.
        const QString who = QString::fromLatin1(*prefix == 'S' ? "Sounder " : "GPS ");
        for (int i = 0; i < 11; ++i) {
            QComboBox* box = *boxes[i];
            const PortNumber* rule = nullptr;
            for (const PortNumber& r : kPortNumbers)
                if (r.index == i) rule = &r;
            if (rule == nullptr) {
                nvs::MarkAsText(box->lineEdit());
                continue;
            }
            // A missing key leaves the list empty: it holds no value until one is stored or
            // typed, and Start refuses it.
            auto* field = new nvs::NumberField(box->lineEdit(), who + QLatin1String(rule->name),
                                               QLatin1String(rule->unit), rule->lowest, rule->lowest, rule->highest,
                                               this);
            if (rule->whole)
                field->WholeNumbers();
            else
                field->OneOf({1, 1.5, 2});
            field->StoredAs(QLatin1String(rule->name))->KeepsText()->FinishedByItsEdit();
            connect(box, &QComboBox::activated, field, [field] { field->Finish(); });
        }
        return layout;
    };

    QGridLayout* gps = build(GPSTabSheet, receiver, "", "GPS Port Settings");
    GyroEnabled = new QCheckBox(QStringLiteral("Enable Gyro"), GPSTabSheet);
    GyroEnabled->setObjectName(QStringLiteral("GyroEnabled"));
    GyroEnabled->setChecked(true);
    GPSSet = new QPushButton(QStringLiteral("GPS Set"), GPSTabSheet);
    GPSSet->setObjectName(QStringLiteral("GPSSet"));
    gps->addWidget(GyroEnabled, 1, 0);
    gps->addWidget(GPSSet, 1, 1);
    BuildForwardGroups(GPSTabSheet);

    QGridLayout* snd = build(SensorTabSheet, sounder, "S", "NMEA Sensor Port Settings");
    SensorEnabled = new QCheckBox(QStringLiteral("Sensor Enabled"), SensorTabSheet);
    SensorEnabled->setObjectName(QStringLiteral("SensorEnabled"));
    SensorEnabled->setChecked(true);
    SensorSet = new QPushButton(QStringLiteral("SBES Set"), SensorTabSheet);
    SensorSet->setObjectName(QStringLiteral("SensorSet"));
    auto* gMessage = new QGroupBox(QStringLiteral("SBESMessage"), SensorTabSheet);
    auto* vMessage = new QVBoxLayout(gMessage);
    cSBESMessage = new QComboBox(gMessage);
    cSBESMessage->setObjectName(QStringLiteral("cSBESMessage"));
    cSBESMessage->setEditable(true);
    cSBESMessage->setInsertPolicy(QComboBox::NoInsert);
    nvs::MarkAsText(cSBESMessage->lineEdit());  // a format's name
    for (const nvs::SounderFormat& f : nvs::SounderFormat::All())
        cSBESMessage->addItem(QString::fromLatin1(f.name.data(), qsizetype(f.name.size())));
    eSBESFormat = new QLineEdit(gMessage);
    eSBESFormat->setObjectName(QStringLiteral("eSBESFormat"));
    nvs::MarkAsText(eSBESFormat);  // a scan pattern, judged by the sounder formats
    vMessage->addWidget(cSBESMessage);
    vMessage->addWidget(eSBESFormat);
    snd->addWidget(SensorEnabled, 1, 0);
    snd->addWidget(SensorSet, 1, 1);
    snd->addWidget(gMessage, 2, 0, 1, 2);

    connect(GPSSet, &QPushButton::clicked, this, [this] { GPSSetClick(); });
    connect(SensorSet, &QPushButton::clicked, this, [this] { SensorSetClick(); });
    // A user's choice or typing applies the format; the text set while reading the settings does not.
    connect(cSBESMessage, &QComboBox::activated, this, [this] { cSBESMessageChange(); });
    connect(cSBESMessage->lineEdit(), &QLineEdit::textEdited, this, [this] { cSBESMessageChange(); });
    // A typed pattern is judged when it is finished, as at Start; until then the pattern in
    // force reads the lines.
    connect(eSBESFormat, &QLineEdit::editingFinished, this, [this] { FinishSounderPattern(); });
}

void TFGPS::ReadPortSections() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    QComboBox* receiver[11] = {Port, BaudRate, DataWidth, StopBits, Parity, Priority,
                               Delay, NMEALog, LogTime, EnableDTR, EnableRTS};
    QComboBox* sounder[11] = {SPort, SBaudRate, SDataWidth, SStopBits, SParity, SPriority,
                              SDelay, SNMEALog, SLogTime, SEnableDTR, SEnableRTS};
    // A stored number that the list's rule refuses is said, naming the list, the text and the
    // range, and is never applied: the list holds no value until one is finished.
    auto load = [](QComboBox* box, const std::string& text) {
        if (nvs::NumberField* field = nvs::NumberField::Of(box->lineEdit())) {
            // The form's own choice never stands in for what the file holds.
            field->LoadStored(QString(), true);
            field->LoadStored(QString::fromStdString(text));
        } else
            box->setCurrentText(QString::fromStdString(text));
    };
    for (int i = 0; i < 11; ++i) load(receiver[i], ini.ReadString(kReceiver, kReceiverReadKeys[i], ""));
    for (int i = 0; i < 11; ++i) load(sounder[i], ini.ReadString(kSounder, i == 0 ? kSounderPortKey : kKeys[i], ""));
    SensorEnabled->setChecked(ReadFlag(kSounder, "Sensor Enabled     ", true));
    cSBESMessage->setCurrentText(QString::fromStdString(ini.ReadString(kSounder, "cSBESMessage", "Norvik SMT")));
    // Without a stored pattern the format's own is shown; a stored one that cannot read the
    // format's values would make every line of the sounder corrupt, so it gives way to the
    // format's own, and the user is told. OTHER has no pattern of its own.
    const std::string formatName = cSBESMessage->currentText().toStdString();
    const nvs::SounderFormat* format = nvs::SounderFormat::Find(formatName);
    if (format != nullptr && format->defaultPattern.empty()) format = nullptr;
    const bool stored = ini.ValueExists(kSounder, "eSBESFormat");
    const std::string pattern = ini.ReadString(kSounder, "eSBESFormat", "");
    if (format != nullptr && (!stored || !format->Fits(pattern))) {
        const QString own = QString::fromLatin1(format->defaultPattern.data(), qsizetype(format->defaultPattern.size()));
        eSBESFormat->setText(own);
        if (stored)
            nvs::MessageSink::Notify(
                QStringLiteral("The stored sounder pattern \"%1\" cannot read the %2 value(s) of the format %3 from "
                               "its lines; the format's own pattern \"%4\" is used instead. Save the settings to "
                               "keep it.")
                    .arg(QString::fromStdString(pattern), QString::number(format->required),
                         QString::fromStdString(formatName), own),
                nvs::MessageKind::Warning);
    } else {
        eSBESFormat->setText(stored ? QString::fromStdString(pattern) : QStringLiteral("%*8s,%lf"));
    }
    GyroEnabled->setChecked(ReadFlag("GYRO", "Gyro Enabled     ", true));
    sounderFormatInForce_ = cSBESMessage->currentText().toStdString();
    sounderPatternInForce_ = eSBESFormat->text().toStdString();
}

bool TFGPS::FinishSounderPattern() {
    const std::string typed = eSBESFormat->text().toStdString();
    if (typed == sounderPatternInForce_) return true;
    const nvs::SounderFormat* format = nvs::SounderFormat::Find(sounderFormatInForce_);
    // A format the reader does not know reads no line, whatever the pattern.
    if (format == nullptr || format->Fits(typed)) {
        sounderPatternInForce_ = typed;
        return true;
    }
    const QString formatName = QString::fromStdString(sounderFormatInForce_);
    if (!format->defaultPattern.empty()) {
        // One that cannot read its format's values would make every line of the sounder
        // refused, so the format's own takes its place and the user is told.
        const QString own = QString::fromLatin1(format->defaultPattern.data(), qsizetype(format->defaultPattern.size()));
        sounderPatternInForce_ = own.toStdString();
        eSBESFormat->setText(own);
        nvs::MessageSink::Notify(QStringLiteral("The sounder pattern \"%1\" cannot read the values of the format %2 "
                                                "from its lines; the format's own pattern \"%3\" is used.")
                                     .arg(QString::fromStdString(typed), formatName, own),
                                 nvs::MessageKind::Warning);
        return false;
    }
    // OTHER has no pattern of its own: the one in force stays.
    const nvs::ScanPattern compiled(typed);
    const QString why = !compiled.Valid() ? QString::fromStdString(compiled.Error())
                                          : QStringLiteral("it reads %1 numbers where the format reads %2")
                                                .arg(compiled.Assignments())
                                                .arg(format->required);
    const QString kept = QString::fromStdString(sounderPatternInForce_);
    eSBESFormat->setText(kept);
    nvs::MessageSink::Notify(QStringLiteral("The sounder pattern \"%1\" cannot read the lines of the format %2 (%3); "
                                            "the pattern \"%4\" stays in force.")
                                 .arg(QString::fromStdString(typed), formatName, why, kept),
                             nvs::MessageKind::Warning);
    return false;
}

void TFGPS::WritePortSections() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    QComboBox* receiver[11] = {Port, BaudRate, DataWidth, StopBits, Parity, Priority,
                               Delay, NMEALog, LogTime, EnableDTR, EnableRTS};
    QComboBox* sounder[11] = {SPort, SBaudRate, SDataWidth, SStopBits, SParity, SPriority,
                              SDelay, SNMEALog, SLogTime, SEnableDTR, SEnableRTS};
    for (int i = 0; i < 11; ++i) ini.WriteString(kReceiver, kKeys[i], PortStoredText(receiver[i]).toStdString());
    for (int i = 0; i < 11; ++i)
        ini.WriteString(kSounder, i == 0 ? kSounderPortKey : kKeys[i], PortStoredText(sounder[i]).toStdString());
    ini.WriteBool(kSounder, "Sensor Enabled     ", SensorEnabled->isChecked());
    ini.WriteString(kSounder, "cSBESMessage", cSBESMessage->currentText().toStdString());
    ini.WriteString(kSounder, "eSBESFormat", eSBESFormat->text().toStdString());
    ini.WriteBool("GYRO", "Gyro Enabled     ", GyroEnabled->isChecked());
}

void TFGPS::cSBESMessageChange() {
    const nvs::SounderFormat* f = nvs::SounderFormat::Find(cSBESMessage->currentText().toStdString());
    if (f == nullptr) return;
    // OTHER has no pattern of its own: the field is emptied for the user's, and the realtime
    // panel's rows stay as they are.
    eSBESFormat->setText(QString::fromLatin1(f->defaultPattern.data(), qsizetype(f->defaultPattern.size())));
    sounderFormatInForce_ = std::string(f->name);
    sounderPatternInForce_ = std::string(f->defaultPattern);
    if (f->defaultPattern.empty()) return;
    if (nvs::MainWindowLinks().SetLowFrequencyDepthRow) nvs::MainWindowLinks().SetLowFrequencyDepthRow(f->lowFrequencyRow);
}

void TFGPS::RefillPortLists() {
    const QStringList ports = ListComPorts();
    for (QComboBox* box : {SPort, cbSerialPort}) {
        const QString shown = box->currentText();
        box->clear();
        box->addItems(ports);
        box->setCurrentText(shown);
    }
    for (QComboBox* box : {cbV1Pt, cbV2Pt, cbV3Pt}) {
        const QString shown = box->currentText();
        const bool was = box->blockSignals(true);
        box->clear();
        box->addItems(Range(1, 50, "COM"));
        box->setCurrentText(shown);
        box->blockSignals(was);
    }
}

void TFGPS::SetReceiverPortFieldsEnabled(bool on) {
    for (QComboBox* box : {Port, BaudRate, DataWidth, StopBits, Parity}) box->setEnabled(on);
}
