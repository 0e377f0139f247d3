#pragma once
// The main window: the map with its tool bars, main menu and status bar; owner of the
// position receiver ZGPS1, the echo-sounder receiver ZSENSOR, one receiver per extra boat and
// the map canvas fcad. Created first at start-up, so its creation handler runs while every
// other window's pointer is still empty. Closing it ends the program.
//
// The realtime loop hangs off the events bound in FormCreate: bRealtimeClick starts and
// stops (TFNavRealtime.cpp), the receiver's handlers and the map timer turn sentences into
// positions, logs, forwarded sentences and the boat on the map (TFNavPosition.cpp), the
// sounder's handler and the echogram timer turn depth lines into survey rows
// (TFNavDepth.cpp). The per-sentence work itself lives in plain units (PositionPipeline,
// GridProjector, TrackRecorder, MapDrawing, DepthSentenceParser, DepthCorrection,
// SurveyFileWriter) that tests and benchmarks call without the window.
// Convention: platform/FormBase.h.
#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "navigation/DepthSentenceParser.h"
#include "navigation/ExtraVesselRoad.h"
#include "navigation/FixAge.h"
#include "navigation/HelmDrawing.h"
#include "foundation/LastGoodNumber.h"
#include "navigation/MapDrawing.h"
#include "navigation/PositionPipeline.h"
#include "navigation/RealtimeDepth.h"
#include "navigation/RealtimeInputs.h"
#include "gnss/GeodeticSetup.h"
#include "navigation/SurveyFileWriter.h"
#include "navigation/TrackRecorder.h"
#include "platform/FormBase.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QObject;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;
class TNorvikSerialGPS;
class TNorvikCanvas;
namespace nvs {
struct ExtraVessel;
class ScreenshotWriter;
}
class TNorvikNumericKeypad;
class TNorvikSimpleKeyboard;
class QEvent;

class TFNav : public nvs::FormBase<QMainWindow> {
    Q_OBJECT
public:
    static constexpr int kStatusPanelCount = 7;

    explicit TFNav(QWidget* parent = nullptr);
    ~TFNav() override;
    void FormCreate();

    void Exit1Click();
    // File, Save: the map to an automatic name in the day's project folder (also run by
    // close, Exit, the offsets window's Realtime and the sound-velocity window's save).
    void Save1Click();
    // The automatic save behind Save1Click; false when the map's drawing was not written
    // (the reason is in the message window and the Events log).
    bool SaveProject();
    // The project named at start-up that could not be opened (empty when none): an automatic
    // save of the empty map that followed must not take its place as "Last File Saved".
    std::string UnopenedProject;
    static std::string AutomaticProjectName();
    void About1Click();

    TNorvikSerialGPS* ZGPS1 = nullptr;
    TNorvikSerialGPS* ZSENSOR = nullptr;
    TNorvikCanvas* fcad = nullptr;
    // One receiver per entry of ExtraVessels, same index.
    std::vector<TNorvikSerialGPS*> ExtraGPS;

    bool MonitorLive = false;
    std::string DatumParameters;
    bool SatelliteMapVisible = false;
    unsigned MapBackgroundColor = 0xFFFFFF;  // 0x00BBGGRR
    std::string LanguageCode = "en";

    QWidget* Panel4 = nullptr;
    QWidget* pRealtime = nullptr;
    QStatusBar* sStatusBar = nullptr;
    QToolBar* tRealtime = nullptr;
    QToolBar* tDraw = nullptr;
    QToolBar* tShape = nullptr;
    QToolButton* bRealtime = nullptr;
    QAction* Exit1 = nullptr;
    QAction* About1 = nullptr;
    QAction* mRealtimeWindow1 = nullptr;
    QAction* Echogram1 = nullptr;
    QToolButton* ConnectIcon = nullptr;
    QTimer tMap;         // 200 ms, disabled until the first sentence after Start
    QTimer tEchogram;    // 200 ms
    QTimer tScreenshot;  // 30000 ms until the first showing sets it

