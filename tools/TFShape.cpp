/*
 * Builds the window for the vessel symbol's sizes and the sensor points, and carries both between
 * the widgets, the values in use and the settings file. A size passes from its edit through a
 * NumberField, which accepts or refuses it, and ReadSizeFields then copies the accepted values
 * into sizes_. Sensor points live in the shared list nvs::VesselSensors: the buttons change it
 * directly, and the list box is rebuilt from it so that row and index agree. FormCreate loads the
 * stored state into widgets the constructor has made, and BitBtn1Click writes sizes and points
 * back together.
 */
#include "tools/TFShape.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/TextField.h"
#include "foundation/DecimalText.h"
#include "foundation/ExtraVessel.h"
#include "foundation/NumberField.h"
#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/LastGoodNumber.h"
#include "platform/MessageSink.h"
#include "tools/ColorBox.h"
#include "tools/SensorStore.h"
#include "tools/ToolWindowRules.h"

TFShape* FShape = nullptr;

namespace {
constexpr const char* kShape = "VESSEL_SHAPE";
// kDefaultSpacingItem is an index into this list, counted from 0, so an entry added or removed
// before "10" means changing it too.
const char* const kSpacings[] = {"0.5", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "50", "100"};
constexpr int kDefaultSpacingItem = 10;  // "10"
}  // namespace

