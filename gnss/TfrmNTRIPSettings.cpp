/*
 * Runs the window in which a user picks a correction caster, connects to it and watches the
 * corrections arrive. FormCreate makes the client, hooks its events, then loads profiles and
 * settings. Connect saves the fields, copies them to the client and starts it; from then on the
 * client's events drive the button, title and log. Received blocks go to the output port if it is
 * in use, pass through CheckDelivery and are scanned for base stations. A half-second timer
 * refreshes the counters, starts a pending connection and notices silence. FormDestroy takes it
 * all down in a fixed order.
 */
#include "gnss/TfrmNTRIPSettings.h"

#include "platform/ReadableTextColour.h"

#include <QDateTime>
#include <QTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/DecimalText.h"
#include "foundation/FormPlacement.h"
#include "foundation/NumberField.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/TextField.h"
#include "foundation/TranslationDictionary.h"
#include "gnss/CasterProfiles.h"
#include "gnss/EventLog.h"
#include "gnss/RtcmReport.h"
#include "gnss/TfRTCMParsing.h"
#include "platform/AppPaths.h"
#include "platform/MessageSink.h"

TfrmNTRIPSettings* frmNTRIPSettings = nullptr;

namespace {

constexpr const char* kSection = "NTRIP";
// The order matters: the settings file stores the position in this list, not the rate, and
// OpenOutputPort hands the same position to BaudForIndex. Index 2 is 19200 and the default, 5, is
// 115200. A rate inserted before others would change the meaning of settings already stored.
const char* const kBaudItems[] = {"4800", "9600", "19200", "38400", "57600", "115200"};

std::string Str(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The callers use the result without a null check, so this may be given only edtPort, edtLatitude
// and edtLongitude, the three edits to which the constructor attaches a number field.
nvs::NumberField* Field(const QLineEdit* edit) { return nvs::NumberField::Of(edit); }

// "###,###,###,##0" with the program's thousands separator.
QString GroupedCount(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the number of digits still to come is a multiple of three: 1234567
        // has 6 left at i = 1 and 3 left at i = 4, which gives 1,234,567. The test on i keeps 123
        // from becoming ,123.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return Q((value < 0 ? "-" : "") + out);
}

bool SameTextIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

// Lays out the window and connects its own controls, but makes no client and reads no settings;
// FormCreate does both. The timer already runs when this ends, which is why tmrUpdateTimer has to
// tolerate a missing client.
TfrmNTRIPSettings::TfrmNTRIPSettings(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                                         Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmNTRIPSettings"));
    setWindowTitle(QStringLiteral("Norvik NTRIP Client"));
    QFont f(QStringLiteral("Segoe UI"));
    setFont(f);

    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QLatin1String(caption), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto edit = [this](const char* name, const char* text) {
        auto* e = new QLineEdit(QLatin1String(text), this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };

    lblProfile = label("lblProfile", "Profile");
    lblServer = label("lblServer", "Server Address");
    lblPort = label("lblPort", "Port");
    lblUsername = label("lblUsername", "Username");
    lblPassword = label("lblPassword", "Password");
    lblOutputPosition = label("lblOutputPosition", "Output Position");
    lblLatitude = label("lblLatitude", "Latitude (deg)");
    lblLongitude = label("lblLongitude", "Longitude (deg)");
    lblMountpoint = label("lblMountpoint", "Mountpoint");
    lblOutputPort = label("lblOutputPort", "Output Port");
    lblOutputBaud = label("lblOutputBaud", "Baud");
    lblBytesReceived = label("lblBytesReceived", "Bytes Received");
    lblBytesSent = label("lblBytesSent", "Bytes Sent");
    lblBytesReceivedValue = label("lblBytesReceivedValue", "0");
    lblBytesSentValue = label("lblBytesSentValue", "0");
    lblBytesDelivered = label("lblBytesDelivered", "To Receiver");
    lblBytesDeliveredValue = label("lblBytesDeliveredValue", "0");
    lblBytesNotDelivered = label("lblBytesNotDelivered", "Not Delivered");
    lblBytesNotDeliveredValue = label("lblBytesNotDeliveredValue", "0");
    for (QLabel* l : {lblBytesReceivedValue, lblBytesSentValue, lblBytesDeliveredValue})
        nvs::SetReadableTextColour(l, QColor(Qt::darkGreen));
    nvs::SetReadableTextColour(lblBytesNotDeliveredValue, QColor(Qt::red));

    boxProfile = combo("boxProfile");
    btnSaveProfile = button("btnSaveProfile", "+");
    edtServer = edit("edtServer", kDefaultServer);
    edtPort = edit("edtPort", "2101");
    edtUsername = edit("edtUsername", "");
    edtPassword = edit("edtPassword", "");
    edtPassword->setEchoMode(QLineEdit::Password);
    rbFromGPS = new QRadioButton(QStringLiteral("From GPS"), this);
    rbFromGPS->setObjectName(QStringLiteral("rbFromGPS"));
    rbManual = new QRadioButton(QStringLiteral("Manual"), this);
    rbManual->setObjectName(QStringLiteral("rbManual"));
    rbFromGPS->setChecked(true);
    edtLatitude = edit("edtLatitude", "0.0");
    edtLongitude = edit("edtLongitude", "0.0");
    // Set by hand to match From GPS: that button was checked before the radio buttons were
    // connected, so no handler has done it.
    edtLatitude->setEnabled(false);
    edtLongitude->setEnabled(false);
    // The caster's port, and the position told to it in the GGA: judged when finished.
    (new nvs::NumberField(edtPort, QStringLiteral("Port"), QString(), 2101, 1, 65535, this))
        ->WholeNumbers()
        ->FinishedByItsEdit();
    // The position keeps its text: "0.0" as stored, and the receiver's fix to eight decimals.
    (new nvs::NumberField(edtLatitude, QStringLiteral("Latitude"), QStringLiteral("degrees"), 0, -90, 90, this))
        ->KeepsText()
        ->FinishedByItsEdit();
    (new nvs::NumberField(edtLongitude, QStringLiteral("Longitude"), QStringLiteral("degrees"), 0, -180, 180, this))
        ->KeepsText()
        ->FinishedByItsEdit();
    for (QLineEdit* e : {edtServer, edtUsername, edtPassword}) nvs::MarkAsText(e);
    boxMountpoint = combo("boxMountpoint");
    btnFetchSources = button("btnFetchSources", "Fetch Sources");
    chkShowLog = new QCheckBox(QStringLiteral("Show Log"), this);
    chkShowLog->setObjectName(QStringLiteral("chkShowLog"));
    chkShowLog->setChecked(true);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    memoLog = new QPlainTextEdit(this);
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    memoLog->setFont(QFont(QStringLiteral("Consolas")));
    memoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoLog->setMaximumBlockCount(kMaxLogLines);
    chkOutputPort = new QCheckBox(QStringLiteral("Enable"), this);
    chkOutputPort->setObjectName(QStringLiteral("chkOutputPort"));
    boxOutputPort = combo("boxOutputPort");
    boxOutputBaud = combo("boxOutputBaud");
    for (const char* b : kBaudItems) boxOutputBaud->addItem(QLatin1String(b));
    boxOutputBaud->setCurrentIndex(5);
    btnConnect = button("btnConnect", "Connect");
    btnClose = button("btnClose", "Close");
    Button1 = button("Button1", "RTCM Parsing");

    auto* grid = new QGridLayout;
    int row = 0;
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(boxProfile, 1);
    profileRow->addWidget(btnSaveProfile);
    grid->addWidget(lblProfile, row, 0);
    grid->addLayout(profileRow, row++, 1);
    grid->addWidget(lblServer, row, 0);
    grid->addWidget(edtServer, row++, 1);
    grid->addWidget(lblPort, row, 0);
    grid->addWidget(edtPort, row++, 1);
    grid->addWidget(lblUsername, row, 0);
    grid->addWidget(edtUsername, row++, 1);
    grid->addWidget(lblPassword, row, 0);
    grid->addWidget(edtPassword, row++, 1);
    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(rbFromGPS);
    positionRow->addWidget(rbManual);
    grid->addWidget(lblOutputPosition, row, 0);
    grid->addLayout(positionRow, row++, 1);
    grid->addWidget(lblLatitude, row, 0);
    grid->addWidget(edtLatitude, row++, 1);
    grid->addWidget(lblLongitude, row, 0);
    grid->addWidget(edtLongitude, row++, 1);
    auto* mountRow = new QHBoxLayout;
    mountRow->addWidget(boxMountpoint, 1);
    mountRow->addWidget(btnFetchSources);
    grid->addWidget(lblMountpoint, row, 0);
    grid->addLayout(mountRow, row++, 1);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(chkOutputPort);
    outputRow->addWidget(boxOutputPort, 1);
    grid->addWidget(lblOutputPort, row, 0);
    grid->addLayout(outputRow, row++, 1);
    grid->addWidget(lblOutputBaud, row, 0);
    grid->addWidget(boxOutputBaud, row++, 1);
    grid->addWidget(lblBytesReceived, row, 0);
    grid->addWidget(lblBytesReceivedValue, row++, 1);
    grid->addWidget(lblBytesSent, row, 0);
    grid->addWidget(lblBytesSentValue, row++, 1);
    grid->addWidget(lblBytesDelivered, row, 0);
    grid->addWidget(lblBytesDeliveredValue, row++, 1);
    grid->addWidget(lblBytesNotDelivered, row, 0);
    grid->addWidget(lblBytesNotDeliveredValue, row++, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnConnect);
    buttons->addWidget(Button1);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(chkShowLog);
    layout->addWidget(pbProgress);
    layout->addWidget(memoLog, 1);
    layout->addLayout(buttons);
    resize(320, 498);

    // activated comes only from the user's pick. LoadProfileList and SaveProfile select an entry
    // by program, and that must not overwrite the fields with the profile's values.
    connect(boxProfile, qOverload<int>(&QComboBox::activated), this, &TfrmNTRIPSettings::boxProfileChange);
    connect(btnSaveProfile, &QPushButton::clicked, this, &TfrmNTRIPSettings::btnSaveProfileClick);
    connect(btnFetchSources, &QPushButton::clicked, this, &TfrmNTRIPSettings::btnFetchSourcesClick);
    connect(btnConnect, &QPushButton::clicked, this, &TfrmNTRIPSettings::btnConnectClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmNTRIPSettings::btnCloseClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmNTRIPSettings::Button1Click);
    // A radio button or check box set by program runs its handler like a click does.
    connect(rbFromGPS, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rbFromGPSClick();
    });
    connect(rbManual, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rbManualClick();
    });
    connect(chkShowLog, &QCheckBox::toggled, this, &TfrmNTRIPSettings::chkShowLogClick);
    connect(chkOutputPort, &QCheckBox::toggled, this, &TfrmNTRIPSettings::chkOutputPortClick);

    // The paths are known before creation: the profiles live beside the settings file.
    IniFileName = nvs::IniFilePath();
    ProfilesFileName = Str(QFileInfo(Q(IniFileName)).absolutePath()) + "/profiles.txt";
    // Has to come before LoadProfileList, which reads the file named by the second of these paths.
    nvs::CasterProfiles::Migrate(Str(nvs::ProgramFolder()) + "profiles.txt", ProfilesFileName);
    // Started now so that elapsed has a beginning to count from even before the first data block.
    LastDataTime.start();

    tmrUpdate.setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate.setInterval(500);
    connect(&tmrUpdate, &QTimer::timeout, this, &TfrmNTRIPSettings::tmrUpdateTimer);
    tmrUpdate.start();
}

TfrmNTRIPSettings::~TfrmNTRIPSettings() {
    // Called from the destructor's body because the base class destroys the child widgets later,
    // and SaveSettings still has to read them.
    FormDestroy();
    if (frmNTRIPSettings == this) frmNTRIPSettings = nullptr;
}

// The order counts. The port list must be filled before LoadSettings looks up the stored port in
// it, and the client must exist before LoadSettings passes on the position source. The profile
// list comes earlier too: checking the output box while loading saves the settings, the selected
// profile's name among them, and an empty list would store an empty name.
void TfrmNTRIPSettings::FormCreate() {
    LoadWindowIcon();
    FillOutputPortList();
    NtripClient = new TNorvikNTRIPClient(this);
    using namespace std::placeholders;
    // This callback and the ones below hold the window's address, so they have to be taken off
    // again before the window goes.
    NtripClient->OnStatusChange = [this](TNorvikNTRIPClient* s, int state, const std::string& t) {
        OnNtripStatus(s, state, t);
    };
    NtripClient->OnDataReceived = [this](TNorvikNTRIPClient* s, const uint8_t* d, int n) { OnNtripData(s, d, n); };
    NtripClient->OnSourceTable = [this](TNorvikNTRIPClient* s, const std::vector<std::string>* m) {
        OnNtripSourceTable(s, m);
    };
    NtripClient->OnLog = [this](TNorvikNTRIPClient* s, const std::string& t) { OnNtripLog(s, t); };
    NtripClient->OnGiveUp = [this](TNorvikNTRIPClient* s, const std::string& reason) { OnNtripGiveUp(s, reason); };
    LoadProfileList();
    LoadSettings();
    LogMessage("Norvik NTRIP Client initialized");
}

// Takes the working parts down once, whether called directly or by the destructor. Settings are
// saved only if the client was made; otherwise FormCreate never ran, and the constructor's initial
// texts would replace the stored ones. The output port closes while the client is alive, because
// CloseOutputPort also reads the client's totals and switches its forwarding.
void TfrmNTRIPSettings::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    tmrUpdate.stop();
    if (NtripClient) SaveSettings();
    CloseOutputPort();
    if (NtripClient) {
        // The client holds part of the totals, so the last delivery report is made after the
        // disconnection and before the client is deleted.
        NtripClient->Disconnect();
        ReportDelivery();
        // No event may reach this window while it is being taken apart.
        NtripClient->OnStatusChange = nullptr;
        NtripClient->OnDataReceived = nullptr;
        NtripClient->OnSourceTable = nullptr;
        NtripClient->OnLog = nullptr;
        NtripClient->OnGiveUp = nullptr;
        delete NtripClient;
        NtripClient = nullptr;
    }
}

