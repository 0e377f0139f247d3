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
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "foundation/FormPlacement.h"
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

bool English() { return !nvs::Translator || nvs::Translator->CurrentLanguage() == "en"; }

QString Text(const QLineEdit* edit) { return edit->text(); }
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
    auto makeEdit = [this](const char* name, const QString& text, int maxLength) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    const auto digits = QRegularExpression(QStringLiteral("[0-9]*"));

    auto* gVessel = new QGroupBox(QStringLiteral(" Vessel Color && Width"), this);
    auto* gv = new QGridLayout(gVessel);
    VesselColor = new ColorBox(gVessel);
    VesselColor->setObjectName(QStringLiteral("VesselColor"));
    VesselColor->SetSelected(0x800000);
    VesselWidth = makeEdit("VesselWidth", QStringLiteral("2"), 2);
    VesselWidth->setValidator(new QRegularExpressionValidator(digits, VesselWidth));
    UpDown1 = new UpDown(VesselWidth, 0, 15, 1, gVessel);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    eVesselUpdateRate = makeEdit("eVesselUpdateRate", QStringLiteral("500"), 32767);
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
    TrackWidth = makeEdit("TrackWidth", QStringLiteral("2"), 2);
    UpDown2 = new UpDown(TrackWidth, 0, 15, 1, gTrack);
    UpDown2->setObjectName(QStringLiteral("UpDown2"));
    TrackDistance = makeEdit("TrackDistance", QStringLiteral("20"), 8);
    TrackDistance->setValidator(new QRegularExpressionValidator(digits, TrackDistance));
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
    edDepthAlert1 = makeEdit("edDepthAlert1", QStringLiteral("0.5"), 32767);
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
    connect(VesselWidth, &QLineEdit::textChanged, this, &TNavset::VesselWidthChange);
    connect(TrackWidth, &QLineEdit::textChanged, this, &TNavset::TrackWidthChange);
    connect(TrackDistance, &QLineEdit::textChanged, this, &TNavset::TrackDistanceChange);
    connect(edDepthAlert1, &QLineEdit::textChanged, this, &TNavset::edDepthAlert1Change);
    connect(eVesselUpdateRate, &QLineEdit::textChanged, this, &TNavset::eVesselUpdateRateChange);

    connect(VesselWidth, &QLineEdit::editingFinished, this, [this] {
        CheckFieldLeft(VesselWidth, nvs::WholeNumber(Text(VesselWidth).toStdString()).has_value(),
                       QString::number(vesselWidth_));
    });
    connect(TrackWidth, &QLineEdit::editingFinished, this, [this] {
        CheckFieldLeft(TrackWidth, nvs::WholeNumber(Text(TrackWidth).toStdString()).has_value(),
                       QString::number(trackWidth_));
    });
    connect(TrackDistance, &QLineEdit::editingFinished, this, [this] {
        CheckFieldLeft(TrackDistance, trackDistance_.TextIsGood(),
                       QString::fromStdString(nvs::IniFile::FormatFloat(trackDistance_.Value())));
    });
    connect(edDepthAlert1, &QLineEdit::editingFinished, this, [this] {
        CheckFieldLeft(edDepthAlert1, depthAlert_.TextIsGood(),
                       QString::fromStdString(nvs::IniFile::FormatFloat(depthAlert_.Value())));
    });
    connect(eVesselUpdateRate, &QLineEdit::editingFinished, this, [this] {
        const bool good = nvs::MapTimerIntervalForText(Text(eVesselUpdateRate).toStdString()).has_value();
        CheckFieldLeft(eVesselUpdateRate, good, QString::number(mapInterval_ > 0 ? mapInterval_ : 500));
    });
}

// Read at creation too: Start reads these controls, and until they hold what was stored they
// hold the design values, never the user's.
void TNavset::FormCreate() { LoadFromSettings(); }

void TNavset::FormShow() {
    nvs::RestoreFormPlacement(this, false);
    LoadFromSettings();
}

void TNavset::LoadFromSettings() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // Edits run their change handlers as typing would; colour boxes raise nothing, the maps
    // read them when they draw.
    VesselWidth->setText(QString::fromStdString(ini.ReadString(kSection, "VesselWidth", "3")));
    TrackWidth->setText(QString::fromStdString(ini.ReadString(kSection, "TrackWidth", "3")));
    TrackDistance->setText(QString::fromStdString(ini.ReadString(kSection, "TrackDistance", "20")));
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
    edDepthAlert1->setText(QString::fromStdString(ini.ReadString(kSection, "edDepthAlert", "1")));
}

