/*
 * Builds a fixed-width panel of labels for other code to fill, and turns its tool buttons into
 * calls on NavigationHooks and on the other tool windows. Hooks and window pointers may be unset,
 * so each is tested before use and a button without its target does nothing or falls back. A
 * one-shot timer decides whether the low-frequency frame is shown; showing or hiding either depth
 * frame passes through eventFilter, which refits the panel's height. btHideImageIndex holds the
 * mode that btHideClick toggles.
 */
#include "tools/TfRealtime.h"
#include "tools/ReadableSheet.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "tools/ColorBox.h"
#include "tools/NavigationHooks.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfWaterfal.h"
#include "tools/ToolWindowRules.h"

TfRealtime* fRealtime = nullptr;

namespace {
// Makes a bold, centred value label that reads "---" until a first value is written. The name
// becomes the object name and is not shown.
QLabel* BigLabel(const char* name, QWidget* parent, int pointSize) {
    auto* l = new QLabel(QStringLiteral("---"), parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}
}  // namespace

void TfRealtime::SetGroupColor(QGroupBox* group, unsigned color) {
    group->setAutoFillBackground(true);
    QPalette pal = group->palette();
    const QColor face = ColorBox::ToQColor(color);
    pal.setColor(QPalette::Window, face);
    // The frame's colour is its own whatever the look: its texts are black or white, which
    // ever reads on it, not the look's text colour.
    pal.setColor(QPalette::WindowText, face.lightnessF() >= 0.45 ? QColor(Qt::black) : QColor(Qt::white));
    group->setPalette(pal);
}

TfRealtime::TfRealtime(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fRealtime"));
    setWindowTitle(QStringLiteral("Realtime Data"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);  // the white sheet keeps dark texts in every look
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Buttons appear in the order of these calls. The tool bar is the parent and owns them; the
    // returned pointer is only kept for connecting and enabling.
    auto addButton = [this](const char* name, const char* hint, const char* text) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(hint));
        b->setText(QLatin1String(text));
        ToolBar1->addWidget(b);
        return b;
    };
    btHide = addButton("btHide", "Hide Window", "[ ]");
    ToolButton2 = addButton("ToolButton2", "Navigation Settings", "+");
    ToolButton3 = addButton("ToolButton3", "GPS Settings", "-");
    ToolBar1->addSeparator();
    btOpenLogFolder = addButton("btOpenLogFolder", "Open Log Folder", "Log");
    btShowOffsets = addButton("btShowOffsets", "Show Offsets", "Ofs");
    layout->addWidget(ToolBar1);

    GPSGroupBox = new QGroupBox(QStringLiteral(" GPS Status "), this);
    GPSGroupBox->setObjectName(QStringLiteral("GPSGroupBox"));
    auto* gg = new QGridLayout(GPSGroupBox);
    Fixed = BigLabel("Fixed", GPSGroupBox, 14);
    Speed = BigLabel("Speed", GPSGroupBox, 14);
    SatelliteLabel = BigLabel("SatelliteLabel", GPSGroupBox, 14);
    LAntennaH = BigLabel("LAntennaH", GPSGroupBox, 14);
    LTideHt = BigLabel("LTideHt", GPSGroupBox, 14);
    // The array copies the label pointers, so the labels must exist before it is filled. Its order
    // is the order of the rows on screen.
    const std::pair<const char*, QLabel*> rows[] = {{"Fix Type", Fixed},      {"Speed", Speed},
                                                    {"Satellites", SatelliteLabel}, {"Antenna Ht.", LAntennaH},
                                                    {"Tide Ht.", LTideHt}};
    int row = 0;
    for (const auto& [caption, label] : rows) {
        gg->addWidget(new QLabel(QLatin1String(caption), GPSGroupBox), row, 0);
        gg->addWidget(label, row, 1);
        ++row;
    }
    layout->addWidget(GPSGroupBox);