void TfrmNTRIPSettings::LoadWindowIcon() {
    const QString path = nvs::ProgramFolder() + QStringLiteral("Icons/ntrip.ico");
    if (QFileInfo::exists(path)) setWindowIcon(QIcon(path));
}

void TfrmNTRIPSettings::FormShow() {
    nvs::RestorePlaceAndSize(this);
    UpdatePositionControls();
}

void TfrmNTRIPSettings::LogMessage(const std::string& text) {
    const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + Q(text);
    // The memo keeps at most kMaxLogLines lines: the oldest goes first.
    memoLog->appendPlainText(line);
    // During teardown the text still goes to the memo, but the outside listener is no longer
    // called.
    if (OnLogMessage && !destroyed_) OnLogMessage(this, text);
}

QStringList TfrmNTRIPSettings::LogLines() const {
    // Splitting an empty text gives one empty line, so an empty memo is answered here with no
    // lines at all.
    if (memoLog->document()->isEmpty()) return {};
    return memoLog->toPlainText().split(QLatin1Char('\n'));
}

void TfrmNTRIPSettings::LoadSettings() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    edtServer->setText(Q(ini.ReadString(kSection, "Server", kDefaultServer)));
    Field(edtPort)->LoadStored(Q(ini.ReadString(kSection, "Port", "2101")));
    edtUsername->setText(Q(ini.ReadString(kSection, "Username", "")));
    edtPassword->setText(Q(ini.ReadString(kSection, "Password", "")));
    const QString mount = Q(ini.ReadString(kSection, "MountPoint", ""));
    // The stored mount point becomes an entry of the list, so it can be shown and connected to
    // before a source table has been fetched.
    if (!mount.isEmpty()) {
        boxMountpoint->addItem(mount);
        boxMountpoint->setCurrentIndex(boxMountpoint->count() - 1);
    }
    if (ini.ReadBool(kSection, "UseManualPosition", false))
        rbManual->setChecked(true);
    else
        rbFromGPS->setChecked(true);
    Field(edtLatitude)->LoadStored(Q(ini.ReadString(kSection, "Latitude", "0.0")));
    Field(edtLongitude)->LoadStored(Q(ini.ReadString(kSection, "Longitude", "0.0")));
    const QString outputPort = Q(ini.ReadString(kSection, "OutputPort", ""));
    if (!outputPort.isEmpty()) {
        // A stored text that matches no entry leaves entry 0, the receiver's own port, selected.
        // That also covers the text SetGpsSerialPort gives this entry: "COM5 This Port (GPS)" is
        // saved as it reads, matches nothing in a freshly filled list, and entry 0 stays chosen as
        // before.
        for (int i = 0; i < boxOutputPort->count(); ++i)
            if (SameTextIgnoringCase(boxOutputPort->itemText(i), outputPort)) {
                boxOutputPort->setCurrentIndex(i);
                break;
            }
    }
    boxOutputBaud->setCurrentIndex(ini.ReadInteger(kSection, "OutputBaud", 5));
    // Checking the box runs its handler, which opens the port and saves.
    chkOutputPort->setChecked(ini.ReadBool(kSection, "OutputEnabled", false));
    AutoConnectEnabled = nvs::SettingsFile::Main().Ini().ReadBool(kSection, "AutoConnect", false);
    // From GPS is already checked by the constructor, so checking it again sends no signal and its
    // handler does not run. This call brings the fields and the client into line in that case too.
    UpdatePositionControls();
    if (chkOutputPort->isChecked()) OpenOutputPort();
    if (!boxMountpoint->currentText().isEmpty()) {
        AutoConnectEnabled = true;
        AutoConnectPending = true;
        LogMessage("Auto-connect on startup - will connect to " + Str(boxMountpoint->currentText()));
    }
}