// The order matters: the edits come first, then the number fields that wrap them, and
// ReadSizeFields last, since it reads all five size fields. The starting number given to each
// field repeats the text its edit starts with, such as 100 for edBArrow, so text and value agree
// from the beginning.
TFShape::TFShape(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FShape"));
    setWindowTitle(QStringLiteral("Vessel Geometry"));
    auto* layout = new QVBoxLayout(this);
    auto edit = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };

    auto* gShape = new QGroupBox(QStringLiteral("Vessel Shape"), this);
    auto* gs = new QGridLayout(gShape);
    edAmount = edit("edAmount", QStringLiteral("2"));
    edRadious = edit("edRadious", QStringLiteral("10"));
    edInterval = edit("edInterval", QStringLiteral("10"));
    edLArrow = edit("edLArrow", QStringLiteral("10"));
    edBArrow = edit("edBArrow", QStringLiteral("100"));
    const std::pair<const char*, QLineEdit*> fields[] = {{"Total number of circles", edAmount},
                                                         {"Radious of first circle", edRadious},
                                                         {"Offset to next circle", edInterval},
                                                         {"Arrow's sideward length", edLArrow},
                                                         {"Arrow's longitudal length", edBArrow}};
    int row = 0;
    for (const auto& [caption, field] : fields) {
        gs->addWidget(new QLabel(QLatin1String(caption), gShape), row, 0);
        gs->addWidget(field, row, 1);
        ++row;
    }
    auto* gSpacing = new QGroupBox(QStringLiteral("Runline Spacing"), gShape);
    cRunlineSpacing = new QComboBox(gSpacing);
    cRunlineSpacing->setObjectName(QStringLiteral("cRunlineSpacing"));
    cRunlineSpacing->setEditable(true);
    // The user may type a spacing that is not in the list; NoInsert keeps such a text from being
    // added as an item.
    cRunlineSpacing->setInsertPolicy(QComboBox::NoInsert);
    for (const char* s : kSpacings) cRunlineSpacing->addItem(QLatin1String(s));
    cRunlineSpacing->setCurrentIndex(kDefaultSpacingItem);
    (new QVBoxLayout(gSpacing))->addWidget(cRunlineSpacing);
    gs->addWidget(gSpacing, row++, 0, 1, 2);
    layout->addWidget(gShape);

    auto* gSensors = new QGroupBox(QStringLiteral("Sensor Points"), this);
    auto* gp = new QGridLayout(gSensors);
    edSensorName = edit("edSensorName", QStringLiteral("Transducer"));
    nvs::MarkAsText(edSensorName);
    edSensorX = edit("edSensorX", QStringLiteral("0.0"));
    edSensorY = edit("edSensorY", QStringLiteral("0.0"));
    cbSensorColor = new ColorBox(gSensors);
    cbSensorColor->setObjectName(QStringLiteral("cbSensorColor"));
    cbSensorColor->SetSelected(0xFF0000);
    cbSensorVisible = new QCheckBox(QStringLiteral("Visible"), gSensors);
    cbSensorVisible->setObjectName(QStringLiteral("cbSensorVisible"));
    cbSensorVisible->setChecked(true);
    gp->addWidget(new QLabel(QStringLiteral("Name"), gSensors), 0, 0);
    gp->addWidget(edSensorName, 0, 1);
    gp->addWidget(new QLabel(QStringLiteral("X Offset (Stbd +)"), gSensors), 1, 0);
    gp->addWidget(edSensorX, 1, 1);
    gp->addWidget(new QLabel(QStringLiteral("Y Offset (Bow +)"), gSensors), 2, 0);
    gp->addWidget(edSensorY, 2, 1);
    gp->addWidget(new QLabel(QStringLiteral("Color"), gSensors), 3, 0);
    gp->addWidget(cbSensorColor, 3, 1);
    gp->addWidget(cbSensorVisible, 4, 1);
    auto* buttons = new QHBoxLayout;
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnAddSensor = button("btnAddSensor", "Add");
    btnUpdateSensor = button("btnUpdateSensor", "Update");
    btnDeleteSensor = button("btnDeleteSensor", "Delete");
    buttons->addWidget(btnAddSensor);
    buttons->addWidget(btnUpdateSensor);
    buttons->addWidget(btnDeleteSensor);
    gp->addLayout(buttons, 5, 0, 1, 2);
    lbSensors = new QListWidget(gSensors);
    lbSensors->setObjectName(QStringLiteral("lbSensors"));
    gp->addWidget(lbSensors, 6, 0, 1, 2);
    cbShowSensorLabels = new QCheckBox(QStringLiteral("Show Sensor Labels"), gSensors);
    cbShowSensorLabels->setObjectName(QStringLiteral("cbShowSensorLabels"));
    cbShowSensorLabels->setChecked(true);
    gp->addWidget(cbShowSensorLabels, 7, 0, 1, 2);
    layout->addWidget(gSensors);

    auto* bottom = new QHBoxLayout;
    bDefault = button("bDefault", "Default");
    // Qt takes a single '&' in a button's text as a shortcut mark, so the pair shows as one '&'.
    BitBtn1 = button("BitBtn1", "Save && Hide");
    BitBtn1->setText(QStringLiteral("Save && Hide"));
    bottom->addWidget(bDefault);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    layout->addLayout(bottom);
    resize(400, 560);

    connect(btnAddSensor, &QPushButton::clicked, this, &TFShape::btnAddSensorClick);
    connect(btnUpdateSensor, &QPushButton::clicked, this, &TFShape::btnUpdateSensorClick);
    connect(btnDeleteSensor, &QPushButton::clicked, this, &TFShape::btnDeleteSensorClick);
    // itemClicked comes from the user's click alone; a row set from code, as after an update, does
    // not refill the fields.
    connect(lbSensors, &QListWidget::itemClicked, this, &TFShape::lbSensorsClick);
    // toggled also fires when code changes the box. Clicking a sensor in the list can therefore
    // run cbSensorVisibleClick, which then writes back the same value just read from that sensor.
    connect(cbSensorVisible, &QCheckBox::toggled, this, &TFShape::cbSensorVisibleClick);
    connect(cbShowSensorLabels, &QCheckBox::toggled, this, &TFShape::cbShowSensorLabelsClick);
    // The preset follows the user's typing and choosing only; restoring the stored item does
    // not overwrite the stored sizes.
    // Choosing an item runs the preset even when it is the spacing already in force.
    connect(cRunlineSpacing, &QComboBox::activated, this, [this] {
        // A spacing that is refused leaves the sizes alone. Should the Accepted signal have run
        // the preset already, a second run fills in the same figures.
        if (spacing_->Finish()) cRunlineSpacingChange();
    });
    connect(bDefault, &QPushButton::clicked, this, &TFShape::bDefaultClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFShape::BitBtn1Click);

    using nvs::NumberField;
    const QString m = QStringLiteral("m");
    // Makes one size field in metres, from 0 to the largest symbol size. All of them report to the
    // same slot, which reads every size again, so no field needs a handler of its own.
    auto size = [this, &m](QLineEdit* e, const char* name, double initial) {
        auto* f = (new NumberField(e, QLatin1String(name), m, initial, 0.0, nvs::kLargestSymbolSize, this))
                      ->FinishedByItsEdit();
        connect(f, &NumberField::Accepted, this, &TFShape::ReadSizeFields);
        return f;
    };
    // A count, so it has no unit, takes whole numbers and has its own upper limit.
    amount_ = (new NumberField(edAmount, QStringLiteral("Total number of circles"), QString(), 2, 0,
                               nvs::kMostRangeCircles, this))
                  ->WholeNumbers()
                  ->FinishedByItsEdit();
    connect(amount_, &NumberField::Accepted, this, &TFShape::ReadSizeFields);
    radius_ = size(edRadious, "Radious of first circle", 10);
    interval_ = size(edInterval, "Offset to next circle", 10);
    sideArrow_ = size(edLArrow, "Arrow's sideward length", 10);
    bowArrow_ = size(edBArrow, "Arrow's longitudal length", 100);
    spacing_ = (new NumberField(cRunlineSpacing->lineEdit(), QStringLiteral("Runline Spacing"), m, 10,
                                nvs::kSmallestRunlineSpacing, nvs::kLargestRunlineSpacing, this))
                   ->FinishedByItsEdit();
    // A typed spacing reaches the preset this way, a chosen item through the activated signal
    // above.
    connect(spacing_, &NumberField::Accepted, this, &TFShape::cRunlineSpacingChange);
    sensorX_ = (new NumberField(edSensorX, QStringLiteral("X Offset (Stbd +)"), m, 0, -nvs::kLargestSensorOffset,
                                nvs::kLargestSensorOffset, this))
                   ->FinishedByItsEdit();
    sensorY_ = (new NumberField(edSensorY, QStringLiteral("Y Offset (Bow +)"), m, 0, -nvs::kLargestSensorOffset,
                                nvs::kLargestSensorOffset, this))
                   ->FinishedByItsEdit();
    // Remembers that an offset was refused until the user types in an offset field again.
    // textEdited is sent for typing and not for text set by code, so a field that changes its own
    // text does not wipe the mark. SensorOffsetsAccepted reads it.
    for (NumberField* f : {sensorX_, sensorY_}) {
        connect(f, &NumberField::Refused, this, [this] { offsetRefused_ = true; });
        connect(f->Edit(), &QLineEdit::textEdited, this, [this] { offsetRefused_ = false; });
    }
    // Gives sizes_ the starting values, so it is filled even before FormCreate has read the
    // settings.
    ReadSizeFields();
}