void TNavset::FormCloseQuery(bool& canClose) {
    (void)canClose;
    nvs::SettingsBatch batch;
    nvs::IniFile& ini = batch.Ini();
    ini.WriteString(kSection, "VesselWidth", VesselWidth->text().toStdString());
    ini.WriteString(kSection, "TrackWidth", TrackWidth->text().toStdString());
    ini.WriteString(kSection, "TrackDistance", TrackDistance->text().toStdString());
    const auto colour = [&](ColorBox* box, const char* key) {
        if (std::find(chosenColours_.begin(), chosenColours_.end(), box) != chosenColours_.end())
            ini.WriteInteger(kSection, key, static_cast<int>(box->Selected()));
    };
    colour(VesselColor, "VesselColor");
    colour(ColorTracklines1, "ColorTracklines1");
    colour(ColorTracklines0, "ColorTracklines0");
    colour(fcadColor, "BackgroundColor");
    ini.WriteBool(kSection, "cLineOrDot", cLineOrDot->isChecked());
    ini.WriteString(kSection, "edDepthAlert", edDepthAlert1->text().toStdString());
    nvs::SaveFormPlacement(this);
}

void TNavset::FormHide() { nvs::SaveFormPlacement(this); }

void TNavset::MarkField(QLineEdit* edit, bool good) {
    edit->setStyleSheet(good ? QString() : QStringLiteral("QLineEdit { background: #FFD0D0; }"));
}

void TNavset::CheckFieldLeft(QLineEdit* edit, bool good, const QString& goodText) {
    if (good) return;
    const QString text = edit->text();
    nvs::MessageSink::Show(English() ? QStringLiteral("'%1' is not a valid number.").arg(text)
                                     : QStringLiteral("'%1' geçerli bir sayı değil.").arg(text),
                           nvs::MessageKind::Warning);
    edit->setText(goodText);
}

void TNavset::fcadColorChange() {
    if (nvs::NavigationHooks::SetMapBackground) nvs::NavigationHooks::SetMapBackground(fcadColor->Selected());
}

void TNavset::TrackWidthChange() {
    if (TrackWidth->text().isEmpty()) {
        TrackWidth->setText(QStringLiteral("2"));  // runs this handler again
        return;
    }
    const auto width = nvs::WholeNumber(TrackWidth->text().toStdString());
    MarkField(TrackWidth, width.has_value());
    if (!width) return;
    trackWidth_ = static_cast<int>(*width);
    if (!nvs::NavigationHooks::SetMainLayerPenWidth) return;
    for (const char* layer : kTrackLayers) nvs::NavigationHooks::SetMainLayerPenWidth(layer, trackWidth_);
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
    if (VesselWidth->text().isEmpty()) {
        VesselWidth->setText(QStringLiteral("2"));
        return;
    }
    const auto width = nvs::WholeNumber(VesselWidth->text().toStdString());
    MarkField(VesselWidth, width.has_value());
    if (!width) return;
    vesselWidth_ = static_cast<int>(*width);
    if (nvs::NavigationHooks::SetMainLayerPenWidth &&
        nvs::NavigationHooks::SetMainLayerPenWidth(kVesselLayer, vesselWidth_) && nvs::NavigationHooks::RepaintMainMap)
        nvs::NavigationHooks::RepaintMainMap();
}

void TNavset::VesselColorChange() {
    if (nvs::NavigationHooks::SetMainLayerColor &&
        nvs::NavigationHooks::SetMainLayerColor(kVesselLayer, VesselColor->Selected()) &&
        nvs::NavigationHooks::RepaintMainMap)
        nvs::NavigationHooks::RepaintMainMap();
}

void TNavset::edDepthAlert1Change() {
    if (edDepthAlert1->text().isEmpty()) {
        edDepthAlert1->setText(QStringLiteral("0"));
        return;
    }
    MarkField(edDepthAlert1, depthAlert_.Update(edDepthAlert1->text().toStdString()));
}

void TNavset::TrackDistanceChange() {
    if (TrackDistance->text().isEmpty()) {
        TrackDistance->setText(QStringLiteral("1"));
        return;
    }
    MarkField(TrackDistance, trackDistance_.Update(TrackDistance->text().toStdString()));
}

void TNavset::eVesselUpdateRateChange() {
    const auto interval = nvs::MapTimerIntervalForText(eVesselUpdateRate->text().toStdString());
    MarkField(eVesselUpdateRate, interval.has_value());
    if (!interval) return;  // the map timer keeps its period
    mapInterval_ = *interval;
    if (nvs::NavigationHooks::SetMapTimerInterval) nvs::NavigationHooks::SetMapTimerInterval(mapInterval_);
}