// A refused number is written as the value in force, which is why the three number fields go
// through InForceText while the other edits give their text as it stands. The baud list is stored
// by position, the two port lists and the profile by their text.
void TfrmNTRIPSettings::SaveSettings() {
    // What is saved is what is in force: a value being typed is finished first.
    FinishNumberFields();
    nvs::SettingsBatch batch;
    nvs::IniFile& ini = batch.Ini();
    ini.WriteString(kSection, "Server", Str(edtServer->text()));
    ini.WriteString(kSection, "Port", Str(Field(edtPort)->InForceText()));
    ini.WriteString(kSection, "Username", Str(edtUsername->text()));
    ini.WriteString(kSection, "Password", Str(edtPassword->text()));
    ini.WriteString(kSection, "MountPoint", Str(boxMountpoint->currentText()));
    ini.WriteBool(kSection, "UseManualPosition", rbManual->isChecked());
    ini.WriteString(kSection, "Latitude", Str(Field(edtLatitude)->InForceText()));
    ini.WriteString(kSection, "Longitude", Str(Field(edtLongitude)->InForceText()));
    ini.WriteString(kSection, "OutputPort", Str(boxOutputPort->currentText()));
    ini.WriteInteger(kSection, "OutputBaud", boxOutputBaud->currentIndex());
    ini.WriteBool(kSection, "OutputEnabled", chkOutputPort->isChecked());
    ini.WriteBool(kSection, "AutoConnect", AutoConnectEnabled);
    ini.WriteString(kSection, "LastProfile", Str(boxProfile->currentText()));
}

