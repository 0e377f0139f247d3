// The settings window's geodetic page: datum, Transverse Mercator and Lambert parameters,
// read once at creation and written by the save-and-lock. Each number is judged by the one
// rule when finished, against what the value means; the value in force is kept as the text
// that gave it, so what is stored is written back and compared digit for digit, and only
// an accepted text ever reaches the projection.
#include <QFormLayout>
#include <QGridLayout>
#include <algorithm>

#include "foundation/NumberField.h"
#include "foundation/SettingsFile.h"
#include "foundation/TextField.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/TFGPS.h"

namespace {
constexpr const char* kGeodetic = "GEODETIC_PARAMETERS";
}

void TFGPS::BuildGeodesyPage() {
    auto* layout = new QGridLayout(ParametersTabSheet);
    auto group = [this](const char* caption) { return new QGroupBox(QString::fromLatin1(caption), ParametersTabSheet); };
    auto edit = [](QLineEdit*& e, const char* name, const char* caption, QGroupBox* g) {
        e = new QLineEdit(g);
        e->setObjectName(QString::fromLatin1(name));
        static_cast<QFormLayout*>(g->layout())->addRow(QString::fromLatin1(caption), e);
    };
    auto check = [](QCheckBox*& c, const char* name, const char* caption, QGroupBox* g) {
        c = new QCheckBox(QString::fromLatin1(caption), g);
        c->setObjectName(QString::fromLatin1(name));
        static_cast<QFormLayout*>(g->layout())->addRow(c);
    };
    QGroupBox* gEllipsoid = group("Ellipsoid");
    new QFormLayout(gEllipsoid);
    edit(edSMA, "edSMA", "Semi Major Axis", gEllipsoid);
    edit(edIF, "edIF", "Flattening", gEllipsoid);
    edit(edNameOfDatum, "edNameOfDatum", "Name of Datum", gEllipsoid);
    check(cbUseDTP, "cbUseDTP", "Use DTP", gEllipsoid);
    cbUseDTP->setChecked(true);
    cbUseDTP->setEnabled(false);

    QGroupBox* gShift = group("Transformation Parameters from WGS-84");
    new QFormLayout(gShift);
    edit(edRX, "edRX", "X Rotation", gShift);
    edit(edRY, "edRY", "Y Rotation", gShift);
    edit(edRZ, "edRZ", "Z Rotation", gShift);
    edit(edSX, "edSX", "X Shift", gShift);
    edit(edSY, "edSY", "Y Shift", gShift);
    edit(edSZ, "edSZ", "Z Shift", gShift);
    edit(edPPM, "edPPM", "Scale Factor", gShift);

    QGroupBox* gTm = group("TM Parameters");
    new QFormLayout(gTm);
    edit(edCM, "edCM", "Central Meridian", gTm);
    edit(edRL, "edRL", "Reference Latitude", gTm);
    edit(edSF, "edSF", "Scale Factor", gTm);
    edit(edFE, "edFE", "False Easting", gTm);
    edit(edFN, "edFN", "False Northing", gTm);
    check(cbUseTMProjection, "cbUseTMProjection", "Use Projection", gTm);
    cbUseTMProjection->setChecked(true);

    QGroupBox* gLcc = group("LCC Parameters");
    new QFormLayout(gLcc);
    edit(eLCCSP1, "eLCCSP1", "Standard Parallel 1", gLcc);
    edit(eLCCSP2, "eLCCSP2", "Standard Parallel 2", gLcc);
    edit(eLCCSF, "eLCCSF", "Scale Factor", gLcc);
    edit(eLCCCP, "eLCCCP", "Central Parallel", gLcc);
    edit(eLCCM, "eLCCM", "Central Meridian", gLcc);
    edit(eLCCFE, "eLCCFE", "False Easting", gLcc);
    edit(eLCCFN, "eLCCFN", "False Norhing", gLcc);
    check(cbUseLCCProjection, "cbUseLCCProjection", "Use Projection", gLcc);
    check(cLambert1, "cLambert1", "Use Lambert 1", gLcc);

    layout->addWidget(gEllipsoid, 0, 0);
    layout->addWidget(gShift, 1, 0);
    layout->addWidget(gTm, 0, 1);
    layout->addWidget(gLcc, 1, 1);

    lGeodesyHeld = new QLabel(QStringLiteral("Realtime is running: changes of the datum and projection take effect "
                                             "at the next Start."),
                              ParametersTabSheet);
    lGeodesyHeld->setObjectName(QStringLiteral("lGeodesyHeld"));
    lGeodesyHeld->setWordWrap(true);
    lGeodesyHeld->setStyleSheet(QStringLiteral("QLabel { color: #C00000; font-weight: bold; }"));
    lGeodesyHeld->setVisible(false);
    layout->addWidget(lGeodesyHeld, 2, 0, 1, 2);

    lGeodesyUnsaved = new QLabel(ParametersTabSheet);
    lGeodesyUnsaved->setObjectName(QStringLiteral("lGeodesyUnsaved"));
    lGeodesyUnsaved->setWordWrap(true);
    lGeodesyUnsaved->setStyleSheet(QStringLiteral("QLabel { color: #C00000; font-weight: bold; }"));
    lGeodesyUnsaved->setVisible(false);
    layout->addWidget(lGeodesyUnsaved, 3, 0, 1, 2);

    connect(cbUseTMProjection, &QCheckBox::toggled, this, [this] { cbUseTMProjectionClick(); });
    connect(cbUseLCCProjection, &QCheckBox::toggled, this, [this] { cbUseLCCProjectionClick(); });
    connect(cLambert1, &QCheckBox::toggled, this, [this] { cLambert1Click(); });

    // Ranges from what each value means: every ellipsoid in use has a semi-major axis near
    // 6,378 km and a flattening near 1/298; datum rotations are a few arc-seconds, shifts a
    // few hundred metres and the scale a few ppm; a projection's scale factor lies close to
    // one; false eastings reach tens of thousands of kilometres where the zone number leads
    // the easting.
    struct Rule {
        QLineEdit* edit;
        const char* name;
        const char* unit;
        double lowest, highest;
    };
    const Rule rules[] = {
        {edSMA, "Semi Major Axis", "m", 6000000, 7000000},
        {edIF, "Flattening", "", 0, 0.01},
        {edRX, "X Rotation", "arc-seconds", -100, 100},
        {edRY, "Y Rotation", "arc-seconds", -100, 100},
        {edRZ, "Z Rotation", "arc-seconds", -100, 100},
        {edSX, "X Shift", "m", -5000, 5000},
        {edSY, "Y Shift", "m", -5000, 5000},
        {edSZ, "Z Shift", "m", -5000, 5000},
        {edPPM, "Datum Scale Factor", "ppm", -100, 100},
        {edCM, "TM Central Meridian", "degrees", -180, 180},
        {edRL, "TM Reference Latitude", "degrees", -90, 90},
        {edSF, "TM Scale Factor", "", 0.9, 1.1},
        {edFE, "TM False Easting", "m", -100000000, 100000000},
        {edFN, "TM False Northing", "m", -100000000, 100000000},
        {eLCCSP1, "LCC Standard Parallel 1", "degrees", -90, 90},
        {eLCCSP2, "LCC Standard Parallel 2", "degrees", -90, 90},
        {eLCCSF, "LCC Scale Factor", "", 0.9, 1.1},
        {eLCCCP, "LCC Central Parallel", "degrees", -90, 90},
        {eLCCM, "LCC Central Meridian", "degrees", -180, 180},
        {eLCCFE, "LCC False Easting", "m", -100000000, 100000000},
        {eLCCFN, "LCC False Northing", "m", -100000000, 100000000},
    };
    for (const Rule& r : rules) {
        // The initial value is never shown or used: a field keeps its text, and holds no value
        // until one is stored or typed.
        auto* field = (new nvs::NumberField(r.edit, QString::fromLatin1(r.name), QString::fromLatin1(r.unit),
                                            std::clamp(0.0, r.lowest, r.highest), r.lowest, r.highest, this))
                          ->KeepsText()
                          ->FinishedByItsEdit();
        // A value counts once it is finished and accepted, never keystroke by keystroke.
        connect(field, &nvs::NumberField::Accepted, this, [this] { GeodesyFieldLeft(); });
    }
    nvs::MarkAsText(edNameOfDatum);
    for (QCheckBox* c : {cbUseTMProjection, cbUseLCCProjection, cLambert1})
        connect(c, &QCheckBox::toggled, this, [this] { GeodesyFieldLeft(); });
    connect(edNameOfDatum, &QLineEdit::textChanged, this, [this] { ShowGeodesyUnsaved(); });
    connect(cbUseDTP, &QCheckBox::toggled, this, [this] { ShowGeodesyUnsaved(); });
}