    DepthFrameHi = new QGroupBox(QStringLiteral(" Depth (High Freq.) "), this);
    DepthFrameHi->setObjectName(QStringLiteral("DepthFrameHi"));
    SetGroupColor(DepthFrameHi, 0x00FF00);
    lDepthHi = BigLabel("lDepthHi", DepthFrameHi, 28);
    (new QVBoxLayout(DepthFrameHi))->addWidget(lDepthHi);
    layout->addWidget(DepthFrameHi);

    DepthFrameLo = new QGroupBox(QStringLiteral(" Depth (Low Freq.) "), this);
    DepthFrameLo->setObjectName(QStringLiteral("DepthFrameLo"));
    // Blue is the high byte, so 0x00FFFF is full red plus full green: yellow, not cyan.
    SetGroupColor(DepthFrameLo, 0x00FFFF);
    lDepthLo = BigLabel("lDepthLo", DepthFrameLo, 28);
    (new QVBoxLayout(DepthFrameLo))->addWidget(lDepthLo);
    layout->addWidget(DepthFrameLo);
    // Takes up spare height at the bottom, so the frames keep their own size instead of spreading
    // apart.
    layout->addStretch();
    // A single border: the user does not size it; its height follows the depth frames shown.
    setFixedSize(240, kHeightWithLowFrequency);
    // The filters let the panel follow its frames even when other code shows or hides them
    // directly, without ShowLowFrequencyDepth or HideLowFrequencyDepth.
    DepthFrameHi->installEventFilter(this);
    DepthFrameLo->installEventFilter(this);

    connect(btHide, &QToolButton::clicked, this, &TfRealtime::btHideClick);
    connect(ToolButton2, &QToolButton::clicked, this, &TfRealtime::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TfRealtime::ToolButton3Click);
    connect(btOpenLogFolder, &QToolButton::clicked, this, &TfRealtime::btOpenLogFolderClick);
    connect(btShowOffsets, &QToolButton::clicked, this, &TfRealtime::btShowOffsetsClick);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setSingleShot(true);
    Timer1.setInterval(kFrameCheckDelayMs);
    connect(&Timer1, &QTimer::timeout, this, &TfRealtime::Timer1Timer);
    // The delay counts from construction, so the check runs whether or not the panel has been
    // opened by then.
    Timer1.start();
    nvs::KeepTextsReadable(this);
}

void TfRealtime::FormCreate() {}

void TfRealtime::FormShow() {
    nvs::RestoreFormPlacement(this, false);
    // "+" and "-" press the main window's zoom buttons; without them they cannot act.
    const bool zoom = nvs::NavigationHooks::CanZoom && nvs::NavigationHooks::CanZoom();
    // Judged again at each FormShow, so a change in CanZoom while the panel is open takes effect
    // the next time it is shown.
    ToolButton2->setEnabled(zoom);
    ToolButton3->setEnabled(zoom);
}

// Asks the hook for the format first and reads the settings file only when no hook is set, with
// "Norvik SMT" if the key is absent. A format judged Unchanged leaves the frame as it stands.
void TfRealtime::Timer1Timer() {
    const std::string format =
        nvs::NavigationHooks::SounderFormat
            ? nvs::NavigationHooks::SounderFormat()
            : nvs::SettingsFile::Main().Ini().ReadString("SENSOR COMUNICATION SETTINGS", "cSBESMessage", "Norvik SMT");
    switch (nvs::LowFrequencyRowForFormat(format)) {
        case nvs::LowFrequencyRow::Shown: ShowLowFrequencyDepth(); break;
        case nvs::LowFrequencyRow::Hidden: HideLowFrequencyDepth(); break;
        case nvs::LowFrequencyRow::Unchanged: break;
    }
    // A single-shot timer is already idle after its timeout; when this method is called directly,
    // the stop cancels the check still pending.
    Timer1.stop();
}

// isHidden, not isVisible: the frame's own state counts, whether or not the panel is shown.
void TfRealtime::ShowLowFrequencyDepth() {
    if (!DepthFrameLo->isHidden()) return;
    DepthFrameLo->show();
}