    QString StatusPanelText(int index) const;
    void SetStatusPanelText(int index, const QString& text);
    // The width a panel asks for; when the panels do not fit the window, each gets less and
    // elides its text within itself.
    void SetStatusPanelWidth(int index, int width);
    QLabel* StatusPanel(int index) const;
    // The menu bar and the visible tool bars on screen (global rectangles).
    std::vector<QRect> ControlBarAreas();
    // What a window placed for the first time leaves uncovered (global rectangles): the title
    // bar, the menu and tool bars, the band of the map where the status banner is drawn
    // (whatever its text), the status bar, the map's depth and speed box where it is shown and
    // the own boat where a fix has drawn it.
    std::vector<QRect> UncoveredAreas();
    // A survey reads a sounder that sends, whose first depth the map's depth box does not
    // show yet.
    bool DepthsOnTheirWay() const;

    // ---- Realtime start and stop ----
    void bRealtimeClick();
    bool RealtimeRunning() const { return realtimeRunning_; }
    void OpenExtraVessels();
    void CloseExtraVessels();
    std::uint64_t GpsOpenTick = 0;
    std::uint64_t SounderOpenTick = 0;
    std::uint64_t LastDepthTick = 0;
    bool SounderTimeoutReported = false;
    bool DepthDataSeen = false;

    // ---- Position receiver ----
    void ZGPS1NewCommand(QObject* Sender, const std::string& line);
    // A sentence of NMEA by UDP, with the TickCount its datagram arrived at.
    void UdpSentence(const std::string& line, std::uint64_t arrivedAt);
    void ZGPS1Position3DChange(QObject* Sender, double latitude, double longitude, double altitude);
    void ZGPS1SpeedChange(QObject* Sender, double kmh);
    void ZGPS1Send(QObject* Sender, const std::string& text);
    void ZGPS1Connect(QObject* Sender, int port);
    void ZGPS1Disconnect(QObject* Sender, int port);
    void ZGPS1Idle(QObject* Sender);
    void ZGPS1Timeout(QObject* Sender);
    void tMapTimer();
    // While realtime runs and the map timer rests because the own receiver is silent, lost or
    // not heard from yet: the same tick, slower, so extra boats, depths and the banner go on.
    QTimer tMapQuiet;  // 500 ms
    void tMapQuietTimer();

    nvs::PositionPipeline Position;
    // How long the own receiver's fix (serial or UDP) stays current.
    nvs::FixAge OwnFixAge;
    // The last valid GGA is still current now.
    bool FixCurrent() const;
    // How long the own receiver's heading (HDT) stays current: the fix's rule on HDT arrivals.
    nvs::FixAge OwnHeadingAge;
    nvs::TrackRecorder Track;
    double FixLatitude = 0, FixLongitude = 0, FixAltitude = 0;
    double GridConvergence = 1e-9;
    double GridHeading = 1e-9;
    bool GridHeadingKnown = false;  // GridHeading is the boat's direction at its last drawn fix
    int PanelFixQuality = 0;
    bool UdpSendLogged = false;
    int MainVesselLayerId = -1;
    bool FollowVessel = true;
    int CenterTarget = 0;
    bool MainTracklining = false;
    bool TrackRestart = false;
    // Copies of the offsets window's values, kept for the depth road; SoundVelocity starts
    // from the stored value at Start, so a survey started with that window open has one.
    double TransducerDraft = 0, SoundVelocity = 1500, AntennaHeight = 0, TideHeight = 0;

    // ---- Echo sounder ----
    void ZSENSORNewCommand(QObject* Sender, const std::string& line);
    void ZSENSORTimeout(QObject* Sender);
    void ZSENSORIdle(QObject* Sender);
    void ZSENSORConnect(QObject* Sender, int port);
    void ZSENSORDisconnect(QObject* Sender, int port);
    void tEchogramTimer();
    void ConnectIconClick();
    void mRealtimeWindow1Click();
    void Echogram1Click();
    // The depth side: sounder lines, echogram timer and survey rows (navigation/RealtimeDepth).
    nvs::RealtimeDepth Depth;
    // Its state as of the last sounder line or echogram tick, for the map timer.
    double TrueDepthHigh = 0, TrueDepthLow = 0, DepthAlertLevel = 1;
    bool NewDepthReady = false;
    long long SounderLines = 0;  // lines received from the sounder

