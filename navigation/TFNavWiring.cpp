// How the main window meets the other windows: the links and hooks it fills at creation, the
// one place where the realtime loop reads their controls, and the realtime panel's labels.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QToolBar>
#include <QMenuBar>
#include <QPointer>

#include "foundation/NumberField.h"
#include "gnss/ForwardPortField.h"
#include "gnss/GpsUdpInput.h"
#include "canvas/NorvikCanvas.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/TFGPS.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/IniFile.h"
#include "tools/ColorBox.h"
#include "tools/NavigationHooks.h"
#include "tools/RealtimeHooks.h"
#include "tools/TFShape.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfRealtime.h"

namespace {

// Numbers from the other windows' controls become text through the settings file class's own
// formatter, since the inputs of the loop are kept as text.
std::string Number(double v) { return nvs::IniFile::FormatFloat(v); }

}  // namespace

// Fills two kinds of shared hooks, those of the settings window and those of the tools. Most
// lambdas hold this window by plain pointer, so they may be called only while it lives. The canvas
// and the other windows are looked up at each call, so one created later is reached and a missing
// one is tolerated.
void TFNav::BindWindows() {
    nvs::SettingsWindowLinks& links = nvs::MainWindowLinks();
    links.MapTimer = &tMap;
    // NMEA by UDP to the position handler, as each datagram is handed on.
    nvs::SetGpsUdpSentenceHandler([self = QPointer<TFNav>(this)](const std::string& line, std::uint64_t arrivedAt) {
        // The tracked pointer turns null when this window is destroyed; a sentence arriving after
        // that is dropped.
        if (self) self->UdpSentence(line, arrivedAt);
    });
    links.ScreenshotTimer = &tScreenshot;
    links.MonitorLive = &MonitorLive;
    // The address of the pointer is handed out, not the receiver itself, so the settings window
    // sees whichever receiver is current at the time it looks, including none.
    links.PositionReceiver = &ZGPS1;
    links.SounderReceiver = &ZSENSOR;
    links.SetCanvasGrid = [this](const nvs::CanvasGrid& g) {
        if (!fcad) return;
        fcad->ShowGrid = g.visible;
        // Auto-scale belongs to the 0/0 spacings; typed spacings take over again.
        fcad->GridAutoScale = g.spacingX == 0 && g.spacingY == 0;
        // Both spacings must be zero for auto-scale: 0 and 50 switch it off, and the pair is
        // passed on as given.
        fcad->GridSpacingX = g.spacingX;
        fcad->GridSpacingY = g.spacingY;
        fcad->GridColor = g.color;
        fcad->Invalidate();
    };
    links.InvalidateCanvas = [this] {
        if (fcad) fcad->Invalidate();
    };
    // A missing canvas answers -1; the other layer commands here likewise take a negative id for
    // "no such layer".
    links.FindLayer = [this](const std::string& name) { return fcad ? fcad->FindLayer(name) : -1; };
    // The id goes to the canvas unchecked, unlike in SetMainLayerColor, which looks the layer up
    // by name and stops at a negative id.
    links.SetLayerColor = [this](int id, unsigned c) {
        if (fcad) fcad->SetLayerColor(id, c);
    };
    links.SetLayerPenWidth = [this](int id, int w) {
        if (fcad) fcad->SetLayerPenWidth(id, w);
    };
    links.RedrawCanvas = [this] {
        if (fcad) fcad->Redraw();
    };
    links.GeodesyEdited = [this] { GeodesyEdited(); };
    links.SetLowFrequencyDepthRow = [](bool shown) {
        if (fRealtime == nullptr) return;
        if (shown)
            fRealtime->ShowLowFrequencyDepth();
        else
            fRealtime->HideLowFrequencyDepth();
    };
    // False means there is no shape window and d was left untouched, so the caller keeps the
    // values it came with.
    links.ReadVesselShapeDefaults = [](nvs::VesselShapeDefaults& d) {
        if (FShape == nullptr) return false;
        const nvs::VesselSymbolSizes s = FShape->SymbolSizes();
        d.BArrow = s.BowArrow;
        d.LArrow = s.SideArrow;
        d.Radious = s.FirstRadius;
        d.Interval = s.CircleInterval;
        d.Amount = s.CircleCount;
        return true;
    };

    using H = nvs::NavigationHooks;
    H::SetMapTimerInterval = [this](int ms) { tMap.setInterval(ms); };
    H::SetMapBackground = [this](unsigned c) {
        if (fcad) fcad->SetBackgroundColor(c);
    };
    // Returns true only once the colour was handed to an existing layer; a missing canvas and an
    // unknown layer name both give false.
    H::SetMainLayerColor = [this](const std::string& layer, unsigned c) {
        const int id = fcad ? fcad->FindLayer(layer) : -1;
        if (id < 0) return false;
        fcad->SetLayerColor(id, c);
        return true;
    };
    H::SetMainLayerPenWidth = [this](const std::string& layer, int w) {
        const int id = fcad ? fcad->FindLayer(layer) : -1;
        if (id < 0) return false;
        fcad->SetLayerPenWidth(id, w);
        return true;
    };
    H::RepaintMainMap = [this] {
        if (fcad) fcad->Repaint();
    };
    H::SetBareMapMode = [this](bool bare) {
        // The casts give the braced list one element type, without which the loop could not deduce
        // it.
        for (QWidget* w : {static_cast<QWidget*>(tRealtime), static_cast<QWidget*>(tDraw),
                           static_cast<QWidget*>(tShape), pRealtime})
            w->setVisible(!bare);
        menuBar()->setVisible(!bare);
    };
    // An empty name stands for both cases without a log: no position receiver, or logging switched
    // off.
    H::PositionLogFileName = [this] { return ZGPS1 && ZGPS1->LogEnabled ? ZGPS1->LogFileName : std::string(); };
    // An open sounder port is not enough; the echogram timer must be running as well.
    H::EchogramRunning = [this] { return ZSENSOR && ZSENSOR->Active() && tEchogram.isActive(); };
    H::SounderFormat = [this] { return ReadRealtimeInputs().sounderFormat; };
    BindBareMapExit();

    using R = nvs::RealtimeHooks;
    R::RealtimeRunning = [this] { return realtimeRunning_; };
    R::PressStart = [this] { bRealtimeClick(); };
    R::SaveProject = [this] { Save1Click(); };
    // While this lock is set, Deletetracksselected1Click returns at once; bSelectTracksClick lifts
    // it again.
    R::LockTrackDeletion = [this] { TrackDeleteLocked = true; };
    R::SounderFormat = [this] { return ReadRealtimeInputs().sounderFormat; };
    R::SounderPortOpen = [this] { return ZSENSOR != nullptr && ZSENSOR->Active(); };
    // Gives the colour chosen in the navigation settings window if that window exists, otherwise
    // the stored one. Like the format hooks, it refreshes inputs_ on the way.
    R::MapBackgroundColor = [this] { return ReadRealtimeInputs().mapColor; };
    R::SetEchogramInterval = [this](int ms) { tEchogram.setInterval(ms); };
    R::ShowNtripClient = [this] {
        if (frmNTRIPSettings == nullptr) return;
        // The client writes corrections to the position receiver's open port.
        frmNTRIPSettings->SetGpsSerialPort(ZGPS1 ? ZGPS1->PortHandle() : nullptr,
                                           ZGPS1 ? TNorvikSerialGPS::PortNameFromNumber(ZGPS1->Port) : std::string());
        // The position is passed on only from a fix that is still current, together with the time
        // until which it counts as current, so the client is never given an outdated one from
        // here.
        if (FixCurrent())
            frmNTRIPSettings->SetVesselPosition(Position.State().latitude, Position.State().longitude,
                                                Position.State().altitude,
                                                static_cast<std::uint64_t>(OwnFixAge.CurrentUntil()));
        frmNTRIPSettings->OpenedFromMenu = true;
        // Qt applies a change of modality only to a hidden window, so this has to come before
        // show().
        frmNTRIPSettings->setWindowModality(Qt::ApplicationModal);
        frmNTRIPSettings->show();
    };
}