// Follows the radio buttons: the position fields can be edited only in manual mode, and the client
// is told which source applies. Without a client it sets the fields alone, so it can be called
// before FormCreate has made one.
void TfrmNTRIPSettings::UpdatePositionControls() {
    const bool manual = rbManual->isChecked();
    for (QLineEdit* e : {edtLatitude, edtLongitude}) {
        e->setEnabled(manual);
        e->setReadOnly(!manual);
    }
    if (!NtripClient) return;
    // A change of source: the caster hears nothing of the other one from now on, only the
    // receiver's next current fix, or the typed position once Connect has accepted it.
    if (NtripClient->UseManualPosition != manual) NtripClient->ForgetPosition();
    NtripClient->UseManualPosition = manual;
}

// Gives the typed latitude and longitude, or nothing, with the reason in why unless that is null.
// The fields' own ranges have already limited the values; what remains to check is that both exist
// and that IsReportablePosition takes the pair. Two fields left at 0.0 are therefore turned down
// although each number is within its range.
std::optional<std::pair<double, double>> TfrmNTRIPSettings::TypedPosition(std::string* why) const {
    const nvs::NumberField* lat = Field(edtLatitude);
    const nvs::NumberField* lon = Field(edtLongitude);
    const double latitude = lat->Value(), longitude = lon->Value();
    std::string problem;
    if (!lat->HasValue() || !lon->HasValue())
        problem = "no position is typed: type the boat's latitude and longitude";
    else if (!TNorvikNTRIPClient::IsReportablePosition(latitude, longitude))
        problem = "0, 0 is no position: type the boat's latitude and longitude";
    if (problem.empty()) return std::make_pair(latitude, longitude);
    if (why) *why = problem;
    return std::nullopt;
}

void TfrmNTRIPSettings::rbFromGPSClick() { UpdatePositionControls(); }
void TfrmNTRIPSettings::rbManualClick() { UpdatePositionControls(); }
void TfrmNTRIPSettings::chkShowLogClick() { memoLog->setVisible(chkShowLog->isChecked()); }
void TfrmNTRIPSettings::btnCloseClick() { close(); }

void TfrmNTRIPSettings::SetGpsSerialPort(nvs::SharedPortHandle port, const std::string& portName) {
    if (NtripClient) {
        // What went through the port being replaced is told before the next one takes over.
        if (NtripClient->SerialHandle() != port) ReportDelivery();
        // Said only when there is a receiver port to write corrections to.
        const bool connected = port != nullptr && port->IsOpen();
        // port is given away here, so whether it is open had to be worked out above.
        NtripClient->SetSerialHandle(std::move(port));
        if (connected) LogMessage("Serial port handle connected");
    }
    if (!portName.empty()) {
        GpsPortName = portName;
        // Entry 0 stands for the receiver's own port, so its text takes the port's name. The list
        // may still be empty if this comes before FormCreate, and then there is nothing to rename.
        if (boxOutputPort->count() > 0) boxOutputPort->setItemText(0, Q(portName + " This Port (GPS)"));
    }
}

void TfrmNTRIPSettings::SetVesselPosition(double latitude, double longitude, double altitude,
                                          std::uint64_t currentUntil) {
    // While Manual is checked the fix is dropped, so it neither overwrites the typed fields nor
    // reaches the client. Otherwise the fields show it to eight decimals, and the client gets the
    // unrounded numbers with currentUntil passed on as it came.
    if (rbManual->isChecked()) return;
    // The receiver's fix is the position in force while it is the source.
    Field(edtLatitude)->LoadStored(Q(nvs::FixedText(latitude, 8)), true);
    Field(edtLongitude)->LoadStored(Q(nvs::FixedText(longitude, 8)), true);
    if (NtripClient) NtripClient->SetPosition(latitude, longitude, altitude, currentUntil);
}

// Copies the values in force to the client without testing that there is one; both callers have
// done so. MountPoint is not among them: btnConnectClick sets it itself.
void TfrmNTRIPSettings::ApplyEditsToClient() {
    FinishNumberFields();
    NtripClient->Server = Str(edtServer->text());
    NtripClient->Port = Field(edtPort)->IntValue();
    NtripClient->Username = Str(edtUsername->text());
    NtripClient->Password = Str(edtPassword->text());
}

bool TfrmNTRIPSettings::FinishNumberFields() {
    bool accepted = true;
    for (QLineEdit* e : {edtPort, edtLatitude, edtLongitude}) {
        // A position never stored nor typed is no refusal: Connect itself says it is missing.
        if (!Field(e)->HasValue() && e->text().trimmed().isEmpty()) continue;
        // Finish stands on the left so that it runs for each field reached. With the operands
        // swapped, a refused port would leave latitude and longitude unfinished.
        accepted = Field(e)->Finish() && accepted;
    }
    return accepted;
}

void TfrmNTRIPSettings::btnFetchSourcesClick() {
    if (!NtripClient) return;
    if (!FinishNumberFields()) return;
    ApplyEditsToClient();
    LogMessage("Fetching source table...");
    // Stays disabled until an answer comes: OnNtripSourceTable enables it again, and OnNtripStatus
    // does so when the request ends or fails without a table.
    btnFetchSources->setEnabled(false);
    NtripClient->FetchSourceTable();
}

