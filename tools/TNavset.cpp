#include "tools/TNavset.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

#include "foundation/ExtraVessel.h"
#include "foundation/FormPlacement.h"
#include "foundation/NumberField.h"
#include "foundation/SettingsFile.h"
#include "foundation/TranslationDictionary.h"
#include "platform/MessageSink.h"
#include "tools/ColorBox.h"
#include "tools/NavigationHooks.h"
#include "tools/ToolWindowRules.h"
#include "tools/UpDown.h"

TNavset* Navset = nullptr;

namespace {
constexpr const char* kSection = "NAVIGATION_SETTINGS";
const std::string kVesselLayer = "~~Norvik Vessel";
const char* const kTrackLayers[] = {"track_fix", "track_float", "track_nofix"};
// The colours the window is built with, also given when nothing is stored: the map starts
// white with a navy boat, green fixed and yellow float tracks.
constexpr unsigned kDesignVessel = 0x800000, kDesignBackground = 0xFFFFFF, kDesignFixed = 0x008000,
                   kDesignFloat = 0x00FFFF;

// The ranges of the numeric fields: the up-down buttons' ranges, and for the alert the
// deepest water there is.
constexpr double kLongestTrackDistance = 500;
constexpr double kSlowestUpdate = 5000;
constexpr double kDeepestAlert = 12000;
// The window's face is white in a light look, as designed; in a dark look it takes the
// look's own face. Its texts take the look's text colours either way, so no label is ever
// light on white or dark on dark.
void FaceFollowsLook(QWidget* w) {
    QPalette pal = QApplication::palette();
    if (pal.color(QPalette::Window).lightness() >= 128) pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
}

class LookFollower : public QObject {
public:
    explicit LookFollower(QWidget* window) : QObject(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationPaletteChange && watched == parent())
            FaceFollowsLook(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

TNavset::TNavset(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Navset"));
    setWindowTitle(QStringLiteral("Navigation Settings"));
    setAutoFillBackground(true);
    FaceFollowsLook(this);
    installEventFilter(new LookFollower(this));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // No key is swallowed by a mask or a length limit: the number rule judges what was typed
    // and says what is wrong with it.
    auto makeEdit = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };

    auto* gVessel = new QGroupBox(QStringLiteral(" Vessel Color && Width"), this);
    auto* gv = new QGridLayout(gVessel);
    VesselColor = new ColorBox(gVessel);
    VesselColor->setObjectName(QStringLiteral("VesselColor"));
    VesselColor->SetSelected(0x800000);
    VesselWidth = makeEdit("VesselWidth", QStringLiteral("2"));
    UpDown1 = new UpDown(VesselWidth, 0, 15, 1, gVessel);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    eVesselUpdateRate = makeEdit("eVesselUpdateRate", QStringLiteral("500"));
    UpDown4 = new UpDown(eVesselUpdateRate, 0, 5000, 50, gVessel);
    UpDown4->setObjectName(QStringLiteral("UpDown4"));
    gv->addWidget(VesselColor, 0, 0);
    gv->addWidget(VesselWidth, 0, 1);
    gv->addWidget(UpDown1, 0, 2);
    gv->addWidget(new QLabel(QStringLiteral("Update Rate (ms)"), gVessel), 1, 0);
    gv->addWidget(eVesselUpdateRate, 1, 1);
    gv->addWidget(UpDown4, 1, 2);
    layout->addWidget(gVessel);

    auto* gBack = new QGroupBox(QStringLiteral("Background Color"), this);
    auto* gb = new QVBoxLayout(gBack);
    fcadColor = new ColorBox(gBack);
    fcadColor->setObjectName(QStringLiteral("fcadColor"));
    fcadColor->SetSelected(0xFFFFFF);
    gb->addWidget(fcadColor);
    layout->addWidget(gBack);

    auto* gTrack = new QGroupBox(QStringLiteral(" Track Lines (Fixed/Float)"), this);
    auto* gt = new QGridLayout(gTrack);
    ColorTracklines1 = new ColorBox(gTrack);
    ColorTracklines1->setObjectName(QStringLiteral("ColorTracklines1"));
    ColorTracklines1->SetSelected(0x008000);
    ColorTracklines0 = new ColorBox(gTrack);
    ColorTracklines0->setObjectName(QStringLiteral("ColorTracklines0"));
    ColorTracklines0->SetSelected(0x00FFFF);
    TrackWidth = makeEdit("TrackWidth", QStringLiteral("2"));
    UpDown2 = new UpDown(TrackWidth, 0, 15, 1, gTrack);
    UpDown2->setObjectName(QStringLiteral("UpDown2"));
    TrackDistance = makeEdit("TrackDistance", QStringLiteral("20"));
    UpDown3 = new UpDown(TrackDistance, 0, 500, 1, gTrack);
    UpDown3->setObjectName(QStringLiteral("UpDown3"));
    cLineOrDot = new QCheckBox(QStringLiteral("Draw as Line"), gTrack);
    cLineOrDot->setObjectName(QStringLiteral("cLineOrDot"));
    gt->addWidget(ColorTracklines1, 0, 0, 1, 3);
    gt->addWidget(ColorTracklines0, 1, 0, 1, 3);
    gt->addWidget(new QLabel(QStringLiteral("Wid."), gTrack), 2, 0);
    gt->addWidget(TrackWidth, 2, 1);
    gt->addWidget(UpDown2, 2, 2);
    gt->addWidget(new QLabel(QStringLiteral("Dist (m)"), gTrack), 3, 0);
    gt->addWidget(TrackDistance, 3, 1);
    gt->addWidget(UpDown3, 3, 2);
    gt->addWidget(cLineOrDot, 4, 0, 1, 3);
    layout->addWidget(gTrack);

    auto* gAlert = new QGroupBox(QStringLiteral("Alert"), this);
    auto* ga = new QGridLayout(gAlert);
    edDepthAlert1 = makeEdit("edDepthAlert1", QStringLiteral("0.5"));
    ga->addWidget(new QLabel(QStringLiteral("Shallow Water"), gAlert), 0, 0);
    ga->addWidget(edDepthAlert1, 0, 1);
    ga->addWidget(new QLabel(QStringLiteral("m"), gAlert), 0, 2);
    layout->addWidget(gAlert);
    layout->addStretch();
    setFixedSize(185, 296);

    for (ColorBox* box : {VesselColor, fcadColor, ColorTracklines1, ColorTracklines0})
        connect(box, &ColorBox::Changed, this, [this, box] {
            if (std::find(chosenColours_.begin(), chosenColours_.end(), box) == chosenColours_.end())
                chosenColours_.push_back(box);
        });
    connect(VesselColor, &ColorBox::Changed, this, &TNavset::VesselColorChange);
    connect(fcadColor, &ColorBox::Changed, this, &TNavset::fcadColorChange);
    connect(ColorTracklines1, &ColorBox::Changed, this, &TNavset::ColorTracklines1Change);
    connect(ColorTracklines0, &ColorBox::Changed, this, &TNavset::ColorTracklines0Change);
    // Each value applies when its field is finished and accepted (Enter, leaving it, an arrow
    // button), never keystroke by keystroke.
    using nvs::NumberField;
    auto field = [this](QLineEdit* e, const char* name, const QString& unit, double initial, double highest) {
        return (new NumberField(e, QLatin1String(name), unit, initial, 0, highest, this))->FinishedByItsEdit();
    };
    vesselWidth_ = field(VesselWidth, "Vessel width", QString(), 2, nvs::kWidestPen)->WholeNumbers();
    trackWidth_ = field(TrackWidth, "Track width", QString(), 2, nvs::kWidestPen)->WholeNumbers();
    trackDistance_ = field(TrackDistance, "Track distance", QStringLiteral("m"), 20, kLongestTrackDistance);
    depthAlert_ = field(edDepthAlert1, "Shallow water alert", QStringLiteral("m"), 0.5, kDeepestAlert);
    updateRate_ = field(eVesselUpdateRate, "Update rate", QStringLiteral("ms"), 500, kSlowestUpdate)->WholeNumbers();
    connect(vesselWidth_, &NumberField::Accepted, this, &TNavset::VesselWidthChange);
    connect(trackWidth_, &NumberField::Accepted, this, &TNavset::TrackWidthChange);
    connect(trackDistance_, &NumberField::Accepted, this, &TNavset::TrackDistanceChange);
    connect(depthAlert_, &NumberField::Accepted, this, &TNavset::edDepthAlert1Change);
    connect(updateRate_, &NumberField::Accepted, this, &TNavset::eVesselUpdateRateChange);
}

int TNavset::VesselWidthValue() const { return vesselWidth_->IntValue(); }
int TNavset::TrackWidthValue() const { return trackWidth_->IntValue(); }
double TNavset::TrackDistanceValue() const { return trackDistance_->Value(); }
double TNavset::DepthAlertValue() const { return depthAlert_->Value(); }

// Read at creation too: Start reads these controls, and until they hold what was stored they
// hold the design values, never the user's.
void TNavset::FormCreate() { LoadFromSettings(); }

void TNavset::FormShow() {
    nvs::RestoreFormPlacement(this, false);
    LoadFromSettings();
}

void TNavset::LoadFromSettings() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // A stored value in force is applied as a finished one would be; one out of its field's range
    // is said and leaves the value in force (the file keeps it until the window stores again).
    // Colour boxes raise nothing, the maps read them when they draw.
    if (vesselWidth_->LoadStored(QString::fromStdString(ini.ReadString(kSection, "VesselWidth", "3"))))
        VesselWidthChange();
    if (trackWidth_->LoadStored(QString::fromStdString(ini.ReadString(kSection, "TrackWidth", "3"))))
        TrackWidthChange();
    trackDistance_->LoadStored(QString::fromStdString(ini.ReadString(kSection, "TrackDistance", "20")));
    const struct {
        ColorBox* box;
        const char* key;
        unsigned design;
    } colours[] = {{VesselColor, "VesselColor", kDesignVessel},
                   {ColorTracklines1, "ColorTracklines1", kDesignFixed},
                   {ColorTracklines0, "ColorTracklines0", kDesignFloat},
                   {fcadColor, "BackgroundColor", kDesignBackground}};
    for (const auto& c : colours) {
        const bool stored = ini.ValueExists(kSection, c.key);
        c.box->SetSelected(static_cast<unsigned>(ini.ReadInteger(kSection, c.key, static_cast<int>(c.design))));
        if (stored && std::find(chosenColours_.begin(), chosenColours_.end(), c.box) == chosenColours_.end())
            chosenColours_.push_back(c.box);
    }
    cLineOrDot->setChecked(ini.ReadBool(kSection, "cLineOrDot", true));
    depthAlert_->LoadStored(QString::fromStdString(ini.ReadString(kSection, "edDepthAlert", "1")));
}

void TNavset::FormCloseQuery(bool& canClose) {
    (void)canClose;
    // Closing finishes every field: what is stored is what is in force.
    for (nvs::NumberField* f : {vesselWidth_, trackWidth_, trackDistance_, depthAlert_, updateRate_}) f->Finish();
    nvs::SettingsBatch batch;
    nvs::IniFile& ini = batch.Ini();
    // A stored value that was refused stays in the file until the surveyor finishes one.
    ini.WriteString(kSection, "VesselWidth", vesselWidth_->TextToStore().toStdString());
    ini.WriteString(kSection, "TrackWidth", trackWidth_->TextToStore().toStdString());
    ini.WriteString(kSection, "TrackDistance", trackDistance_->TextToStore().toStdString());
    const auto colour = [&](ColorBox* box, const char* key) {
        if (std::find(chosenColours_.begin(), chosenColours_.end(), box) != chosenColours_.end())
            ini.WriteInteger(kSection, key, static_cast<int>(box->Selected()));
    };
    colour(VesselColor, "VesselColor");
    colour(ColorTracklines1, "ColorTracklines1");
    colour(ColorTracklines0, "ColorTracklines0");
    colour(fcadColor, "BackgroundColor");
    ini.WriteBool(kSection, "cLineOrDot", cLineOrDot->isChecked());
    ini.WriteString(kSection, "edDepthAlert", depthAlert_->TextToStore().toStdString());
    nvs::SaveFormPlacement(this);
}

void TNavset::FormHide() { nvs::SaveFormPlacement(this); }

void TNavset::fcadColorChange() {
    if (nvs::NavigationHooks::SetMapBackground) nvs::NavigationHooks::SetMapBackground(fcadColor->Selected());
}

void TNavset::TrackWidthChange() {
    if (!nvs::NavigationHooks::SetMainLayerPenWidth) return;
    for (const char* layer : kTrackLayers) nvs::NavigationHooks::SetMainLayerPenWidth(layer, TrackWidthValue());
    if (nvs::NavigationHooks::RepaintMainMap) nvs::NavigationHooks::RepaintMainMap();
}

namespace {
void RecolourTrack(const std::string& layer, unsigned color) {
    if (nvs::NavigationHooks::SetMainLayerColor) {
        nvs::NavigationHooks::SetMainLayerColor(layer, color);
        if (nvs::NavigationHooks::RepaintMainMap) nvs::NavigationHooks::RepaintMainMap();
    }
    if (nvs::NavigationHooks::SetHelmLayerColor && nvs::NavigationHooks::SetHelmLayerColor(layer, color) &&
        nvs::NavigationHooks::RepaintHelmMap)
        nvs::NavigationHooks::RepaintHelmMap();
}
}  // namespace

void TNavset::ColorTracklines1Change() { RecolourTrack("track_fix", ColorTracklines1->Selected()); }

void TNavset::ColorTracklines0Change() { RecolourTrack("track_float", ColorTracklines0->Selected()); }

void TNavset::VesselWidthChange() {
    if (nvs::NavigationHooks::SetMainLayerPenWidth &&
        nvs::NavigationHooks::SetMainLayerPenWidth(kVesselLayer, VesselWidthValue()) &&
        nvs::NavigationHooks::RepaintMainMap)
        nvs::NavigationHooks::RepaintMainMap();
}

void TNavset::VesselColorChange() {
    if (nvs::NavigationHooks::SetMainLayerColor &&
        nvs::NavigationHooks::SetMainLayerColor(kVesselLayer, VesselColor->Selected()) &&
        nvs::NavigationHooks::RepaintMainMap)
        nvs::NavigationHooks::RepaintMainMap();
}

// The depth handler and the map timer read the values in force when they need them.
void TNavset::edDepthAlert1Change() {}

void TNavset::TrackDistanceChange() {}

void TNavset::eVesselUpdateRateChange() {
    // The value in force ("1e3" typed is 1000 ms), raised to the timer's shortest period.
    const auto interval = nvs::MapTimerIntervalForText(std::to_string(updateRate_->IntValue()));
    if (!interval) return;
    mapInterval_ = *interval;
    if (nvs::NavigationHooks::SetMapTimerInterval) nvs::NavigationHooks::SetMapTimerInterval(mapInterval_);
}
