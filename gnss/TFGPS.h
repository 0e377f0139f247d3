#pragma once
// Settings window: receiver and sounder ports, datum and projection, forwarding, UDP input,
// display and extra-vessel settings. Hidden until a menu, tool button or another window
// shows it; closing only hides it. Convention: platform/FormBase.h.
//
// Each setting lives in one control; other windows read the controls as text when they need
// a value. When sections are read and written is what users rely on:
//  - at creation: the receiver, sounder, gyro, geodetic, lock, grid, label and overlay sections;
//  - each time the window is shown: the lock, forwarding, UDP-input and extra-vessel sections
//    (all keys of a section are read before forwarding is opened);
//  - the user's tick on the save-and-lock box writes every section at once (one write of the
//    file); clearing it writes only the lock key;
//  - the extra-vessel panels write themselves on every change once they have been read.
// Restoring a stored lock (at creation or show) never writes anything.
//
// What the window reaches of the main window, canvas and tool windows goes through
// nvs::MainWindowLinks() (gnss/SettingsWindowLinks.h).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <string>

#include "gnss/GeodeticSetup.h"
#include "gnss/ReceiverPortSettings.h"
#include "platform/FormBase.h"

namespace nvs {
// The window's own grid values (the canvas keeps its own grid fields, which the window writes).
extern bool GridSettingsVisible;     // true
extern bool GridSettingsAuto;        // false
extern double GridSettingsSpacingX;  // 100
extern double GridSettingsSpacingY;  // 100
extern unsigned GridSettingsColor;   // 0xC0C0C0
}  // namespace nvs