void TfrmNTRIPSettings::OnNtripSourceTable(TNorvikNTRIPClient*, const std::vector<std::string>* mountPoints) {
    btnFetchSources->setEnabled(true);
    // The list the user asked for. The mount point chosen before stays chosen, listed now or
    // not (a base may be down for the day): the window never picks another one, and what it
    // saves is what the surveyor chose.
    const QString chosen = boxMountpoint->currentText();
    // The choice has to be read before this, as clearing the list also clears its text. A null
    // table leaves the list empty and counts as 0 mount points in the log.
    boxMountpoint->clear();
    if (mountPoints)
        for (const std::string& m : *mountPoints) boxMountpoint->addItem(Q(m));
    if (!chosen.isEmpty()) {
        // The match is exact, so BASE1 and base1 count as different mount points. A choice the
        // table does not name is put at the top and selected there; with no earlier choice the
        // first entry is taken.
        int at = boxMountpoint->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at < 0) {
            boxMountpoint->insertItem(0, chosen);
            at = 0;
        }
        boxMountpoint->setCurrentIndex(at);
    } else if (boxMountpoint->count() > 0) {
        boxMountpoint->setCurrentIndex(0);
    }
    LogMessage("Found " + std::to_string(mountPoints ? mountPoints->size() : 0) + " mount points");
}

void TfrmNTRIPSettings::btnConnectClick() {
    if (!NtripClient) return;
    // Cleared at each press, so a new round starts without the last one's give-up and tells its
    // refusals afresh.
    CorrectionsGivenUp = false;
    RefusalsTold.clear();
    // While a round of attempts runs the button reads Disconnect, and ends the round.
    if (NtripClient->Connected() || NtripClient->Retrying()) {
        const bool wasRetrying = !NtripClient->Connected();
        LogMessage("Disconnecting (manual)...");
        AutoConnectEnabled = false;
        SaveSettings();
        // Switched off before Disconnect, so the client does not still have orders to connect
        // again while the link is being ended.
        NtripClient->AutoReconnect = false;
        NtripClient->Disconnect();
        btnConnect->setText(QStringLiteral("Connect"));
        // During a round the title shows the running or the coming attempt, so it is set here
        // directly instead of waiting for a status event. CorrectionsGivenUp was cleared above, so
        // the title reads Disconnected and not No Corrections.
        if (wasRetrying) ShowCaption(0);
        return;
    }
    if (boxMountpoint->currentText().isEmpty()) {
        LogMessage("Please select a mountpoint first");
        return;
    }
    // A value being typed is finished as leaving the field would; one refused stops the
    // connection: the surveyor sees the value in force again before anything is sent.
    if (!FinishNumberFields()) return;
    // The caster is told only a true position: a typed one must be one.
    std::optional<std::pair<double, double>> typed;
    if (rbManual->isChecked()) {
        std::string why;
        typed = TypedPosition(&why);
        if (!typed) {
            const std::string text = "Manual position refused: " + why;
            LogMessage(text);
            // Without a translator the notice is in English; the log entry above is in English
            // whatever the language.
            const bool english = !nvs::Translator || nvs::Translator->CurrentLanguage() == "en";
            nvs::MessageSink::Notify(english ? Q(text) : QStringLiteral("Elle girilen konum reddedildi: ") + Q(why),
                                     nvs::MessageKind::Warning);
            return;
        }
    }
    SaveSettings();
    ApplyEditsToClient();
    NtripClient->MountPoint = Str(boxMountpoint->currentText());
    // Has to come before AssignPosition: if the source has changed, the client forgets its
    // position here, and a position assigned earlier would be lost.
    UpdatePositionControls();
    if (typed) {
        // The window has no field for altitude, so the one the client already holds is kept.
        NtripClient->AssignPosition(typed->first, typed->second, NtripClient->CurrentPosition().altitude);
        LogMessage("Position: " + Str(edtLatitude->text()) + ", " + Str(edtLongitude->text()));
    } else {
        // The receiver's fix, while it is current; the fields may show an old one or none.
        LogMessage("Position: From GPS (reported once the receiver has a current fix)");
    }
    LogMessage("Connecting to " + NtripClient->Server + ":" + std::to_string(NtripClient->Port) + "/" +
               NtripClient->MountPoint);
    NtripClient->AutoReconnect = true;
    NtripClient->Connect();
    btnConnect->setText(QStringLiteral("Disconnect"));
}

// The tables here and in ShowCaption name the states: 0 disconnected, 1 connecting, 2 connected, 3
// receiving and 4 error. An end or an error after receiving is reported once, because WasReceiving
// is cleared at the first of them and comes back only with state 3.
void TfrmNTRIPSettings::OnNtripStatus(TNorvikNTRIPClient*, int state, const std::string& text) {
    if (state == 4) TellRefusal(text);
    if (state == 0 || state == 4) {
        btnFetchSources->setEnabled(true);
        if (WasReceiving) {
            WasReceiving = false;
            ReportDelivery();
            if (isHidden() && OpenedFromMenu) {
                show();
                LogMessage("Connection lost - showing NTRIP settings");
            }
        }
    }
    static const char* const kButton[] = {"Connect", "Connecting...", "Disconnect", "Disconnect", "Connect"};
    if (state < 0 || state > 4) return;
    // This is the plain text for the state, and ShowRetrying replaces it during a round of
    // attempts. An error alone would read Connect, but while the client goes on trying a press
    // ends the round, so the button must then read Disconnect.
    btnConnect->setText(QLatin1String(kButton[state]));
    if (!ShowRetrying()) ShowCaption(state);
    if (state == 2) {
        CorrectionsGivenUp = false;
        RefusalsTold.clear();
    }
    if (state == 3) {
        WasReceiving = true;
        if (!AutoConnectEnabled) {
            AutoConnectEnabled = true;
            SaveSettings();
            LogMessage("Auto-connect enabled for next startup");
        }
    }
}

// Returns true when it has set the title for a round of attempts and false when the caller should
// show the plain state. The timer calls it as well, so the seconds count down between status
// events.
bool TfrmNTRIPSettings::ShowRetrying() {
    if (!NtripClient || !NtripClient->Retrying()) return false;
    // A round of attempts is no disconnection: the window says where it stands, and its
    // button ends the round.
    btnConnect->setText(QStringLiteral("Disconnect"));
    const int limit = NtripClient->MaxReconnectAttempts;
    const int wait = NtripClient->NextAttemptInMs();
    if (wait > 0) {
        // While waiting, the coming attempt is one more than the count; during an attempt the
        // count is shown as it is. The wait is rounded up to whole seconds: 4200 ms gives 5199 /
        // 1000 = 5, and the last millisecond still reads 1 rather than 0.
        setWindowTitle(QStringLiteral("Norvik NTRIP Client - Retrying (attempt %1 of %2, next in %3 s)")
                           .arg(NtripClient->ReconnectAttempts() + 1)
                           .arg(limit)
                           .arg((wait + 999) / 1000));
        return true;
    }
    if (NtripClient->State() == 1) {
        setWindowTitle(QStringLiteral("Norvik NTRIP Client - Connecting... (attempt %1 of %2)")
                           .arg(NtripClient->ReconnectAttempts())
                           .arg(limit));
        return true;
    }
    return false;  // how the attempt ended shows as it is
}

