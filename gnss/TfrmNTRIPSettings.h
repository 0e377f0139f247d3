#pragma once
// NTRIP client window: caster address, credentials and mount point, the position reported
// to the caster, stored caster profiles, the correction output port, a log and byte
// counters. It owns the caster client and handles all of its events on the GUI thread.
// Created hidden at start-up; it keeps working while hidden: it connects once shortly
// after start-up when a mount point is stored, shows itself again (once the user has opened
// it from the main menu) when a connection that was receiving data goes silent or is lost,
// and refreshes its counters twice a second.
//
// The main window hands it the position receiver's port and the current position:
//   SetGpsSerialPort(ZGPS1->PortHandle(), portName)   when the main menu opens the window
//   SetVesselPosition(latitude, longitude, altitude)  on each map tick
//   OpenedFromMenu = true                             before showing it from the menu
#include <QComboBox>
#include <cstdint>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>

#include "gnss/BaseStationDetector.h"
#include "gnss/CorrectionOutputPort.h"
#include "gnss/NorvikNTRIPClient.h"
#include "platform/FormBase.h"
#include "platform/SharedPort.h"

class TfrmNTRIPSettings : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfrmNTRIPSettings(QWidget* parent = nullptr);
    ~TfrmNTRIPSettings() override;
    void FormCreate();

    // Labels.
    QLabel *lblProfile, *lblServer, *lblPort, *lblUsername, *lblPassword, *lblOutputPosition, *lblLatitude,
        *lblLongitude, *lblMountpoint, *lblOutputPort, *lblOutputBaud, *lblBytesReceived, *lblBytesSent;
    QLabel *lblBytesReceivedValue, *lblBytesSentValue;
    // What reached the receiver (its own port or the output port) and what did not, over the
    // window's life.
    QLabel *lblBytesDelivered, *lblBytesDeliveredValue, *lblBytesNotDelivered, *lblBytesNotDeliveredValue;
    QComboBox* boxProfile;
    QPushButton* btnSaveProfile;
    QLineEdit *edtServer, *edtPort, *edtUsername, *edtPassword;
    QRadioButton *rbFromGPS, *rbManual;
    QLineEdit *edtLatitude, *edtLongitude;
    QComboBox* boxMountpoint;
    QPushButton* btnFetchSources;
    QCheckBox* chkShowLog;
    QProgressBar* pbProgress;
    QPlainTextEdit* memoLog;
    QCheckBox* chkOutputPort;
    QComboBox* boxOutputPort;
    QComboBox* boxOutputBaud;
    QPushButton *btnConnect, *btnClose, *Button1;
    QTimer tmrUpdate;

    // The caster client; null before FormCreate and after the window is destroyed.
    TNorvikNTRIPClient* NtripClient = nullptr;
    std::string IniFileName;
    std::string ProfilesFileName;
    // The dedicated correction output port (closed: the output goes to the receiver's port).
    nvs::CorrectionOutputPort OutputHandle;
    bool OutputActive = false;
    // Bytes of corrections the output port could not take, already told to the user.
    uint64_t OutputDropsReported = 0;
    // Bytes the output ports closed before the open one dropped.
    uint64_t OutputDroppedBefore = 0;
    // Corrections are arriving but not reaching the receiver (told once per spell).
    bool DeliveryFailing = false;
    // Counts already told in the Events log by ReportDelivery.
    int64_t DeliveredReported = 0, NotDeliveredReported = 0;
    std::string GpsPortName;
    bool AutoConnectPending = false;
    bool WasReceiving = false;
    bool AutoConnectEnabled = false;
    // Monotonic, so a change of the system clock neither raises nor hides the silence alarm.
    QElapsedTimer LastDataTime;
    // The last noted base station (LastBaseStationId, LastBaseLatitude, LastBaseLongitude,
    // LastBaseHeight), shared by the stream scan and the RTCM report.
    nvs::BaseStationDetector BaseDetector;
    nvs::BaseStationMemory& LastBase() { return BaseDetector.Memory(); }
    std::function<void(TfrmNTRIPSettings* sender, const std::string& text)> OnLogMessage;
    bool OpenedFromMenu = false;
    // The client ran out of reconnect attempts: no corrections come until the user connects
    // again (or a stream is accepted). The main window's status line shows it.
    bool CorrectionsGivenUp = false;
    // The reasons the caster gave for ending an attempt in this round of attempts, each told
    // once in the Events log; a new round (Connect) or an accepted stream starts them afresh.
    std::set<std::string> RefusalsTold;

    // Silence (ms) after which a receiving connection re-shows the window; settable for tests.
    int SilenceAlarmMs = 30000;

    // Entry points for the main window.
    void SetGpsSerialPort(nvs::SharedPortHandle port, const std::string& portName);
    // currentUntil: the monotonic tick (platform/TickCount) from which the position is no
    // longer current; the caster is sent no report of it from then on. The default never ages.
    void SetVesselPosition(double latitude, double longitude, double altitude,
                           std::uint64_t currentUntil = UINT64_MAX);

    void LogMessage(const std::string& text);
    void LoadSettings();
    void SaveSettings();
    void UpdatePositionControls();
    // The typed latitude and longitude in force when they are a position the caster may be
    // told (not 0, 0, nor empty); otherwise why not. The fields themselves only ever hold
    // numbers within -90..90 and -180..180.
    std::optional<std::pair<double, double>> TypedPosition(std::string* why = nullptr) const;
    void FillOutputPortList();
    void OpenOutputPort();
    void CloseOutputPort();
    void WriteOutputPort(const uint8_t* data, int length);
    // Tells, in the log and the Events log, how many correction bytes the output port has
    // dropped beyond what was told before.
    void ReportOutputDrops();
    // Every correction byte that reached the receiver, by either road, and every one that did
    // not (the output port's drops included).
    int64_t BytesDelivered() const;
    int64_t BytesNotDelivered() const;
    // Tells, in the log and the day's Events log, how many bytes reached the receiver (and
    // how many did not) since the last such report; nothing when none arrived.
    void ReportDelivery();
    void LoadProfileList();
    void SaveProfile();
    // The log lines, oldest first.
    QStringList LogLines() const;

    // Window events.
    void boxProfileChange(int index);
    void btnSaveProfileClick();
    void btnFetchSourcesClick();
    void btnConnectClick();
    void btnCloseClick();
    void rbFromGPSClick();
    void rbManualClick();
    void chkShowLogClick();
    void chkOutputPortClick();
    void tmrUpdateTimer();
    void Button1Click();

    // Client events.
    void OnNtripStatus(TNorvikNTRIPClient* sender, int state, const std::string& text);
    void OnNtripData(TNorvikNTRIPClient* sender, const uint8_t* data, int length);
    void OnNtripSourceTable(TNorvikNTRIPClient* sender, const std::vector<std::string>* mountPoints);
    void OnNtripLog(TNorvikNTRIPClient* sender, const std::string& text);
    void OnNtripGiveUp(TNorvikNTRIPClient* sender, const std::string& reason);
    void TellRefusal(const std::string& reason);

    static constexpr const char* kDefaultServer = "rtk2go.com";
    static constexpr int kMaxLogLines = 100;

protected:
    void FormShow() override;

private:
    void FormDestroy();
    void LoadWindowIcon();
    void ApplyEditsToClient();
    // Finishes the port and position fields as leaving them would: false when one was refused
    // (and said), so nothing typed and refused reaches the connection or the GGA.
    bool FinishNumberFields();
    void CheckDelivery();
    // While a round of attempts runs: the button and the caption say so (true when the caption was set).
    bool ShowRetrying();
    void ShowCaption(int state);
    int64_t seenNotDelivered_ = 0;
    int64_t seenDelivered_ = 0;
    QElapsedTimer lastLoss_;
    uint64_t seenOutputDropped_ = 0;
    bool destroyed_ = false;
};

extern TfrmNTRIPSettings* frmNTRIPSettings;