    // ---- Values of windows that are not wired in yet (see ReadRealtimeInputs) ----
    // The realtime panel's texts and the message window's lines, as this window last set them.
    struct PanelTexts {
        QString fix, speed, satellites, antenna, tide;  // depths: the depth side writes its own
        QColor gpsColor;
    } Panel;
    QStringList MessageLines;  // every line given to the message window, also without it
    QStringList ReportedProblems;  // each problem reported once until it goes away

    // Reads every value the loop takes from the other windows (one place to re-point) and
    // keeps it as the loop's values.
    const nvs::RealtimeInputs& ReadRealtimeInputs();
    // The same values, read without keeping them: reading changes nothing.
    nvs::RealtimeInputs CurrentInputs() const;
    // The datum and projection the settings window shows (without it, what is stored).
    nvs::GeodeticParameters GeodesyShown() const;
    // The loop's texts of the datum and projection the parameters hold, and back: `p` with
    // those texts put in (what the texts do not hold, the datum's name and switch, stays).
    static nvs::GeodeticTexts GeodeticTextsOf(const nvs::GeodeticParameters& p);
    static nvs::GeodeticParameters GeodeticParametersWith(nvs::GeodeticParameters p, const nvs::GeodeticTexts& t);
    const nvs::RealtimeInputs& Inputs() const { return inputs_; }

    // ---- Languages (TFNavLanguage.cpp) ----
    // Passes the captions of the main window and the tool windows through the dictionary.
    void TranslateAllForms();
    // Says, once each, which language files could not be read and where they break.
    void ReportUnreadableLanguageFiles();
    void English1Click();
    void Turkish1Click();
    // Shows the translation editor, made on first use.
    void TranslationEditor1Click();

    // Standard layers of the main map, found or added (ids kept in the shared variables).
    void EnsureCanvasLayers();

    // ---- Map import and export (TFNavImport.cpp, TFNavExport.cpp) ----
    void Import1Click();
    void Export1Click();
    // The projection the map is drawn in: the map timer's once it has been set up, else the
    // one the settings window describes now (Transverse Mercator or Lambert alike).
    const nvs::GridProjector& MapProjection();
    // ---- Helmsman view (TFNavHelm.cpp) ----
    // A second, always-on-top window with a map of its own for the person at the helm: the
    // runlines chosen on the main map with their corridor, the vessels with guidance arrows,
    // following and head-up. Made on first use; lives until this window goes.
    QWidget* HelmForm = nullptr;
    TNorvikCanvas* HelmCanvas = nullptr;
    QTimer* HelmTimer = nullptr;  // 200 ms
    QMenu* HelmPopupMenu = nullptr;
    std::vector<std::vector<nvs::TNPoint2>> HelmRunlines;
    bool HelmFollow = true;
    bool HelmHeadUp = true;
    bool HelmRunlineThick = false;
    int HelmFollowTarget = 0;  // 0 the main vessel, n the extra vessel n - 1, -1 none
    bool HelmTracklinesVisible = true;
    int HelmRightDownX = 0, HelmRightDownY = 0;
    double HelmRightDownWorldX = 0, HelmRightDownWorldY = 0;
    bool HelmRightDragging = false, HelmMeasuring = false;
    void CreateHelmsmanWindow();
    void HelsmanWindow1Click();
    void HelmsmanWindowToggleClick();
    void SelectRunlineHereClick();
    void HelmTimerTimer();
    void LoadHelmsmanSettings();
    void SaveHelmsmanSettings();
    void DrawHelmRunlineCorridor();
    void DrawHelmVessels();
    void HelmPopupMenuPopup();
    void HelmFollowClick();
    void HelmHeadUpClick();
    void HelmGridClick();
    void HelmRunlineThickClick();
    void HelmCenterOnMainVesselClick();
    void HelmCenterOnVesselClick(int tag);
    void HelmTracklinesClick();
    void HelmClearTracksClick();
    QAction* HelmFollowItem = nullptr;
    QAction* HelmHeadUpItem = nullptr;
    QAction* HelmGridItem = nullptr;
    QAction* HelmRunlineThickItem = nullptr;
    QAction* HelmCenterOnMainVesselItem = nullptr;
    QAction* HelmCenterOnVesselItems[3] = {nullptr, nullptr, nullptr};
    QAction* HelmTracklinesItem = nullptr;
    QAction* HelmClearTracksItem = nullptr;
    // The map's following of the own or an extra vessel, one tick.
    void FollowOnMainMap(double trackedX, double trackedY);
    // The main map's new track segment, mirrored on the helm map while it is shown.
    void MirrorTrackOnHelm(nvs::TrackFixClass c, const nvs::TrackStyle& style, nvs::GridPoint to, nvs::GridPoint from);