void TfrmNTRIPSettings::ShowCaption(int state) {
    static const char* const kCaption[] = {"Disconnected", "Connecting...", "Connected", "Receiving Data", "Error"};
    if (state < 0 || state > 4) return;
    // Data that arrives but does not reach the receiver is no success to show; the end of an
    // attempt after the round gave up is the give-up's own word, whichever end comes last.
    const char* caption = state == 3 && DeliveryFailing          ? "Corrections Not Delivered"
                          : state == 0 && CorrectionsGivenUp ? "No Corrections"
                                                             : kCaption[state];
    setWindowTitle(QStringLiteral("Norvik NTRIP Client - ") + QLatin1String(caption));
}

void TfrmNTRIPSettings::OnNtripLog(TNorvikNTRIPClient*, const std::string& text) { LogMessage(text); }

// insert answers false for a reason already in the set, which is what holds each to one entry. The
// set is emptied at a press of the Connect button and on reaching state 2, so the same reason is
// told again in a later round.
void TfrmNTRIPSettings::TellRefusal(const std::string& reason) {
    // The window may be hidden all day and a round of attempts lasts minutes: why the caster
    // (or the way to it) refuses reaches the Events log at once, each reason once a round.
    if (reason.empty() || !RefusalsTold.insert(reason).second) return;
    const std::string mount = NtripClient ? NtripClient->MountPoint : std::string();
    nvs::AppendEventLog("NTRIP: " + (NtripClient ? NtripClient->Server : std::string()) +
                            (mount.empty() ? std::string() : "/" + mount) + ": " + reason,
                        nvs::EventsLogPath());
}

// If the client reports state 0 after this, the flag makes ShowCaption keep No Corrections in the
// title instead of Disconnected. It stays up until the button is pressed or state 2 is reached. A
// null sender is logged as 0 attempts.
void TfrmNTRIPSettings::OnNtripGiveUp(TNorvikNTRIPClient* sender, const std::string& reason) {
    // The window may be hidden all day: the Events log and the main window's status carry it.
    CorrectionsGivenUp = true;
    const std::string text = "NTRIP: no corrections - gave up after " +
                             std::to_string(sender ? sender->ReconnectAttempts() : 0) + " reconnect attempts (" +
                             reason + "); press Connect in the NTRIP client to try again";
    nvs::AppendEventLog(text, nvs::EventsLogPath());
    setWindowTitle(QStringLiteral("Norvik NTRIP Client - No Corrections"));
}

// Adds the two ways corrections leave: what the client wrote to the receiver's port and what the
// separate output port wrote.
int64_t TfrmNTRIPSettings::BytesDelivered() const {
    return (NtripClient ? NtripClient->BytesDelivered() : 0) + static_cast<int64_t>(OutputHandle.BytesWritten());
}

// Three parts: the client's own losses, the drops of output ports already closed, and those of the
// port now open. The open test keeps a port from being counted twice once CloseOutputPort has
// added its drops to OutputDroppedBefore.
int64_t TfrmNTRIPSettings::BytesNotDelivered() const {
    return (NtripClient ? NtripClient->BytesNotDelivered() : 0) + static_cast<int64_t>(OutputDroppedBefore) +
           (OutputHandle.IsOpen() ? static_cast<int64_t>(OutputHandle.BytesDropped()) : 0);
}

// Reports what has been added since the last report and moves the two marks up. If 10000 bytes had
// been reported and 12500 are now counted, the text says 2500. With nothing new it stays silent,
// so it may be called at a lost connection, a change of port and a closing alike.
void TfrmNTRIPSettings::ReportDelivery() {
    const int64_t delivered = BytesDelivered() - DeliveredReported;
    const int64_t notDelivered = BytesNotDelivered() - NotDeliveredReported;
    if (delivered <= 0 && notDelivered <= 0) return;
    DeliveredReported += delivered;
    NotDeliveredReported += notDelivered;
    std::string text = "NTRIP corrections: " + std::to_string(delivered) + " bytes reached the receiver";
    if (notDelivered > 0) text += ", " + std::to_string(notDelivered) + " bytes not delivered";
    LogMessage(text);
    nvs::AppendEventLog(text, nvs::EventsLogPath());
}

void TfrmNTRIPSettings::CheckDelivery() {
    if (!NtripClient) return;
    // The client counts what it writes to the receiver's port; the output port counts what
    // it drops (full queue, age, a lost device). Either growing is a spell of corrections
    // that do not reach the receiver: told once when it begins, with its reason, and once
    // when it ends; the bytes lost are told by ReportDelivery and ReportOutputDrops.
    const int64_t notDelivered = NtripClient->BytesNotDelivered();
    // Reads 0 while the port is closed, matching the 0 that CloseOutputPort puts in
    // seenOutputDropped_; a first drop on the next port is then seen as growth.
    const uint64_t outputDropped = OutputHandle.IsOpen() ? OutputHandle.BytesDropped() : 0;
    const int64_t delivered = BytesDelivered();
    const bool clientLost = notDelivered > seenNotDelivered_;
    const bool outputLost = outputDropped > seenOutputDropped_;
    const bool reached = delivered > seenDelivered_;
    seenNotDelivered_ = notDelivered;
    seenOutputDropped_ = outputDropped;
    seenDelivered_ = delivered;
    // Times the quiet since the last loss. With the output port open, blocks that get through 3
    // seconds after a drop leave the spell running; once 5 seconds have passed without another
    // drop, the next delivery ends it. With the port closed, the first delivery without a new loss
    // is enough.
    if (clientLost || outputLost) lastLoss_.restart();
    // A port that drops now and then is one spell, not a message every few blocks: an
    // overloaded output port's spell ends only after a quiet while.
    const bool quiet = !lastLoss_.isValid() || lastLoss_.elapsed() >= (OutputHandle.IsOpen() ? 5000 : 0);
    if (outputLost && OutputDropsReported == 0) ReportOutputDrops();
    if ((clientLost || outputLost) && !DeliveryFailing) {
        DeliveryFailing = true;
        // The output port's loss has its own report (ReportOutputDrops, with the count).
        if (clientLost) {
            const std::string text = "Corrections not reaching the receiver: " + NtripClient->NotDeliveredReason();
            LogMessage(text);
            nvs::AppendEventLog(text, nvs::EventsLogPath());
        }
        // The connection's state has not changed, but the title depends on DeliveryFailing as
        // well: in state 3 it now reads Corrections Not Delivered.
        ShowCaption(NtripClient->State());
    } else if (!clientLost && !outputLost && reached && quiet && DeliveryFailing) {
        DeliveryFailing = false;
        LogMessage("Corrections reaching the receiver again");
        nvs::AppendEventLog("Corrections reaching the receiver again", nvs::EventsLogPath());
        ShowCaption(NtripClient->State());
    }
}