// The datum and projection fields the settings window's parameters and the loop's texts have
// in common, side by side: both directions walk this one list, so a field is carried both
// ways or neither.
namespace {
// Pointers to members rather than values, so one row serves any pair of objects and can be read or
// written in either direction.
struct GeodeticTextField {
    std::string nvs::GeodeticParameters::*parameters;
    std::string nvs::GeodeticTexts::*texts;
};
// A text field added to both structures needs a row here. Without it GeodeticTextsOf leaves the
// text at its default and GeodeticParametersWith keeps the old parameter. The projection switches
// are not text and are carried separately by those two methods.
constexpr GeodeticTextField kGeodeticTextFields[] = {
    {&nvs::GeodeticParameters::semiMajorAxis, &nvs::GeodeticTexts::semiMajorAxis},
    {&nvs::GeodeticParameters::flattening, &nvs::GeodeticTexts::flattening},
    {&nvs::GeodeticParameters::scalePpm, &nvs::GeodeticTexts::scalePpm},
    {&nvs::GeodeticParameters::rotationX, &nvs::GeodeticTexts::rotationX},
    {&nvs::GeodeticParameters::rotationY, &nvs::GeodeticTexts::rotationY},
    {&nvs::GeodeticParameters::rotationZ, &nvs::GeodeticTexts::rotationZ},
    {&nvs::GeodeticParameters::shiftX, &nvs::GeodeticTexts::shiftX},
    {&nvs::GeodeticParameters::shiftY, &nvs::GeodeticTexts::shiftY},
    {&nvs::GeodeticParameters::shiftZ, &nvs::GeodeticTexts::shiftZ},
    {&nvs::GeodeticParameters::centralMeridian, &nvs::GeodeticTexts::centralMeridian},
    {&nvs::GeodeticParameters::referenceLatitude, &nvs::GeodeticTexts::referenceLatitude},
    {&nvs::GeodeticParameters::scaleFactor, &nvs::GeodeticTexts::scaleFactor},
    {&nvs::GeodeticParameters::falseEasting, &nvs::GeodeticTexts::falseEasting},
    {&nvs::GeodeticParameters::falseNorthing, &nvs::GeodeticTexts::falseNorthing},
    {&nvs::GeodeticParameters::lccParallel1, &nvs::GeodeticTexts::lccParallel1},
    {&nvs::GeodeticParameters::lccParallel2, &nvs::GeodeticTexts::lccParallel2},
    {&nvs::GeodeticParameters::lccScale, &nvs::GeodeticTexts::lccScale},
    {&nvs::GeodeticParameters::lccOriginLatitude, &nvs::GeodeticTexts::lccOriginLatitude},
    {&nvs::GeodeticParameters::lccCentralMeridian, &nvs::GeodeticTexts::lccCentralMeridian},
    {&nvs::GeodeticParameters::lccFalseEasting, &nvs::GeodeticTexts::lccFalseEasting},
    {&nvs::GeodeticParameters::lccFalseNorthing, &nvs::GeodeticTexts::lccFalseNorthing},
};
}  // namespace