// Needs the fields made by the constructor. The fallback for each missing key equals the starting
// value given there: 2 circles, 10 for the lengths and 100 for the bow arrow.
void TFShape::FormCreate() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    // A stored size beyond its field's range is not drawn: the field's default stays in force,
    // the user is told, and the file keeps the stored text until "Save && Hide".
    amount_->LoadStored(QString::number(ini.ReadInteger(kShape, "Number of circles", 2)));
    // Reads the stored number and turns it back into text, because LoadStored takes the text a
    // field would show.
    auto decimal = [&ini](const char* key, double fallback) {
        return QString::fromStdString(nvs::IniFile::FormatFloat(ini.ReadFloat(kShape, key, fallback)));
    };
    radius_->LoadStored(decimal("Radious of first circle", 10));
    // The keys must match those in BitBtn1Click letter for letter, this odd spelling included;
    // changing one side alone would lose the user's stored size.
    interval_->LoadStored(decimal("Cirecle offset interval", 10));
    sideArrow_->LoadStored(decimal("Left right offset of arrow", 10));
    bowArrow_->LoadStored(decimal("Arrow length to bow", 100));
    // Run once after all the size fields are loaded, so sizes_ is complete whatever each load did
    // by itself.
    ReadSizeFields();
    const QString spacing = QString::fromStdString(ini.ReadString(kShape, "Runline Spacing", "10"));
    const int item = cRunlineSpacing->findText(spacing, Qt::MatchExactly);
    {
        QSignalBlocker block(cRunlineSpacing);
        cRunlineSpacing->setCurrentIndex(item >= 0 ? item : kDefaultSpacingItem);
    }
    // Takes the text the combo box shows, so it has to come after the item is set above.
    spacing_->LoadStored(cRunlineSpacing->currentText());
    // The list box is drawn from nvs::VesselSensors, so the points must be loaded before it is
    // refreshed.
    LoadSensors();
    RefreshSensorList();
}