void TFGPS::GeodesyFieldLeft() {
    ShowGeodesyUnsaved();
    if (const auto& edited = nvs::MainWindowLinks().GeodesyEdited) edited();
}

std::vector<std::string> TFGPS::UnsavedGeodesy() const {
    return nvs::GeodeticDifferences(GeodeticParametersFromControls(),
                                    nvs::GeodeticParametersFromSettings(nvs::SettingsFile::Main().Ini()));
}

void TFGPS::ShowGeodesyUnsaved() {
    if (lGeodesyUnsaved == nullptr) return;
    // Values used by the next Start but not stored: the next program start would go back to
    // the stored ones, and the survey's grid with it.
    const std::vector<std::string> differences = UnsavedGeodesy();
    if (differences.empty()) {
        lGeodesyUnsaved->setVisible(false);
        return;
    }
    QString list;
    for (const std::string& d : differences)
        list += (list.isEmpty() ? QString() : QStringLiteral("; ")) + QString::fromStdString(d);
    lGeodesyUnsaved->setText(Say("Not saved: ", "Kaydedilmedi: ") + list);
    lGeodesyUnsaved->setToolTip(lGeodesyUnsaved->text());
    lGeodesyUnsaved->setVisible(true);
}

void TFGPS::SetGeodesyHeld(bool held) {
    geodesyHeld_ = held;
    if (lGeodesyHeld != nullptr) lGeodesyHeld->setVisible(held);
}