// Hiding sends HideToParent to the frame, and eventFilter then shrinks the panel, so no height is
// set here.
void TfRealtime::HideLowFrequencyDepth() {
    if (DepthFrameLo->isHidden()) return;
    DepthFrameLo->hide();
}

bool TfRealtime::eventFilter(QObject* watched, QEvent* event) {
    // The ToParent events come when a frame itself is shown or hidden, even while the panel is
    // closed. Plain Show and Hide would also come each time the whole panel opens or closes.
    if ((watched == DepthFrameHi || watched == DepthFrameLo) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        FitHeightToDepthFrames();
    // The event is passed on, not consumed, so the frame still handles it.
    return nvs::FormBase<QWidget>::eventFilter(watched, event);
}

void TfRealtime::FitHeightToDepthFrames() {
    // Each depth frame shown takes the same band: 191 pixels for none, 289 for one, 387 for both.
    // Taller where its controls need more in the look in use.
    const int shown = (DepthFrameHi->isHidden() ? 0 : 1) + (DepthFrameLo->isHidden() ? 0 : 1);
    // One frame's band is 387 - 289 = 98 pixels, so both frames give 191 + 2 * 98 = 387.
    int height = kHeightWithoutDepthFrames + shown * (kHeightWithLowFrequency - kHeightWithoutLowFrequency);
    if (layout() != nullptr) {
        // Brings the layout up to date first; otherwise the hint could still count a frame just
        // hidden or miss one just shown.
        layout()->activate();
        height = std::max(height, layout()->totalSizeHint().height());
    }
    // Only the height is fixed anew; the width stays at the constructor's 240.
    if (height != this->height()) setFixedHeight(height);
}

void TfRealtime::btHideClick() {
    using nvs::NavigationHooks;
    // The flag changes only after SetBareMapMode has run, so code called from that hook still sees
    // the mode being left. A value other than 0 or 1 does nothing.
    if (btHideImageIndex == 0) {
        if (NavigationHooks::SetBareMapMode) NavigationHooks::SetBareMapMode(true);
        if (Navset) Navset->close();  // stores its settings
        btHideImageIndex = 1;
        if (fWaterfal) fWaterfal->hide();
        // The panel stays on screen: its button is the way back to the full window.
    } else if (btHideImageIndex == 1) {
        show();
        if (NavigationHooks::SetBareMapMode) NavigationHooks::SetBareMapMode(false);
        if (Navset) Navset->show();  // reloads its settings
        btHideImageIndex = 0;
        // The waterfall window was hidden without noting whether it had been open, so it comes
        // back only if the echogram is running now.
        if (fWaterfal && NavigationHooks::EchogramRunning && NavigationHooks::EchogramRunning()) fWaterfal->show();
    }
}

void TfRealtime::ToolButton2Click() {
    if (nvs::NavigationHooks::ZoomIn) nvs::NavigationHooks::ZoomIn();
}

void TfRealtime::ToolButton3Click() {
    if (nvs::NavigationHooks::ZoomOut) nvs::NavigationHooks::ZoomOut();
}

void TfRealtime::btShowOffsetsClick() {
    if (Offsets) Offsets->show();
}

void TfRealtime::btOpenLogFolderClick() {
    // Without the hook an empty name is passed on, and DayFolderToOpen has only LogFolder to work
    // from.
    const std::string logFile =
        nvs::NavigationHooks::PositionLogFileName ? nvs::NavigationHooks::PositionLogFileName() : std::string();
    const std::string folder = nvs::DayFolderToOpen(logFile, nvs::LogFolder);
    // A folder that cannot be made is still handed to the browser, which says so itself.
    QDir().mkpath(QString::fromStdString(folder));
    // A hook that is set replaces the desktop's file browser altogether.
    if (nvs::NavigationHooks::OpenFolder)
        nvs::NavigationHooks::OpenFolder(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}