// Reads the fields' accepted values, not the text of the edits, so a half-typed number does not
// reach sizes_. Slots call it after a change to any one size, and copying all five each time keeps
// them in step.
void TFShape::ReadSizeFields() {
    sizes_.CircleCount = amount_->IntValue();
    sizes_.FirstRadius = radius_->Value();
    sizes_.CircleInterval = interval_->Value();
    sizes_.SideArrow = sideArrow_->Value();
    sizes_.BowArrow = bowArrow_->Value();
}

void TFShape::LoadSensors() {
    const nvs::SensorSet set = nvs::LoadSensorSet(nvs::SettingsFile::Main().Ini());
    if (set.RefusedCount > 0)
        nvs::MessageSink::Show(QStringLiteral("The settings file lists %1 sensor points; at most %2 are kept. %3: "
                                              "those stored in a section of their own.")
                                   .arg(set.RefusedCount)
                                   .arg(nvs::kMostSensorPoints)
                                   .arg(set.Sensors.size() == 1
                                            ? QStringLiteral("1 sensor point was read")
                                            : QStringLiteral("%1 sensor points were read").arg(set.Sensors.size())),
                               nvs::MessageKind::Warning);
    // Replaces the whole shared list; points added since the last save are gone if this runs
    // again.
    nvs::VesselSensors = set.Sensors;
    nvs::ShowSensorLabels = set.ShowLabels;
    nvs::ActiveTrackingSensor = set.ActiveTrackingSensor;
    // May fire toggled and so run cbShowSensorLabelsClick, which only stores the value already set
    // above.
    cbShowSensorLabels->setChecked(set.ShowLabels);
}

// Writes the shared list, not the sensor fields: a point typed in but not added is not saved.
void TFShape::SaveSensors() {
    nvs::ShowSensorLabels = cbShowSensorLabels->isChecked();
    nvs::SensorSet set;
    set.Sensors = nvs::VesselSensors;
    set.ShowLabels = nvs::ShowSensorLabels;
    // Nothing in this window changes this value by hand; it is passed along so that saving the set
    // keeps it.
    set.ActiveTrackingSensor = nvs::ActiveTrackingSensor;
    // From BitBtn1Click this batch opens and ends inside that method's own batch, which is still
    // open when this one goes out of scope.
    nvs::SettingsBatch batch;
    nvs::SaveSensorSet(batch.Ini(), set);
}

// Rebuilds every row in the order of the shared list. Clearing drops the current row, so a caller
// that wants to keep the selection must set it again.
void TFShape::RefreshSensorList() {
    lbSensors->clear();
    for (const nvs::VesselSensor& s : nvs::VesselSensors)
        lbSensors->addItem(QString::fromStdString(nvs::SensorListLine(s)));
}

// Returns the row as an index into nvs::VesselSensors, or -1 for no selection. The row is also
// held against the size of that list, because the list is shared and could be shorter than the box
// drawn from it.
int TFShape::SelectedIndex() const {
    const int row = lbSensors->currentRow();
    return row >= 0 && row < lbSensors->count() && row < static_cast<int>(nvs::VesselSensors.size()) ? row : -1;
}