void TFGPS::cbUseTMProjectionClick() { cbUseLCCProjection->setChecked(!cbUseTMProjection->isChecked()); }
void TFGPS::cbUseLCCProjectionClick() { cbUseTMProjection->setChecked(!cbUseLCCProjection->isChecked()); }
void TFGPS::cLambert1Click() {
    eLCCSP1->setEnabled(!cLambert1->isChecked());
    eLCCSP2->setEnabled(!cLambert1->isChecked());
}

namespace {
struct GeodeticEntry {
    const char* key;
    QLineEdit* TFGPS::*edit;
    QCheckBox* TFGPS::*check;
};
const GeodeticEntry kEntries[] = {
    {"SemiMajorAxis", &TFGPS::edSMA, nullptr},      {"InverseFlattening", &TFGPS::edIF, nullptr},
    {"X_Rotation", &TFGPS::edRX, nullptr},          {"Y_Rotation", &TFGPS::edRY, nullptr},
    {"Z_Rotation", &TFGPS::edRZ, nullptr},          {"X_Shift", &TFGPS::edSX, nullptr},
    {"Y_Shift", &TFGPS::edSY, nullptr},             {"Z_Shift", &TFGPS::edSZ, nullptr},
    {"Scale_PPM", &TFGPS::edPPM, nullptr},          {"Central_Meridian", &TFGPS::edCM, nullptr},
    {"Reference_Latitude", &TFGPS::edRL, nullptr},  {"Scale_Factor", &TFGPS::edSF, nullptr},
    {"False_Easting", &TFGPS::edFE, nullptr},       {"False_Northing", &TFGPS::edFN, nullptr},
    {"Use Projection", nullptr, &TFGPS::cbUseTMProjection},
    {"Use DTP", nullptr, &TFGPS::cbUseDTP},
    {"Name of Datum", &TFGPS::edNameOfDatum, nullptr},
    {"eLCCSP1", &TFGPS::eLCCSP1, nullptr},          {"eLCCSP2", &TFGPS::eLCCSP2, nullptr},
    {"eLCCSF", &TFGPS::eLCCSF, nullptr},            {"eLCCCP", &TFGPS::eLCCCP, nullptr},
    {"eLCCM", &TFGPS::eLCCM, nullptr},              {"eLCCFE", &TFGPS::eLCCFE, nullptr},
    {"eLCCFN", &TFGPS::eLCCFN, nullptr},
    {"cbUseLCCProjection", nullptr, &TFGPS::cbUseLCCProjection},
    {"cLambert1", nullptr, &TFGPS::cLambert1},
};
}  // namespace