    // ---- Survey workflow: project files, extra boats, map events, marks and tracks ----
    // Project files (TFNavProjectFiles.cpp).
    void New1Click();
    void Open1Click();
    void SaveAs1Click();
    void SetCurrentProjectFile(const std::string& path);
    // Copies the selected shapes of the main map into the helmsman map, in memory.
    void CloneCanvasToHelm(bool keepHelmView);
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    // Extra boats in realtime (TFNavExtraVessels.cpp).
    TNorvikSerialGPS* CreateExtraReceiver();
    void ExtraGPSNewCommand(QObject* Sender, const std::string& line);
    void ExtraGPSPosition3DChange(QObject* Sender, double latitude, double longitude, double altitude);
    void ExtraGPSIdle(QObject* Sender);
    void ExtraGPSDisconnect(QObject* Sender, int port);
    void ProjectExtraVessel(nvs::ExtraVessel& vessel);
    void DrawExtraVessels();
    // Every extra boat's symbol taken off the map (Stop: none is drawn at an old position).
    void ClearExtraVesselSymbols();
    nvs::ExtraVesselRoad ExtraRoad;

    // Map canvas events, measuring and the context menu (TFNavMapEvents.cpp).
    void BindCanvasEvents();
    void UnbindCanvasEvents();
    void fcadShapeNumberSelected(short shapeType, int shapeNumber);
    void fcadWorldMouseMove(short shift, double x, double y, double magnitude, double angle);
    void fcadWorldMouseDown(short button, short shift, short action, double x, double y);
    void fcadDrawBegin(short shapeType, double x, double y);
    void fcadDrawEnd(short shapeType, double x, double y);
    void fcadDblClick(int x, int y);
    void fcadMouseDown(Qt::MouseButton button, int x, int y);
    void fcadMouseMove(Qt::MouseButtons buttons, int x, int y);
    void fcadMouseUp(Qt::MouseButton button, int x, int y);
    void BuildCanvasPopupMenu();
    void CanvasPopupMenuPopup();
    void ToggleMainTracklinesClick();
    void ToggleMainTrackliningClick();
    void ToggleOtherTracklinesClick();
    void ToggleOtherTrackliningClick();
    void ToggleDepthTextsClick();
    void CenterOnMainVesselClick();
    void CenterOnVesselClick(int tag);
    QMenu* CanvasPopupMenu = nullptr;
    QAction* MainTracklinesItem = nullptr;
    QAction* MainTrackliningItem = nullptr;
    QAction* OtherTracklinesItem = nullptr;
    QAction* OtherTrackliningItem = nullptr;
    QAction* DepthTextsItem = nullptr;
    QAction* SelectRunlineHereItem = nullptr;
    QAction* CenterOnMainVesselItem = nullptr;
    QAction* CenterOnVesselItems[3] = {nullptr, nullptr, nullptr};
    QAction* HelmsmanWindowItem = nullptr;
    int RightDownX = 0, RightDownY = 0;
    double RightDownWorldX = 0, RightDownWorldY = 0;
    bool RightDragging = false;
    // The current right press ends a drawing (route, rectangle, selection polygon): its
    // release does only that, it opens no context menu.
    bool RightPressEndsDrawing = false;
    bool MainTracklinesVisible = true;
    bool OtherTracklinesVisible = true;
    bool OtherTracklining = false;
    bool DepthTextsVisible = true;