void TfrmNTRIPSettings::OnNtripData(TNorvikNTRIPClient*, const uint8_t* data, int length) {
    LastDataTime.restart();
    if (OutputActive && OutputHandle.IsOpen()) WriteOutputPort(data, length);
    // Comes after the write, so that a block the output port turned away can already be in its
    // count when the counters are compared.
    CheckDelivery();
    if (!data || length <= 0) return;
    // Each noted station is appended to the day's Events log as one entry.
    for (const nvs::BaseStationNote& note :
         BaseDetector.ScanBlock(data, static_cast<size_t>(length), nvs::EventsLogPath()))
        LogMessage(note.logText);
}

void TfrmNTRIPSettings::tmrUpdateTimer() {
    if (!NtripClient) return;
    // LoadSettings only raises this flag; the connection itself starts at a timer tick, once the
    // event loop runs. The flag goes down first, so it is tried once. btnConnectClick also
    // disconnects, hence the test that no connection is up.
    if (AutoConnectPending) {
        AutoConnectPending = false;
        if (!NtripClient->Connected()) {
            LogMessage("Auto-reconnecting...");
            btnConnectClick();
        }
    }
    // Once shown, the window is no longer hidden, so the message does not come again at each tick
    // of the same silence.
    if (WasReceiving && NtripClient->Connected() && LastDataTime.elapsed() > SilenceAlarmMs && isHidden() &&
        OpenedFromMenu) {
        show();
        LogMessage("No data received for 30 seconds - showing NTRIP settings");
    }
    // The output port drops stale blocks on its own thread, between data blocks.
    if (OutputHandle.IsOpen()) CheckDelivery();
    const int64_t received = NtripClient->BytesReceived();
    lblBytesReceivedValue->setText(GroupedCount(received));
    lblBytesSentValue->setText(GroupedCount(NtripClient->BytesSent()));
    lblBytesDeliveredValue->setText(GroupedCount(BytesDelivered()));
    lblBytesNotDeliveredValue->setText(GroupedCount(BytesNotDelivered()));
    // The amount to come is unknown, so the bar fills once per 5000 bytes and starts again. At
    // 12345 bytes the remainder is 2345, and dividing by 50 gives 46.
    pbProgress->setValue(static_cast<int>((received % 5000) / 50));
    ShowRetrying();
}

// --- Correction output port ----------------------------------------------------------------

void TfrmNTRIPSettings::FillOutputPortList() {
    boxOutputPort->clear();
    boxOutputPort->addItem(QStringLiteral("This port (GPS)"));
    for (const std::string& name : nvs::CorrectionOutputPort::AvailablePorts())
        boxOutputPort->addItem(Q(name));
    boxOutputPort->setCurrentIndex(0);
}

// Runs for a change made by program too. OpenOutputPort relies on that when it fails: unchecking
// the box comes back here, which hands the corrections back to the receiver's port and saves the
// output as off.
void TfrmNTRIPSettings::chkOutputPortClick() {
    if (chkOutputPort->isChecked())
        OpenOutputPort();
    else
        CloseOutputPort();
    SaveSettings();
}

void TfrmNTRIPSettings::OpenOutputPort() {
    if (OutputActive) CloseOutputPort();
    const int item = boxOutputPort->currentIndex();
    if (item < 0) {
        LogMessage("No output port selected");
        chkOutputPort->setChecked(false);
        return;
    }
    // Entry 0 opens no port of its own: the client forwards the corrections to the receiver's
    // port, and WriteOutputPort leaves them alone.
    if (item == 0) {
        OutputActive = true;
        if (NtripClient) NtripClient->SetForwardToGpsPort(true);
        LogMessage("Output enabled: Using GPS input port");
        return;
    }
    // The corrections go to one port or the other, so the client stops forwarding to the
    // receiver's port before the separate one is opened.
    if (NtripClient) NtripClient->SetForwardToGpsPort(false);
    const std::string name = Str(boxOutputPort->itemText(item));
    const int baud = nvs::CorrectionOutputPort::BaudForIndex(boxOutputBaud->currentIndex());
    std::string error;
    if (!OutputHandle.Open(name, baud, &error)) {
        // The port opened but would not take its line settings, or it did not open at all.
        const bool configure = error.find("refuses") != std::string::npos ||
                               error.find("does not report") != std::string::npos ||
                               error.find("cannot run") != std::string::npos;
        LogMessage(configure ? std::string("Failed to configure output port") : "Failed to open output port: " + name);
        chkOutputPort->setChecked(false);
        return;
    }
    OutputActive = true;
    LogMessage("Output port opened: " + name + " @ " + Str(boxOutputBaud->currentText()));
}

void TfrmNTRIPSettings::CloseOutputPort() {
    if (OutputHandle.IsOpen()) {
        OutputHandle.Close();
        ReportOutputDrops();
        // Once closed, the port is left out of BytesNotDelivered, so its drops join the earlier
        // ports' sum before ReportDelivery reads the total. With 300 from before and 200 from this
        // port, the total stays 500 instead of falling back to 300.
        OutputDroppedBefore += OutputHandle.BytesDropped();
        ReportDelivery();
        LogMessage("Output port closed");
    }
    // Reset even when no port was open, so that the next port starts with its first loss still to
    // be told.
    OutputDropsReported = 0;
    seenOutputDropped_ = 0;
    OutputActive = false;
    if (NtripClient) NtripClient->SetForwardToGpsPort(true);
}