void TFGPS::ReadGeodeticSection() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    for (const GeodeticEntry& e : kEntries) {
        if (e.edit) {
            QLineEdit* edit = this->*e.edit;
            nvs::NumberField* field = nvs::NumberField::Of(edit);
            if (field == nullptr) {
                // The datum name: a missing key empties it.
                edit->setText(QString::fromStdString(ini.ReadString(kGeodetic, e.key, std::string())));
                continue;
            }
            // A missing key leaves what is in force; a stored text that would be refused is
            // said and never reaches the projection.
            field->LoadStored(QString::fromStdString(ini.ReadString(kGeodetic, e.key, field->InForceText().toStdString())));
        } else {
            QCheckBox* box = this->*e.check;
            // Setting the state runs the box's handler, which keeps the two projections exclusive.
            box->setChecked(ReadFlag(kGeodetic, e.key, box->isChecked()));
        }
    }
}

void TFGPS::WriteGeodeticSection() {
    nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    for (const GeodeticEntry& e : kEntries) {
        if (e.edit) {
            const QLineEdit* edit = this->*e.edit;
            const nvs::NumberField* field = nvs::NumberField::Of(edit);
            // A refused stored text stays in the file until a value is accepted in its place.
            const QString text = field == nullptr ? edit->text()
                                 : field->HasValue() ? field->InForceText()
                                                     : field->LoadedText();
            ini.WriteString(kGeodetic, e.key, text.toStdString());
        } else {
            ini.WriteBool(kGeodetic, e.key, (this->*e.check)->isChecked());
        }
    }
}

QStringList TFGPS::RefusedStoredGeodesy() const {
    QStringList out;
    for (const GeodeticEntry& e : kEntries) {
        if (!e.edit) continue;
        const nvs::NumberField* field = nvs::NumberField::Of(this->*e.edit);
        if (field == nullptr || field->HasValue()) continue;
        const QString stored = field->LoadedText().trimmed();
        if (stored.isEmpty()) continue;
        out << QStringLiteral("%1 = \"%2\" (%3)")
                   .arg(QLatin1String(e.key), stored, field->RefusalText(field->LoadedText()));
    }
    return out;
}

nvs::GeodeticParameters TFGPS::GeodeticParametersFromControls() const {
    // The values in force, never a text being typed or one refused.
    auto t = [](const QLineEdit* e) {
        const nvs::NumberField* field = nvs::NumberField::Of(e);
        return (field != nullptr ? field->InForceText() : e->text()).toStdString();
    };
    nvs::GeodeticParameters p;
    p.semiMajorAxis = t(edSMA);
    p.flattening = t(edIF);
    p.rotationX = t(edRX);
    p.rotationY = t(edRY);
    p.rotationZ = t(edRZ);
    p.shiftX = t(edSX);
    p.shiftY = t(edSY);
    p.shiftZ = t(edSZ);
    p.scalePpm = t(edPPM);
    p.centralMeridian = t(edCM);
    p.referenceLatitude = t(edRL);
    p.scaleFactor = t(edSF);
    p.falseEasting = t(edFE);
    p.falseNorthing = t(edFN);
    p.useTm = cbUseTMProjection->isChecked();
    p.useDtp = cbUseDTP->isChecked();
    p.datumName = t(edNameOfDatum);
    p.lccParallel1 = t(eLCCSP1);
    p.lccParallel2 = t(eLCCSP2);
    p.lccScale = t(eLCCSF);
    p.lccOriginLatitude = t(eLCCCP);
    p.lccCentralMeridian = t(eLCCM);
    p.lccFalseEasting = t(eLCCFE);
    p.lccFalseNorthing = t(eLCCFN);
    p.useLcc = cbUseLCCProjection->isChecked();
    p.lambert1 = cLambert1->isChecked();
    return p;
}