    // Event marks, track clearing and selection (TFNavTrackCommands.cpp).
    void btEventAddClick();
    void btEventResetClick();
    void tbFixedClick();
    void tbFloatClick();
    void tbAutoClick();
    void ToolButton11Click();
    void bMouseSelectClick();
    void bSelectTracksClick();
    void bDelSelectedClick();
    void Deletetracksselected1Click();
    void bFollowVesselClick();
    void ToolButton13Click();
    bool TrackSelectPending = false;
    bool ShapeSelectPending = false;
    bool TrackDeleteLocked = true;

    // ---- Bare map mode (TFNavBareMap.cpp) ----
    bool InBareMapMode() const;
    // Back to the full window (menus, bars, status bar); nothing when not in the mode.
    void LeaveBareMap();

    // ---- Before Start (TFNavStartCheck.cpp) ----
    // Every setting that stops Start, each naming the window and field to fix; empty: none.
    QStringList StartProblems();
    // Shows them in one message and answers false when there are any.
    bool CheckStartable();

    // ---- Tool bars, main menu, keys and the commands behind them ----
    // (TFNavMenus.cpp builds and binds them; TFNavCommands.cpp, TFNavScreenshots.cpp run them.)
    QMenu *File1 = nullptr, *Zoom1 = nullptr, *Settings1 = nullptr, *ools1 = nullptr, *mWindow = nullptr,
          *Language1 = nullptr, *Help1 = nullptr;
    QAction *New1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *SaveAs1 = nullptr, *Import1 = nullptr,
            *Export1 = nullptr;
    QAction *In1 = nullptr, *Out1 = nullptr, *Extents1 = nullptr, *Window1 = nullptr, *Dynamic1 = nullptr;
    QAction *VesselShape1 = nullptr, *OpenLogFolder1 = nullptr, *LatencyWatchSet1 = nullptr,
            *ImportOldNVS1 = nullptr, *ShowSatelliteImage1 = nullptr, *ClearSatelliteImageCahses1 = nullptr;
    QAction *ClearUnfixedTracks1 = nullptr, *ClearFixedTracks1 = nullptr, *ClearUserAddedShapes1 = nullptr,
            *Deletetracksselected1 = nullptr, *Followvessel1 = nullptr, *Donotfollowvessel1 = nullptr,
            *MarkEvent1 = nullptr;
    QAction *NavigationSettings1 = nullptr, *OffsetsandValues1 = nullptr, *themeSelection1 = nullptr,
            *SoundVelocityProfile1 = nullptr, *NorvikNTRIPClient1 = nullptr, *GenerateRunline1 = nullptr,
            *Parameters1 = nullptr, *HelsmanWindow1 = nullptr;
    QAction *English1 = nullptr, *Turkish1 = nullptr, *TranslationEditor1 = nullptr;
    QAction* RemoteSupport1 = nullptr;
    QToolButton *tbRunline = nullptr, *tbFixed = nullptr, *tbFloat = nullptr, *tbAuto = nullptr,
                *bSelectTracks = nullptr, *bDelSelected = nullptr, *bFollowVessel = nullptr, *ToolButton13 = nullptr;
    QToolButton *bOpen = nullptr, *bSave = nullptr, *Zoomin = nullptr, *Zoomout = nullptr, *Zoomextents = nullptr,
                *Zoomwindow = nullptr, *Zoomdynamic = nullptr, *Zoompan = nullptr, *bMouseSelect = nullptr,
                *ToolButton11 = nullptr, *btEventAdd = nullptr, *btEventReset = nullptr, *bExit = nullptr,
                *bRestart = nullptr;
    QToolButton *ToolButton7 = nullptr, *ToolButton12 = nullptr, *ToolButton21 = nullptr, *ToolButton23 = nullptr,
                *ToolButton27 = nullptr, *ToolButton28 = nullptr, *ToolButton29 = nullptr, *ToolButton30 = nullptr,
                *ToolButton31 = nullptr;
    TNorvikNumericKeypad* NumericKeypad = nullptr;
    TNorvikSimpleKeyboard* SimpleKeyboard = nullptr;