// The offsets are the fields' accepted values, so callers run SensorOffsetsAccepted first;
// otherwise a number still being typed would be passed over. MarkerSize has no widget here and
// keeps its default.
nvs::VesselSensor TFShape::PointFromFields() const {
    nvs::VesselSensor s;
    s.Name = edSensorName->text().toStdString();
    s.OffsetX = sensorX_->Value();
    s.OffsetY = sensorY_->Value();
    s.Color = cbSensorColor->Selected();
    s.Visible = cbSensorVisible->isChecked();
    return s;
}

// Both fields are finished before the results are joined: a direct && would skip Y once X had
// failed, and its text would go unchecked.
bool TFShape::SensorOffsetsAccepted() {
    // Clicking the button may have left an offset field already: its refusal was said then,
    // and the point waits for an offset the user means.
    const bool x = sensorX_->Finish();
    const bool y = sensorY_->Finish();
    const bool accepted = x && y && !offsetRefused_;
    // Cleared after the two Finish calls, as these can raise it too. The mark thus stops one
    // click; the next is judged by what the fields then hold.
    offsetRefused_ = false;
    return accepted;
}

// Each check returns before anything is changed, so a refused click leaves both the list and the
// typed fields as they were.
void TFShape::btnAddSensorClick() {
    if (!SensorOffsetsAccepted()) return;
    if (edSensorName->text().trimmed().isEmpty()) {
        nvs::MessageSink::Show(QStringLiteral("Please enter a sensor name."));
        return;
    }
    if (nvs::VesselSensors.size() >= static_cast<size_t>(nvs::kMostSensorPoints)) {
        nvs::MessageSink::Show(QStringLiteral("At most %1 sensor points can be kept.").arg(nvs::kMostSensorPoints));
        return;
    }
    nvs::VesselSensors.push_back(PointFromFields());
    RefreshSensorList();
    // Name and offsets are reset for the next point, while colour and visibility stay as chosen.
    // The refresh has also dropped the selection, so changing the Visible box now does not touch
    // the point just added.
    edSensorName->clear();
    sensorX_->Put(QStringLiteral("0.0"));
    sensorY_->Put(QStringLiteral("0.0"));
}

void TFShape::btnUpdateSensorClick() {
    const int index = SelectedIndex();
    if (index < 0) {
        nvs::MessageSink::Show(QStringLiteral("Please select a sensor to update."));
        return;
    }
    if (!SensorOffsetsAccepted()) return;
    if (edSensorName->text().trimmed().isEmpty()) {
        nvs::MessageSink::Show(QStringLiteral("Please enter a sensor name."));
        return;
    }
    if (nvs::VesselSensors.size() >= static_cast<size_t>(nvs::kMostSensorPoints)) {
        nvs::MessageSink::Show(QStringLiteral("At most %1 sensor points can be kept.").arg(nvs::kMostSensorPoints));
        return;
    }
    nvs::VesselSensor updated = PointFromFields();
    // PointFromFields cannot know the marker size, so it is carried over from the old point;
    // without this line an update would reset it to the default.
    updated.MarkerSize = nvs::VesselSensors[static_cast<size_t>(index)].MarkerSize;
    nvs::VesselSensors[static_cast<size_t>(index)] = updated;
    RefreshSensorList();
    // The refresh dropped the selection. The number of points is unchanged, so the same index is
    // still the updated point, and a further update or delete acts on it.
    lbSensors->setCurrentRow(index);
}

void TFShape::btnDeleteSensorClick() {
    const int index = SelectedIndex();
    if (index < 0) {
        nvs::MessageSink::Show(QStringLiteral("Please select a sensor to delete."));
        return;
    }
    // SelectedIndex has held the index against this list, so it names an existing point. Those
    // after it move up by one, and the refresh brings the rows back in line.
    nvs::VesselSensors.erase(nvs::VesselSensors.begin() + index);
    RefreshSensorList();
    edSensorName->clear();
    sensorX_->Put(QStringLiteral("0.0"));
    sensorY_->Put(QStringLiteral("0.0"));
}

