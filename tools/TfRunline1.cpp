/*
 * Takes a route drawn on the main map, plans survey lines from it and draws them on a layer of
 * their own. bDrawRouteClick empties the old state and puts the map in drawing mode; the finished
 * points come back through SetRoute, which sets routeReady_ and generates at once. From then on an
 * accepted field or a click on a line type generates again, replacing the earlier lines. The
 * Generate button does the same and also stores the settings. Both layers are found by name, and
 * nothing is drawn while there is no main map.
 */
#include "foundation/NumberField.h"
#include "tools/TfRunline1.h"

#include "platform/ReadableTextColour.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QGuiApplication>
#include <QVBoxLayout>

#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "foundation/LastGoodNumber.h"
#include "platform/MessageSink.h"
#include "tools/NavigationHooks.h"
#include "tools/RunlineGeometry.h"

TfRunline1* fRunline1 = nullptr;

namespace {

constexpr const char* kSection = "RUNLINE";
// Blue is the high byte and red the low one, so 0xFF0000 is blue and 0x0000FF is red.
constexpr unsigned kGrey = 0x808080, kBlue = 0xFF0000, kGreen = 0x008000, kRed = 0x0000FF;
constexpr const char* kRouteLayer = "Norvik_Route";
constexpr const char* kRunlineLayer = "Norvik_Runlines";

// Splits the number from the low byte up into red, green and blue, as QColor wants them. kGreen,
// 0x008000, gives 0, 128, 0 and so "#008000"; kRed, 0x0000FF, gives 255, 0, 0 and so "#ff0000".
QString ColourName(unsigned bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF))
        .name();
}

// Null both when the hook is unset and when it has no map to give, so callers need one test. They
// ask again on each use and keep no pointer.
nvs::CanvasModel* MainMap() { return nvs::NavigationHooks::MainMap ? nvs::NavigationHooks::MainMap() : nullptr; }

// Runlines a centimetre apart at the least; a spacing or a length past a few tens of
// kilometres is a typing slip, not a survey.
constexpr double kSmallestRunlineMetres = 0.01;
constexpr double kLargestSpacing = 10000;
constexpr double kLongestRunline = 100000;

}  // namespace