    // Which handler each menu item and tool button runs, as bound at creation.
    struct CommandBinding {
        QObject* source;
        const char* handlerName;
        void (TFNav::*handler)();
    };
    std::vector<CommandBinding> CommandBindings;

    void ToolButton10Click();  // point
    void ToolButton9Click();   // line
    void ToolButton16Click();  // rectangle
    void ToolButton14Click();  // polyline
    void ToolButton19Click();  // ellipse
    void ToolButton15Click();  // polygon
    void ToolButton17Click();  // spline
    void ToolButton20Click();  // three-point arc
    void ToolButton18Click();  // circle
    void ZoominClick();
    void ZoomoutClick();
    void ZoomextentsClick();
    void ZoomwindowClick();
    void ZoomdynamicClick();
    void bExitClick();
    void bRestartClick();
    // The program started by Restart (this executable unless set otherwise).
    QString RestartProgram;
    // Key preview: true when the key was used up here.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void Parameters1Click();
    void NavigationSettings1Click();
    void OffsetsandValues1Click();
    void VesselShape1Click();
    void SoundVelocityProfile1Click();
    void themeSelection1Click();
    void LatencyWatchSet1Click();
    void OpenLogFolder1Click();
    void Generate1Click();
    void tbRunlineClick();
    void NorvikNTRIPClient1Click();
    void RemoteSupport1Click();
    void ShowNumericKeypad(QWidget* target);
    void ShowSimpleKeyboard(QWidget* target);
    void ImportOldNVS1Click();
    void ClearSatelliteImageCahses1Click();
    void ShowSatelliteImage1Click();
    void sStatusBarClick(int x);
    void tScreenshotTimer();
    nvs::ScreenshotWriter& Screenshots();
    // Records the datum and projection this Start took, and where they are not what is stored.
    void LogGeodesySession(const nvs::GeodeticParameters& taken);