class TFGPS : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TFGPS(QWidget* parent = nullptr);
    void FormCreate();

    // --- Pages ---------------------------------------------------------------------------
    QTabWidget* SettingTabs = nullptr;
    QWidget* GPSTabSheet = nullptr;
    QWidget* SensorTabSheet = nullptr;
    QWidget* ParametersTabSheet = nullptr;
    QWidget* tGlobalSetting = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* FMultiGPSTab = nullptr;
    QCheckBox* LockStateCheck1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    // --- Receiver and sounder ports ----------------------------------------------------------
    QComboBox *Port = nullptr, *BaudRate = nullptr, *DataWidth = nullptr, *StopBits = nullptr, *Parity = nullptr;
    QComboBox *Priority = nullptr, *Delay = nullptr, *NMEALog = nullptr, *LogTime = nullptr;
    QComboBox *EnableDTR = nullptr, *EnableRTS = nullptr;
    QComboBox *SPort = nullptr, *SBaudRate = nullptr, *SDataWidth = nullptr, *SStopBits = nullptr, *SParity = nullptr;
    QComboBox *SPriority = nullptr, *SDelay = nullptr, *SNMEALog = nullptr, *SLogTime = nullptr;
    QComboBox *SEnableDTR = nullptr, *SEnableRTS = nullptr;
    QCheckBox* GyroEnabled = nullptr;
    QCheckBox* SensorEnabled = nullptr;
    QPushButton* GPSSet = nullptr;
    QPushButton* SensorSet = nullptr;
    QComboBox* cSBESMessage = nullptr;
    QLineEdit* eSBESFormat = nullptr;

    // --- Geodetic parameters ----------------------------------------------------------------
    QLineEdit *edSMA = nullptr, *edIF = nullptr, *edRX = nullptr, *edRY = nullptr, *edRZ = nullptr;
    QLineEdit *edSX = nullptr, *edSY = nullptr, *edSZ = nullptr, *edPPM = nullptr;
    QLineEdit *edCM = nullptr, *edRL = nullptr, *edSF = nullptr, *edFE = nullptr, *edFN = nullptr;
    QCheckBox* cbUseTMProjection = nullptr;
    QCheckBox* cbUseDTP = nullptr;
    QLineEdit* edNameOfDatum = nullptr;
    QLineEdit *eLCCSP1 = nullptr, *eLCCSP2 = nullptr, *eLCCSF = nullptr, *eLCCCP = nullptr;
    QLineEdit *eLCCM = nullptr, *eLCCFE = nullptr, *eLCCFN = nullptr;
    QCheckBox* cbUseLCCProjection = nullptr;
    QCheckBox* cLambert1 = nullptr;

    // --- Forwarding and UDP input -----------------------------------------------------------
    QGroupBox* gSensoPositionsToUDP = nullptr;
    QCheckBox* cbEnableSensorForward = nullptr;
    QRadioButton* rbForwardUDP = nullptr;
    QRadioButton* rbForwardSerial = nullptr;
    QLineEdit* edUDPIP = nullptr;
    QLineEdit* edUDPPort = nullptr;
    QComboBox* cbSerialPort = nullptr;
    QComboBox* cbSerialBaud = nullptr;
    QComboBox* cbSensorSelect = nullptr;
    QGroupBox* gTCP = nullptr;
    QCheckBox* cbEnableTCP = nullptr;
    QLineEdit* edTCPPort = nullptr;
    QCheckBox* cbTCPAutoConnect = nullptr;
    QPushButton* btnTCPConnect = nullptr;
    QLabel* lblTCPStatus = nullptr;

    // --- Display ------------------------------------------------------------------------------
    QCheckBox* cbGridVisible = nullptr;
    QCheckBox* cbAutoGrid = nullptr;
    QLineEdit* edGridSpacingX = nullptr;
    QLineEdit* edGridSpacingY = nullptr;
    QComboBox* cbGridColor = nullptr;
    QCheckBox* cbShowDepthLabels = nullptr;
    QLineEdit* edDepthLabelSpacing = nullptr;
    QLineEdit* edDepthLabelFontName = nullptr;
    QLineEdit* edDepthLabelFontSize = nullptr;
    QComboBox* cbTextColor = nullptr;
    QLineEdit* edEventLabelFontSize = nullptr;
    QComboBox* cbEventLabelColor = nullptr;
    QLineEdit* edOverlayFontSize = nullptr;
    QComboBox* cbOverlayDepthColor = nullptr;
    QComboBox* cbOverlaySpeedColor = nullptr;
    QLineEdit* eScreenshotInterval = nullptr;
    QPlainTextEdit* MemoGPS = nullptr;
    QPlainTextEdit* MemoSensor = nullptr;

    // --- Extra vessels (boats 2, 3, 4) ------------------------------------------------------
    QScrollArea* VesselScrollBox = nullptr;
    QGroupBox *pV1 = nullptr, *pV2 = nullptr, *pV3 = nullptr;
    QCheckBox *chkV1En = nullptr, *chkV2En = nullptr, *chkV3En = nullptr;
    QLineEdit *edV1Nm = nullptr, *edV2Nm = nullptr, *edV3Nm = nullptr;
    QComboBox *cbV1Pt = nullptr, *cbV2Pt = nullptr, *cbV3Pt = nullptr;
    QComboBox *cbV1Bd = nullptr, *cbV2Bd = nullptr, *cbV3Bd = nullptr;
    QComboBox *cbxV1Cl = nullptr, *cbxV2Cl = nullptr, *cbxV3Cl = nullptr;
    QComboBox *cbxV1Tc = nullptr, *cbxV2Tc = nullptr, *cbxV3Tc = nullptr;
    QLineEdit *edV1Wd = nullptr, *edV2Wd = nullptr, *edV3Wd = nullptr;
    QComboBox *cbV1Sp = nullptr, *cbV2Sp = nullptr, *cbV3Sp = nullptr;
    QLineEdit *edV1Fw = nullptr, *edV2Fw = nullptr, *edV3Fw = nullptr;
    QLineEdit *edV1Sd = nullptr, *edV2Sd = nullptr, *edV3Sd = nullptr;
    QLineEdit *edV1R1 = nullptr, *edV2R1 = nullptr, *edV3R1 = nullptr;
    QLineEdit *edV1Iv = nullptr, *edV2Iv = nullptr, *edV3Iv = nullptr;
    QLineEdit *edV1N = nullptr, *edV2N = nullptr, *edV3N = nullptr;

    // False until the panels have been read from the settings file, and while they are re-read.
    bool VesselPanelsLoaded = false;
    // False until the forwarding group and the UDP input group have been read from the settings
    // file (they are read each time the window is shown). Until then their controls hold the
    // window's design values, and what was saved is what runs.
    bool ForwardSectionLoaded = false;
    bool UdpInputSectionLoaded = false;
    void ReadUdpInputSection();

    // --- Handlers -------------------------------------------------------------------------------
    // Ports. Return false (after a message naming the field) when a field cannot be applied.
    bool GPSSetClick();
    // The port page's fields as shown (sounder: the sensor page), unchecked.
    nvs::ReceiverPortSettings PortFields(bool sounder) const;
    bool SensorSetClick();
    void cSBESMessageChange();
    // The sounder format and pattern the depth reader reads lines with. A pattern typed into
    // eSBESFormat is put in force only when it is finished (Enter, leaving the field, Start)
    // and fits the format in force, so no half-typed pattern ("%*8s,%") ever reads a line; a
    // format chosen from the list puts itself and its own pattern in force at once; a text
    // typed into the format list that names no format changes nothing.
    const std::string& SounderFormatInForce() const { return sounderFormatInForce_; }
    const std::string& SounderPatternInForce() const { return sounderPatternInForce_; }
    // The shown pattern finished: in force when it fits; otherwise refused, said, and the field
    // shows the pattern that is used (the format's own, or for OTHER the one in force).
    // False when it was refused.
    bool FinishSounderPattern();
    // The COMn names whose device opens now, ascending.
    QStringList ListComPorts() const;

    // The geodetic page as the conversion routines take it: the texts in force, each one
    // accepted when it was finished (never a text being typed or one refused).
    nvs::GeodeticParameters GeodeticParametersFromControls() const;
    // The geodetic keys whose stored text was refused and that hold no value since, each as
    // "key = "text" (the refusal)": what leaves a projection without its parameters.
    QStringList RefusedStoredGeodesy() const;
    // While realtime runs the datum and projection of the survey are held: the page says that
    // its edits take effect at the next Start.
    void SetGeodesyHeld(bool held);
    bool GeodesyHeld() const { return geodesyHeld_; }
    QLabel* lGeodesyHeld = nullptr;
    // Shown while the page's datum and projection differ from the stored settings, naming
    // each value that is not saved.
    QLabel* lGeodesyUnsaved = nullptr;
    std::vector<std::string> UnsavedGeodesy() const;
    void ShowGeodesyUnsaved();
    void cbUseTMProjectionClick();
    void cbUseLCCProjectionClick();
    void cLambert1Click();

    void cbSensorSelectChange();
    void edUDPPortChange();
    void cbEnableSensorForwardClick();
    void cbEnableTCPClick();
    void btnTCPConnectClick();

    void LockStateCheck1Click();
    void cbGridVisibleClick();
    void cbGridColorChange();
    void cbAutoGridClick();
    void cbShowDepthLabelsClick();
    void edEventLabelFontSizeChange();
    void cbEventLabelColorChange();
    void edOverlayFontSizeChange();
    void cbOverlayDepthColorChange();
    void cbOverlaySpeedColorChange();
    // The stored screenshot interval shown and put in force; returns the seconds that run.
    int LoadScreenshotInterval(const std::string& stored);
    void eScreenshotIntervalChange();
    void MemoGPSMouseDown();
    void MemoGPSMouseUp();
    void MemoGPSChange();
    void MemoSensorChange();

    void LoadVesselSettings();
    void SaveVesselSettings();
    void HookVesselControls();
    void VesselControlChanged();
    void VesselSpacingChange(QComboBox* sender);
    void VesselPortChange(QComboBox* sender);
    void VesselPortDropDown(QComboBox* sender);

    void BitBtn2Click();

    // An English or Turkish message text, as the current language says.
    static QString Say(const char* english, const char* turkish);
    // A stored boolean: an integer, non-zero true; anything else gives the default.
    static bool ReadFlag(const std::string& section, const std::string& key, bool defaultValue);

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct VesselPanel {
        QGroupBox* panel;
        QCheckBox* enabled;
        QLineEdit* name;
        QComboBox* port;
        QComboBox* baud;
        QComboBox* colour;
        QComboBox* trackColour;
        QLineEdit* width;
        QComboBox* spacing;
        QLineEdit* forward;
        QLineEdit* side;
        QLineEdit* radius;
        QLineEdit* interval;
        QLineEdit* amount;
    };
    VesselPanel Panel(int index) const;  // 0, 1, 2

    void BuildPortPages();
    void BuildGeodesyPage();
    void BuildForwardGroups(QWidget* page);
    void BuildDisplayPages();
    void BuildVesselPage();
    QGroupBox* BuildVesselPanel(int number, QWidget* parent);

    void ReadPortSections();
    void ReadGeodeticSection();
    void ReadDisplaySections();
    void ReadForwardSection();
    void WritePortSections();
    void WriteGeodeticSection();
    void WriteDisplaySections();
    void WriteForwardSections();
    void AppendSaveEvents();
    void SetDisplayGlobals();
    void ApplyForwardGlobals();
    void RebuildSensorList(const QString& shown);
    void RefillPortLists();
    void SetReceiverPortFieldsEnabled(bool on);
    void ApplyCanvasGrid();
    void RestoreLockState(bool on);
    void SetLockedPagesEnabled(bool on);
    void SetTcpStatus(const QString& text, unsigned colour);
    bool ApplyPortFields(bool sounder);

    std::string sounderFormatInForce_ = "Norvik SMT";
    std::string sounderPatternInForce_ = "%*8s,%lf,%lf";

    bool lockedPagesDisabled_ = false;
    bool geodesyHeld_ = false;
    void GeodesyFieldLeft();
};

extern TFGPS* FGPS;
