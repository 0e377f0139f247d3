// The settings window's geodetic page: datum, Transverse Mercator and Lambert parameters,
// kept as the texts typed, read once at creation and written by the save-and-lock.
#include <QFormLayout>
#include <QGridLayout>

#include "foundation/SettingsFile.h"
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

    // A field counts once it is left (or Enter pressed), never keystroke by keystroke.
    for (QLineEdit* e : {edSMA, edIF, edRX, edRY, edRZ, edSX, edSY, edSZ, edPPM, edCM, edRL, edSF, edFE, edFN, eLCCSP1,
                         eLCCSP2, eLCCSF, eLCCCP, eLCCM, eLCCFE, eLCCFN})
        connect(e, &QLineEdit::editingFinished, this, [this] { GeodesyFieldLeft(); });
    for (QCheckBox* c : {cbUseTMProjection, cbUseLCCProjection, cLambert1})
        connect(c, &QCheckBox::toggled, this, [this] { GeodesyFieldLeft(); });
    // Whether the page holds what is stored is told as it is typed: it reads nothing else.
    for (QLineEdit* e : {edSMA, edIF, edRX, edRY, edRZ, edSX, edSY, edSZ, edPPM, edCM, edRL, edSF, edFE, edFN, eLCCSP1,
                         eLCCSP2, eLCCSF, eLCCCP, eLCCM, eLCCFE, eLCCFN, edNameOfDatum})
        connect(e, &QLineEdit::textChanged, this, [this] { ShowGeodesyUnsaved(); });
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
            // A missing key leaves what the edit holds, except the datum name, which empties it.
            const std::string fallback = e.edit == &TFGPS::edNameOfDatum ? std::string() : edit->text().toStdString();
            edit->setText(QString::fromStdString(ini.ReadString(kGeodetic, e.key, fallback)));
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
        if (e.edit)
            ini.WriteString(kGeodetic, e.key, (this->*e.edit)->text().toStdString());
        else
            ini.WriteBool(kGeodetic, e.key, (this->*e.check)->isChecked());
    }
}

nvs::GeodeticParameters TFGPS::GeodeticParametersFromControls() const {
    auto t = [](const QLineEdit* e) { return e->text().toStdString(); };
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