// Offsets go into the fields with 2 decimals: a stored 1.234 shows as 1.23, and the point itself
// keeps 1.234 as long as it is only looked at.
void TFShape::lbSensorsClick() {
    const int index = SelectedIndex();
    if (index < 0) return;
    // A copy, so the values shown stay as read even if setting a widget runs a slot that changes
    // the shared list.
    const nvs::VesselSensor s = nvs::VesselSensors[static_cast<size_t>(index)];
    edSensorName->setText(QString::fromStdString(s.Name));
    // A point read from an older settings file may lie beyond the offsets' range: the field
    // says so and keeps the value in force, and the point itself stays as stored until updated.
    sensorX_->Put(QString::fromStdString(nvs::FixedText(s.OffsetX, 2)));
    sensorY_->Put(QString::fromStdString(nvs::FixedText(s.OffsetY, 2)));
    // Must follow the two Put calls: a refusal they cause, or one left from the point edited
    // before, is not an offset the user typed for this point.
    offsetRefused_ = false;
    cbSensorColor->SetSelected(s.Color);
    cbSensorVisible->setChecked(s.Visible);
}

// With a sensor selected, the box acts on it at once, without Update. With none selected it only
// sets what the next added point will take.
void TFShape::cbSensorVisibleClick() {
    const int index = SelectedIndex();
    if (index < 0) return;
    nvs::VesselSensors[static_cast<size_t>(index)].Visible = cbSensorVisible->isChecked();
    RefreshSensorList();
    lbSensors->setCurrentRow(index);
}

// Takes effect in the shared flag straight away; the settings file follows when SaveSensors runs.
void TFShape::cbShowSensorLabelsClick() { nvs::ShowSensorLabels = cbShowSensorLabels->isChecked(); }

void TFShape::cRunlineSpacingChange() {
    // The spacing in force, finished and accepted: its range keeps every size it fills within
    // the sizes' own range.
    const double s = spacing_->Value();
    // A spacing of 5 puts "5.00" into the first radius, the circle offset and the sideward arrow,
    // and "50.00" into the bow arrow. The number of circles is left as it is.
    const QString side = QString::fromStdString(nvs::FixedText(s, 2));
    radius_->Put(side);
    interval_->Put(side);
    sideArrow_->Put(side);
    bowArrow_->Put(QString::fromStdString(nvs::FixedText(10 * s, 2)));
}

// Ends with 2 circles, three sizes of 10.00 and a bow arrow of 100.00. Sensor points are not
// touched, and the settings file stays as it is until BitBtn1Click.
void TFShape::bDefaultClick() {
    {
        // The item is set quietly; the spacing field gets the new text from the Put below.
        QSignalBlocker block(cRunlineSpacing);
        cRunlineSpacing->setCurrentIndex(kDefaultSpacingItem);
    }
    amount_->Put(QStringLiteral("2"));
    // The preset runs even when "10" was already the spacing in force.
    if (spacing_->Put(cRunlineSpacing->currentText())) cRunlineSpacingChange();
}

void TFShape::BitBtn1Click() {
    // Every size finished first: one refused stays on screen with its message, nothing saved.
    for (nvs::NumberField* f : {amount_, radius_, interval_, sideArrow_, bowArrow_, spacing_})
        if (!f->Finish()) return;
    {
        // The inner block ends the batch before the window hides.
        nvs::SettingsBatch batch;  // shape and sensors in one write
        nvs::IniFile& ini = batch.Ini();
        // The texts of the edits are stored, not the numbers. That is sound only because every
        // field was finished just before, so each text has been accepted.
        ini.WriteString(kShape, "Number of circles", edAmount->text().toStdString());
        ini.WriteString(kShape, "Cirecle offset interval", edInterval->text().toStdString());
        ini.WriteString(kShape, "Radious of first circle", edRadious->text().toStdString());
        ini.WriteString(kShape, "Arrow length to bow", edBArrow->text().toStdString());
        ini.WriteString(kShape, "Left right offset of arrow", edLArrow->text().toStdString());
        ini.WriteString(kShape, "Runline Spacing", cRunlineSpacing->currentText().toStdString());
        SaveSensors();
    }
    hide();
}

// It keeps no placement: first shown clear of the main window's bars and of the other
// windows' first places, then where it was left.
void TFShape::FormShow() { nvs::RestorePlaceAndSize(this); }