nvs::GeodeticTexts TFNav::GeodeticTextsOf(const nvs::GeodeticParameters& p) {
    nvs::GeodeticTexts t;
    for (const GeodeticTextField& f : kGeodeticTextFields) t.*f.texts = p.*f.parameters;
    t.useLambert = p.useLcc;
    t.lambertOneParallel = p.lambert1;
    return t;
}

// p is taken by value as the base: whatever the table and the switches do not cover comes back as
// it was passed in. GeodesyShown relies on this to keep the datum's name.
nvs::GeodeticParameters TFNav::GeodeticParametersWith(nvs::GeodeticParameters p, const nvs::GeodeticTexts& t) {
    for (const GeodeticTextField& f : kGeodeticTextFields) p.*f.parameters = t.*f.texts;
    p.useLcc = t.useLambert;
    // The texts know only Lambert or not, so the two projection switches always come out opposite:
    // parameters with both off return from a round trip with useTm on.
    p.useTm = !t.useLambert;
    p.lambert1 = t.lambertOneParallel;
    return p;
}

nvs::GeodeticParameters TFNav::GeodesyShown() const {
    if (FGPS != nullptr) return FGPS->GeodeticParametersFromControls();
    // Without the settings window: the stored texts, with the loop's own defaults for what is
    // missing, and the datum's name and switch as stored.
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    return GeodeticParametersWith(nvs::GeodeticParametersFromSettings(ini), nvs::RealtimeInputs::FromSettings(ini).geodetic);
}

// The returned reference is to inputs_, which the next call overwrites, so a caller comparing old
// and new values must keep a copy. CurrentInputs gives the same reading without touching inputs_.
const nvs::RealtimeInputs& TFNav::ReadRealtimeInputs() {
    inputs_ = CurrentInputs();
    return inputs_;
}