    // Escape: drops an armed track or shape selection.
    void CancelPendingSelection();

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose() override;

private:
    void CreateDataFolders();
    // Fills the links and hooks through which the settings, tool and depth windows reach this
    // window, its map and its timers.
    void BindWindows();
    // Puts the realtime panel's values into that window's labels.
    void ShowPanel();
    void BindReceiver(TNorvikSerialGPS* r);
    // Start and stop, with everything opened by a failed start closed again.
    bool StartRealtime();
    void StopRealtime();
    void SetSounderPatternForStart();
    void RollBack();
    void StopUdpInput();
    void ReportProblem(const QString& key, const QString& text, bool oneBoxPerKey = false);
    void ClearProblem(const QString& key);
    // A receiver's NMEA log failed, or logs again after a gap: told at once, not modal.
    void ReportLogProblem(const std::string& text);
    // Extra boat i's range circles, bounded; a count beyond the bound is told once.
    int ExtraCircleCount(size_t i);
    void AddMessage(const QString& text, bool showWindow);
    void LogEvent(const std::string& text);
    double Checked(nvs::LastGoodNumber& number, const std::string& text, const char* what);
    void RefreshOffsetCopies(bool offsetsHidden);
    void WriteSensorSentences();
    void SendForwarded(int point, std::string_view text);
    void SetGpsPanelColour(int quality);
    // Puts datum and projection texts in force for the position road, the extra boats, the
    // imagery and the sensor points; while realtime runs only Start does this.
    void ApplyGeodeticTexts(const nvs::GeodeticTexts& texts);
    // The settings window's geodetic fields were changed and left (or a projection switch
    // turned): in force at once while stopped, at the next Start while running.
    void GeodesyEdited();
    void BindDepthRoad();
    // The realtime panel's zoom hooks and the Escape way out of bare map mode.
    void BindBareMapExit();
    void SyncDepthState();
    // The position a survey row takes when its depth arrives (one GGA, or none).
    nvs::PositionSnapshot DepthRowPosition();
    // The position receiver's port is gone (closed or lost): the fix ends now.
    void EndFixOnLostPort();
    // After Stop: the banner says so and the large depth and speed box shows nothing live.
    void ShowStopped();
    // What the map tick draws from the own boat's current grid position.
    void DrawOwnPosition(const nvs::RealtimeInputs& in, const nvs::GridPosition& grid, const nvs::VesselStyle& vessel);
    std::uint64_t lastSpeedTick_ = 0;   // the last RMC/VTG of the own receiver
    std::uint64_t lastCourseTick_ = 0;  // the last RMC/VTG with a course over ground
    // The own heading and course as current at `now` (a monotonic tick).
    bool HeadingCurrentAt(std::int64_t now) const;
    bool CourseCurrentAt(std::int64_t now) const;
    std::uint64_t gpsHeardTick_ = 0;    // the last line of the own receiver, or its opening
    std::uint64_t udpLineArrivedAt_ = 0;  // TickCount of the UDP sentence being handled
    bool gpsSilent_ = false;            // it has said nothing for its idle interval
    std::uint64_t ownFixDrawnTick_ = 0; // the tick that last drew the own boat at a current fix
    // The own boat's look as of the last map tick or Stop; the helmsman view draws it too.
    nvs::VesselStyle ownLook_;
    // The own boat at its last fix, in the look of a fix that is no longer current.
    void DrawAgedOwnVessel();
    std::vector<char> extraSymbolDrawn_;  // per extra boat: its symbol is on the map

    std::vector<QLabel*> panels_;
    bool realtimeRunning_ = false;
    nvs::RealtimeInputs inputs_;
    nvs::LineResult line_;
    std::string scratch_;
    std::vector<bool> sensorWanted_;
    nvs::LastGoodNumber vesselWidth_{3}, trackWidth_{3}, trackDistance_{20}, depthAlert_{1};
    nvs::LastGoodNumber draft_{0}, soundVelocity_{1500}, antennaHeight_{0}, tide_{0};
    nvs::LastGoodNumber circles_{2}, radius_{10}, interval_{10}, side_{10}, bow_{100};
    std::vector<std::FILE*> extraFiles_;
    nvs::VesselShapes vesselShapes_;
    bool udpStartedHere_ = false;
    // Helmsman view.
    void BindHelm();
    nvs::HelmMap helmMap_;
    nvs::HelmChainage helmChainage_;  // the chosen runlines' chainage orders
    // Workflow state.
    void ClearTrackLayer(const char* question, const char* layer, const char* logText);
    void FinishSelectionPolygon(bool tracks);
    // The selection polygon layer emptied and made current, the polygon tool chosen.
    void ArmSelectionPolygon(const QString& prompt);
    bool closingExtras_ = false;
    // Menus, tool bars and keys (TFNavMenus.cpp, TFNavCommands.cpp).
    void BuildMainMenu();
    void BuildToolBars();
    void BindCommands();
    void LeaveBareMapOnEscape();
    // Closes survey files, logs, ports and stops the workers before the program ends.
    void ShutDownForExit();
    void NextTrackingPoint();
    bool eventFilter(QObject* watched, QEvent* event) override;
    const QEvent* previewedKey_ = nullptr;
    nvs::ScreenshotWriter* screenshots_ = nullptr;  // child object, made on the first tick
    bool geodesyLogFailureReported_ = false;
    bool screenGrabFailureNoted_ = false;
};

extern TFNav* FNav;