void TfrmNTRIPSettings::WriteOutputPort(const uint8_t* data, int length) {
    // Queued for the port's own writer thread: a slow port never holds up this thread.
    if (!OutputActive || boxOutputPort->currentIndex() == 0 || !OutputHandle.IsOpen() || length <= 0) return;
    if (OutputHandle.Write(data, static_cast<size_t>(length))) return;
    // A receiver that misses corrections loses its RTK fix: the first loss on this port is
    // told at once, in the log and the day's Events log; the rest is counted at closing.
    if (OutputDropsReported == 0) ReportOutputDrops();
}

// Tells the whole count, not the increase: a first loss of 512 bytes may be followed at closing by
// a message of 2048 that includes them. When the count has not grown since the last message it
// does nothing, so CloseOutputPort can call it without checking.
void TfrmNTRIPSettings::ReportOutputDrops() {
    const uint64_t dropped = OutputHandle.BytesDropped();
    if (dropped <= OutputDropsReported) return;
    const std::string text = "Correction output port cannot keep up: " + std::to_string(dropped) +
                             " bytes of corrections dropped";
    OutputDropsReported = dropped;
    LogMessage(text);
    nvs::AppendEventLog(text, nvs::EventsLogPath());
}

// --- Caster profiles -----------------------------------------------------------------------

void TfrmNTRIPSettings::LoadProfileList() {
    boxProfile->clear();
    // This entry holds index 0, so the profiles begin at 1 and boxProfileChange can pass the
    // list's index to Entry as it is.
    boxProfile->addItem(QStringLiteral("<New Profile>"));
    const std::vector<std::string> names = nvs::CasterProfiles(ProfilesFileName).Names();
    for (const std::string& n : names) boxProfile->addItem(Q(n));
    const std::string last = nvs::SettingsFile::Main().Ini().ReadString(kSection, "LastProfile", "");
    boxProfile->setCurrentIndex(nvs::CasterProfiles::SelectionIndex(names, last));
}

// Takes a profile into the fields without connecting or saving, and leaves the mount point alone.
// A profile with fewer than 5 fields changes nothing; with 5 or 6 the position fields keep what
// they hold; from 7 on the position is loaded as well.
void TfrmNTRIPSettings::boxProfileChange(int index) {
    if (index <= 0) return;
    const std::optional<nvs::CasterProfile> p = nvs::CasterProfiles(ProfilesFileName).Entry(index);
    if (!p || p->fieldCount < 5) return;
    edtServer->setText(Q(p->server));
    Field(edtPort)->LoadStored(Q(p->port));
    edtUsername->setText(Q(p->userName));
    edtPassword->setText(Q(p->password));
    if (p->fieldCount >= 7) {
        Field(edtLatitude)->LoadStored(Q(p->latitude));
        Field(edtLongitude)->LoadStored(Q(p->longitude));
    }
}

void TfrmNTRIPSettings::btnSaveProfileClick() { SaveProfile(); }

void TfrmNTRIPSettings::SaveProfile() {
    FinishNumberFields();
    nvs::CasterProfile p;
    p.server = Str(edtServer->text());
    p.port = Str(Field(edtPort)->InForceText());
    p.userName = Str(edtUsername->text());
    p.password = Str(edtPassword->text());
    p.latitude = Str(Field(edtLatitude)->InForceText());
    p.longitude = Str(Field(edtLongitude)->InForceText());
    p.name = nvs::CasterProfiles::ProfileName(p.server, p.port, p.userName);
    // Latitude and longitude are included, and 7 is the count from which boxProfileChange loads
    // them again.
    p.fieldCount = 7;
    std::string error;
    const std::string saved = nvs::CasterProfiles(ProfilesFileName).Save(p, &error);
    LogMessage(saved.empty() ? std::string("Error saving profile") : "Profile saved: " + saved);
    // Reloading selects by the LastProfile in the settings, which can still name an earlier
    // profile, so the one just saved is selected afterwards. If no entry has its name, as may
    // happen after a failed save, the selection made by the reload stands.
    LoadProfileList();
    const int index = boxProfile->findText(Q(p.name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) boxProfile->setCurrentIndex(index);
}

// --- RTCM report ---------------------------------------------------------------------------

void TfrmNTRIPSettings::Button1Click() {
    // Builds the report from the bytes the client has kept, together with the position it holds
    // and the memory of BaseDetector, the same detector that OnNtripData feeds. The window is
    // touched only once a report has been built, so a failed request leaves an earlier report
    // standing.
    nvs::RtcmReportInput input;
    if (NtripClient) {
        input.bytes = NtripClient->ReceivedData();
        const TNorvikNTRIPClient::Position pos = NtripClient->CurrentPosition();
        input.vesselLatitude = pos.latitude;
        input.vesselLongitude = pos.longitude;
        input.vesselAltitude = pos.altitude;
        input.manualPosition = NtripClient->UseManualPosition;
    }
    input.standardBiasMinutes = nvs::LocalStandardBiasMinutes();
    // Five bytes or fewer count as no data.
    if (!NtripClient || input.bytes.size() <= 5) {
        LogMessage("No RTCM data to parse");
        return;
    }
    const nvs::RtcmReportResult report = nvs::BuildRtcmReport(input, BaseDetector.Memory());
    if (!report.built) {
        LogMessage("No RTCM data to parse");
        return;
    }
    if (!fRTCMParsing) {
        // Made at the first request and without a parent, so no other window destroys it along
        // with itself. Closing only hides it and a later press finds it through the pointer; if it
        // has been destroyed, its destructor cleared the pointer and a new one is made here.
        fRTCMParsing = new TfRTCMParsing(nullptr);
        fRTCMParsing->setAttribute(Qt::WA_DeleteOnClose, false);
        fRTCMParsing->FormCreate();
    }
    // The old report has to go first, as AddLine only appends.
    fRTCMParsing->ClearReport();
    fRTCMParsing->show();
    for (const std::string& line : report.lines) fRTCMParsing->AddLine(line);
    if (!report.noteText.empty()) LogMessage(report.noteText);
}