TfRunline1::TfRunline1(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fRunline1"));
    setWindowTitle(QStringLiteral("Runline Generator"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);

    GroupBox1 = new QGroupBox(QStringLiteral("Step 1: Draw Route"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g1 = new QHBoxLayout(GroupBox1);
    lRouteStatus = new QLabel(GroupBox1);
    lRouteStatus->setObjectName(QStringLiteral("lRouteStatus"));
    bDrawRoute = new QPushButton(QStringLiteral("Draw Route"), GroupBox1);
    bDrawRoute->setObjectName(QStringLiteral("bDrawRoute"));
    g1->addWidget(lRouteStatus, 1);
    g1->addWidget(bDrawRoute);
    column->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("Step 2: Spacing (meters)"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* g2 = new QGridLayout(GroupBox2);
    eSpacing = new QLineEdit(QStringLiteral("10"), GroupBox2);
    eSpacing->setObjectName(QStringLiteral("eSpacing"));
    eLength = new QLineEdit(QStringLiteral("100"), GroupBox2);
    eLength->setObjectName(QStringLiteral("eLength"));
    auto* spacingLabel = new QLabel(QStringLiteral("Spacing"), GroupBox2);
    spacingLabel->setBuddy(eSpacing);
    auto* lengthLabel = new QLabel(QStringLiteral("Length"), GroupBox2);
    lengthLabel->setBuddy(eLength);
    g2->addWidget(spacingLabel, 0, 0);
    g2->addWidget(lengthLabel, 0, 1);
    g2->addWidget(eSpacing, 1, 0);
    g2->addWidget(eLength, 1, 1);
    column->addWidget(GroupBox2);

    GroupBox3 = new QGroupBox(QStringLiteral("Step 3: Line Type"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* g3 = new QHBoxLayout(GroupBox3);
    rbPerpendicular = new QRadioButton(QStringLiteral("Perpendicular"), GroupBox3);
    rbPerpendicular->setObjectName(QStringLiteral("rbPerpendicular"));
    // Radio buttons with the same parent exclude each other, so one of the two is checked from
    // here on.
    rbPerpendicular->setChecked(true);
    rbParallel = new QRadioButton(QStringLiteral("Parallel"), GroupBox3);
    rbParallel->setObjectName(QStringLiteral("rbParallel"));
    g3->addWidget(rbPerpendicular);
    g3->addWidget(rbParallel);
    column->addWidget(GroupBox3);

    GroupBox4 = new QGroupBox(QStringLiteral("Actions"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* g4 = new QHBoxLayout(GroupBox4);
    bGenerate = new QPushButton(QStringLiteral("Generate"), GroupBox4);
    bGenerate->setObjectName(QStringLiteral("bGenerate"));
    QFont bold = bGenerate->font();
    bold.setBold(true);
    bGenerate->setFont(bold);
    nvs::SetReadableTextColour(bGenerate, QColor(ColourName(kGreen)));
    bClear = new QPushButton(QStringLiteral("Clear"), GroupBox4);
    bClear->setObjectName(QStringLiteral("bClear"));
    bClose = new QPushButton(QStringLiteral("Close"), GroupBox4);
    bClose->setObjectName(QStringLiteral("bClose"));
    g4->addWidget(bGenerate);
    g4->addWidget(bClear);
    g4->addWidget(bClose);
    column->addWidget(GroupBox4);

    resize(320, 280);
    // First shown in the middle of the screen; a stored position replaces it when shown.
    nvs::SetFirstPlacement(this, nvs::FirstPlacement::Centred);
    SetStatus(QStringLiteral("No route drawn"), kGrey);

    connect(bDrawRoute, &QPushButton::clicked, this, &TfRunline1::bDrawRouteClick);
    connect(bGenerate, &QPushButton::clicked, this, &TfRunline1::bGenerateClick);
    connect(bClear, &QPushButton::clicked, this, &TfRunline1::bClearClick);
    connect(bClose, &QPushButton::clicked, this, &QWidget::close);
    // Runlines are redrawn when a field is finished and accepted, never from a half-typed value.
    auto* spacing = (new nvs::NumberField(eSpacing, QStringLiteral("Runline spacing"), QStringLiteral("m"), 10,
                                          kSmallestRunlineMetres, kLargestSpacing, this))
                        ->FinishedByItsEdit();
    auto* length = (new nvs::NumberField(eLength, QStringLiteral("Runline length"), QStringLiteral("m"), 100,
                                         kSmallestRunlineMetres, kLongestRunline, this))
                       ->FinishedByItsEdit();
    // Both handlers run only for a value within the limits given above, so they need no range test
    // of their own.
    connect(spacing, &nvs::NumberField::Accepted, this, &TfRunline1::eSpacingChange);
    connect(length, &nvs::NumberField::Accepted, this, &TfRunline1::eLengthChange);
    // clicked, not toggled: setChecked in FormCreate emits no clicked, and a switch of type
    // toggles both buttons, which would generate twice.
    connect(rbPerpendicular, &QRadioButton::clicked, this, &TfRunline1::rbPerpendicularClick);
    connect(rbParallel, &QRadioButton::clicked, this, &TfRunline1::rbParallelClick);
}

// Restores the fields and the line type but no route, so the form starts as not ready and waits
// for one to be drawn.
void TfRunline1::FormCreate() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    nvs::NumberField::Of(eSpacing)->LoadStored(QString::fromStdString(ini.ReadString(kSection, "Spacing", "10")));
    nvs::NumberField::Of(eLength)->LoadStored(QString::fromStdString(ini.ReadString(kSection, "Length", "100")));
    const bool perpendicular = ini.ReadBool(kSection, "Perpendicular", true);
    rbPerpendicular->setChecked(perpendicular);
    // Needed when Parallel was stored: an exclusive group refuses to uncheck its checked button,
    // so the line above changes nothing and checking this one moves the choice.
    rbParallel->setChecked(!perpendicular);
    routeReady_ = false;
    SetStatus(QStringLiteral("No route drawn"), kGrey);
}

void TfRunline1::FormShow() { nvs::RestorePlaceAndSize(this); }

void TfRunline1::SetStatus(const QString& text, unsigned color) {
    lRouteStatus->setText(text);
    nvs::SetReadableTextColour(lRouteStatus, QColor(ColourName(color)));
}

// The old route goes before the map is looked at. With routeReady_ false, changing a field or the
// line type while drawing cannot bring back runlines of the previous route.
void TfRunline1::bDrawRouteClick() {
    ClearRunlines();
    route_.clear();
    routeReady_ = false;
    nvs::CanvasModel* map = MainMap();
    if (map == nullptr) return;
    // A negative id means there is no such layer yet. An existing one is emptied and used again,
    // so a single route stands on it.
    int id = map->FindLayer(kRouteLayer);
    if (id >= 0)
        map->DeleteLayerShapes(id);
    else
        id = map->AddLayer(kRouteLayer);
    // New shapes go to the current layer, so this must be set before the user starts to draw.
    map->CurrentLayer = id;
    map->DrawMode = 5;
    map->KeepDrawMode = false;
    SetStatus(QStringLiteral("Drawing... (right-click to finish)"), kBlue);
    map->Invalidate();
}

// A route needs two points to have a direction. With one point the status turns red and nothing is
// generated; with five it reads "Route: 5 points" and the runlines follow at once with the values
// in force.
void TfRunline1::SetRoute(const std::vector<nvs::TNPoint2>& route) {
    route_ = route;
    routeReady_ = route_.size() >= 2;
    if (!routeReady_) {
        SetStatus(QStringLiteral("Need at least 2 points"), kRed);
        return;
    }
    SetStatus(QStringLiteral("Route: %1 points").arg(route_.size()), kGreen);
    GenerateRunlines();
}

void TfRunline1::GenerateRunlines() {
    // Tested here as well, because the method is public and can be called without going through
    // routeReady_.
    if (route_.size() < 2) return;
    // The values in force, whatever is half typed in the fields.
    const QString spacingText = nvs::NumberField::Of(eSpacing)->InForceText();
    const QString lengthText = nvs::NumberField::Of(eLength)->InForceText();
    nvs::AppendEventLog("Runlines generated - Spacing: " + spacingText.toStdString() +
                            ", Length: " + lengthText.toStdString(),
                        nvs::EventsLogPath());
    // The numbers drive the geometry; the texts read above serve the log and the warning, so these
    // show the values in the form the field holds them.
    const double spacing = nvs::NumberField::Of(eSpacing)->Value();
    const double length = nvs::NumberField::Of(eLength)->Value();
    nvs::CanvasModel* map = MainMap();
    if (map == nullptr) return;

    // The layer is looked up by name every time: a project loaded since the last
    // generation renumbers the layers, and a kept id would then name another layer.
    runlineLayer_ = map->FindLayer(kRunlineLayer);
    if (runlineLayer_ < 0) {
        // Adding a layer makes it the current one; the user's next shapes belong where they
        // went before, not among the runlines.
        const int current = map->CurrentLayer;
        runlineLayer_ = map->AddLayer(kRunlineLayer);
        map->CurrentLayer = current;
    }
    // Each run replaces the last one, so repeated runs do not pile up lines. The layer itself
    // stays.
    map->DeleteLayerShapes(runlineLayer_);
    // The route is copied in as the first shape, so a plan of 20 lines leaves 21 polylines on the
    // layer, and clearing the layer removes this copy too.
    map->AddPolyline(route_, runlineLayer_, 0);

    // Works on plain points without touching the map. With Perpendicular unchecked the plan is for
    // parallel lines.
    const nvs::RunlinePlan plan = nvs::PlanRunlines(route_, spacing, length, rbPerpendicular->isChecked());
    map->ReserveShapes(plan.lines.size());
    for (const std::vector<nvs::TNPoint2>& line : plan.lines) map->AddPolyline(line, runlineLayer_, 0);
    map->Invalidate();
    // Told after the drawing, so the lines that fit are already on the map. The two texts fill %1
    // and %2 in one call, so a text holding a percent mark could not be taken for a later place.
    if (plan.capped)
        nvs::MessageSink::Show(QStringLiteral("Spacing %1 m with length %2 m asks for %3 runlines; only the first %4 are "
                                              "drawn. Choose a larger spacing.")
                                   .arg(spacingText, lengthText)
                                   .arg(static_cast<qulonglong>(plan.wanted))
                                   .arg(static_cast<qulonglong>(plan.lines.size())),
                               nvs::MessageKind::Warning);
}

void TfRunline1::ClearRunlines() {
    // -1 means this form has no runline layer yet, so runlines that came with a loaded project are
    // left alone until the first generation.
    if (runlineLayer_ == -1) return;
    nvs::CanvasModel* map = MainMap();
    if (map == nullptr) return;
    // By name, for the same reason as in GenerateRunlines: an id kept across a project load
    // could name a layer of the surveyor's own.
    runlineLayer_ = map->FindLayer(kRunlineLayer);
    if (runlineLayer_ < 0) {
        // Any negative answer is brought back to -1, the one value the test at the top knows.
        runlineLayer_ = -1;
        return;
    }
    map->DeleteLayerShapes(runlineLayer_);
    map->Invalidate();
}

// Unlike the field and line type handlers, which stay silent without a route, the button says what
// is missing.
void TfRunline1::bGenerateClick() {
    if (!routeReady_) {
        nvs::MessageSink::Show(QStringLiteral("Please draw a route first."), nvs::MessageKind::Information);
        return;
    }
    // Fields typed and not yet finished are judged now; a refused one generates and stores nothing.
    for (QLineEdit* e : {eSpacing, eLength})
        if (!nvs::NumberField::Of(e)->Finish()) return;
    // Comes after both fields have passed Finish, so the values in force are the ones the user
    // sees.
    GenerateRunlines();
    // The only place where this form stores its settings; changes made in the fields or the line
    // type redraw without being kept.
    nvs::SettingsBatch batch;
    // The text is stored, not the number, and FormCreate hands it back to LoadStored in the same
    // form.
    batch.Ini().WriteString(kSection, "Spacing", eSpacing->text().toStdString());
    batch.Ini().WriteString(kSection, "Length", eLength->text().toStdString());
    batch.Ini().WriteBool(kSection, "Perpendicular", rbPerpendicular->isChecked());
    // The batch's end hands the file to the writing thread; a failure is told when it is known.
}

// Without a route there is nothing to redraw; the new value is simply in force when SetRoute next
// generates.
void TfRunline1::eSpacingChange() {
    if (routeReady_) GenerateRunlines();
}

void TfRunline1::eLengthChange() {
    if (routeReady_) GenerateRunlines();
}

// The clicked button is already checked when this runs, so GenerateRunlines reads the new type
// from it.
void TfRunline1::rbPerpendicularClick() {
    if (routeReady_) GenerateRunlines();
}

void TfRunline1::rbParallelClick() {
    if (routeReady_) GenerateRunlines();
}

// Empties the runline layer and forgets the points, so Generate asks for a new route. The shapes
// on the route layer are not touched here; bDrawRouteClick empties that one.
void TfRunline1::bClearClick() {
    ClearRunlines();
    route_.clear();
    routeReady_ = false;
    SetStatus(QStringLiteral("No route drawn"), kGrey);
}