nvs::RealtimeInputs TFNav::CurrentInputs() const {
    // What is stored first, then the live controls of every window that exists, each only once
    // it holds what was read from the file: a control never loaded shows the window's design
    // value, not the user's, so it never overrides what was saved. The port, sounder, gyro and
    // geodesy pages of the settings window, the offsets, the vessel shape and the navigation
    // settings are read when their windows are created; the forwarding and UDP input groups
    // when the settings window is first shown.
    nvs::RealtimeInputs in = nvs::RealtimeInputs::FromSettings(nvs::SettingsFile::Main().Ini());
    // The receivers' own port fields are not taken over here; StartProblems asks the window for
    // them through PortFields.
    if (FGPS != nullptr) {
        in.sounderEnabled = FGPS->SensorEnabled->isChecked();
        in.gyroEnabled = FGPS->GyroEnabled->isChecked();
        in.sounderFormat = FGPS->SounderFormatInForce();
        in.sounderPattern = FGPS->SounderPatternInForce();
        in.geodetic = GeodeticTextsOf(FGPS->GeodeticParametersFromControls());
    }
    // The window may exist with this group still unloaded; the stored values then stand. The null
    // test comes first because the flag is a member of the window.
    if (FGPS != nullptr && FGPS->ForwardSectionLoaded) {
        in.forwardEnabled = FGPS->cbEnableSensorForward->isChecked();
        in.forwardUseUdp = FGPS->rbForwardUDP->isChecked();
        in.forwardUdpIp = FGPS->edUDPIP->text().toStdString();
        in.forwardUdpPort = nvs::ForwardUdpPortText(FGPS->edUDPPort).toStdString();
        in.forwardSerialPort = FGPS->cbSerialPort->currentText().toStdString();
        in.forwardSerialBaud = nvs::InForceOrRefusedStored(FGPS->cbSerialBaud->lineEdit()).toStdString();
        in.forwardSensorSelect = FGPS->cbSensorSelect->currentText().toStdString();
    }
    if (FGPS != nullptr && FGPS->UdpInputSectionLoaded) {
        // The controls are named for TCP, but what they hold goes into the UDP input settings.
        in.udpInputEnabled = FGPS->cbEnableTCP->isChecked();
        in.udpInputPort = nvs::NumberField::Of(FGPS->edTCPPort)->InForceText().toStdString();
        in.udpInputAutoConnect = FGPS->cbTCPAutoConnect->isChecked();
    }
    if (Navset != nullptr) {
        in.vesselWidth = std::to_string(Navset->VesselWidthValue());
        in.trackWidth = std::to_string(Navset->TrackWidthValue());
        in.trackDistance = Number(Navset->TrackDistanceValue());
        in.depthAlert = Number(Navset->DepthAlertValue());
        in.vesselColor = Navset->VesselColor->Selected();
        // The numbering runs against intuition: picker 1 is the colour for fixed tracks and picker
        // 0 the one for float.
        in.trackColorFix = Navset->ColorTracklines1->Selected();
        in.trackColorFloat = Navset->ColorTracklines0->Selected();
        in.mapColor = Navset->fcadColor->Selected();
        in.trackLines = Navset->cLineOrDot->isChecked();
    }
    if (Offsets != nullptr) {
        // One call supplies all four values, so they belong to the same reading of the window.
        const TOffsets::OffsetValues v = Offsets->Values();
        in.draft = Number(v.draft);
        in.soundVelocity = Number(v.soundVelocity);
        in.antennaHeight = Number(v.antennaHeight);
        in.tideHeight = Number(v.tideHeight);
    }
    if (FShape != nullptr) {
        // The same sizes that ReadVesselShapeDefaults hands to the settings window, so both follow
        // the shape window's controls.
        const nvs::VesselSymbolSizes s = FShape->SymbolSizes();
        in.circleCount = std::to_string(s.CircleCount);
        in.circleRadius = Number(s.FirstRadius);
        in.circleInterval = Number(s.CircleInterval);
        in.sideArrow = Number(s.SideArrow);
        in.bowArrow = Number(s.BowArrow);
    }
    return in;
}

// Only copies the texts and colour already held in Panel to the labels; without the realtime
// window nothing is shown and Panel stays as it is.
void TFNav::ShowPanel() {
    if (fRealtime == nullptr) return;
    fRealtime->Fixed->setText(Panel.fix);
    fRealtime->Speed->setText(Panel.speed);
    fRealtime->SatelliteLabel->setText(Panel.satellites);
    fRealtime->LAntennaH->setText(Panel.antenna);
    fRealtime->LTideHt->setText(Panel.tide);
    // Packs the colour with red in the lowest byte and blue in the third: red 255, green 128, blue
    // 0 gives 255 + 128 * 256 = 33023, or 0x0080FF.
    const auto bgr = [](const QColor& c) {
        return static_cast<unsigned>(c.red()) | static_cast<unsigned>(c.green()) << 8 | static_cast<unsigned>(c.blue()) << 16;
    };
    // A colour never set is invalid in Qt and would be packed as black, so the group box keeps its
    // present colour instead.
    if (Panel.gpsColor.isValid()) TfRealtime::SetGroupColor(fRealtime->GPSGroupBox, bgr(Panel.gpsColor));
}
