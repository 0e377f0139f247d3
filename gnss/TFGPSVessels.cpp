// The settings window's extra-vessel panels (boats 2, 3 and 4, sections GPS2 to GPS4): read
// on every show, written on every change once read, and passed on to the ExtraVessel records
// and the boats' map layers.
#include <QFormLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "foundation/DecimalText.h"
#include "foundation/TextField.h"
#include "foundation/ExtraVessel.h"
#include "foundation/NumberField.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/ColourChoice.h"
#include "gnss/DropDownComboBox.h"
#include "gnss/SensorForward.h"
#include "gnss/SettingsWindowLinks.h"
#include "gnss/ShortestDecimal.h"
#include "gnss/TFGPS.h"
#include "platform/MessageSink.h"

namespace {
// Panels are counted from 0 here, from 1 in the widget names and from 2 in the settings file:
// panel 0 is built as pV1 and stored under ExtraVesselSection(2). Raising this number alone is not
// enough, since Panel and BuildVesselPanel spell out the members of exactly three panels.
constexpr int kPanels = 3;

QStringList PortNames() {
    QStringList l;
    for (int i = 1; i <= 50; ++i) l << QStringLiteral("COM%1").arg(i);
    return l;
}

// The value in force of a panel's number field.
double Number(const QLineEdit* edit) { return nvs::NumberField::Of(edit)->Value(); }
// Like Number, it uses what Of returns without a null check, so it may be given only edits to
// which BuildVesselPanel has attached a NumberField.
int Whole(const QLineEdit* edit) { return nvs::NumberField::Of(edit)->IntValue(); }

QString Decimal(double v) { return QString::fromStdString(nvs::ShortestDecimal(v)); }

// A failed write of the panels is reported once, not on every keystroke, until a write succeeds.
bool g_vesselWriteReported = false;
}  // namespace

// Gathers one panel's widgets so that the loops below can treat the three panels alike. The braces
// fill VesselPanel by position, so the order here must follow its members. An index other than 0
// or 1 gives the third panel, and the pointers are usable only after BuildVesselPanel has set
// them.
TFGPS::VesselPanel TFGPS::Panel(int i) const {
    switch (i) {
    case 0:
        return {pV1, chkV1En, edV1Nm, cbV1Pt, cbV1Bd, cbxV1Cl, cbxV1Tc, edV1Wd, cbV1Sp, edV1Fw, edV1Sd, edV1R1, edV1Iv, edV1N};
    case 1:
        return {pV2, chkV2En, edV2Nm, cbV2Pt, cbV2Bd, cbxV2Cl, cbxV2Tc, edV2Wd, cbV2Sp, edV2Fw, edV2Sd, edV2R1, edV2Iv, edV2N};
    default:
        return {pV3, chkV3En, edV3Nm, cbV3Pt, cbV3Bd, cbxV3Cl, cbxV3Tc, edV3Wd, cbV3Sp, edV3Fw, edV3Sd, edV3R1, edV3Iv, edV3N};
    }
}

// Builds the group box for panel number 1 to 3, stores its widgets in this window's members, and
// attaches the number fields and the handlers for spacing and port. The other change handlers are
// connected by HookVesselControls, which needs the members set here.
QGroupBox* TFGPS::BuildVesselPanel(int number, QWidget* parent) {
    const QString d = QString::number(number);
    const int v = number + 1;
    auto* g = new QGroupBox(QStringLiteral("Vessel %1").arg(v), parent);
    g->setObjectName(QStringLiteral("pV") + d);
    auto* f = new QFormLayout(g);
    auto name = [&d](const char* a, const char* b) { return QString::fromLatin1(a) + d + QString::fromLatin1(b); };
    auto edit = [&](const char* a, const char* b, const char* caption) {
        auto* e = new QLineEdit(g);
        e->setObjectName(name(a, b));
        f->addRow(QString::fromLatin1(caption), e);
        return e;
    };
    auto* en = new QCheckBox(QStringLiteral("Enable"), g);
    en->setObjectName(name("chkV", "En"));
    f->addRow(en);
    QLineEdit* nm = edit("edV", "Nm", "Name:");
    nvs::MarkAsText(nm);
    auto* pt = new nvs::DropDownComboBox(g);
    pt->setObjectName(name("cbV", "Pt"));
    pt->setEditable(true);
    pt->setInsertPolicy(QComboBox::NoInsert);
    pt->addItems(PortNames());
    // Adding items to an empty combo box selects the first one, so without this the panel would
    // start out showing COM1 instead of no port.
    pt->setCurrentText(QString());
    nvs::MarkAsText(pt->lineEdit());  // a port name
    f->addRow(QStringLiteral("Port:"), pt);
    auto* bd = new QComboBox(g);
    bd->setObjectName(name("cbV", "Bd"));
    bd->addItems({"4800", "9600", "19200", "38400", "57600", "115200"});
    bd->setCurrentText(QStringLiteral("9600"));
    f->addRow(QStringLiteral("Baud:"), bd);
    auto* cl = new QComboBox(g);
    cl->setObjectName(name("cbxV", "Cl"));
    nvs::FillColourChoices(cl);
    nvs::SetColourChoice(cl, 255);
    f->addRow(QStringLiteral("Color:"), cl);
    auto* tc = new QComboBox(g);
    tc->setObjectName(name("cbxV", "Tc"));
    nvs::FillColourChoices(tc);
    nvs::SetColourChoice(tc, 255);
    f->addRow(QStringLiteral("Track:"), tc);
    QLineEdit* wd = edit("edV", "Wd", "Width:");
    wd->setText(QStringLiteral("2"));
    auto* sp = new QComboBox(g);
    sp->setObjectName(name("cbV", "Sp"));
    sp->setEditable(true);
    sp->setInsertPolicy(QComboBox::NoInsert);
    sp->addItem(QStringLiteral("0.5"));
    for (int i = 1; i <= 10; ++i) sp->addItem(QString::number(i));
    sp->addItems({"20", "50", "100"});
    sp->setCurrentText(QStringLiteral("10"));
    f->addRow(QStringLiteral("Shape:"), new QWidget(g));
    f->addRow(QStringLiteral("Spacing:"), sp);
    QLineEdit* fw = edit("edV", "Fw", "Fwd:");
    QLineEdit* sd = edit("edV", "Sd", "Side:");
    QLineEdit* r1 = edit("edV", "R1", "R1:");
    QLineEdit* iv = edit("edV", "Iv", "Int:");
    QLineEdit* n = edit("edV", "N", "N:");

    QComboBox** ports[] = {&cbV1Pt, &cbV2Pt, &cbV3Pt};
    // From here the index counts from 0. Each conditional below yields the member itself, not a
    // copy of it, so the assignment stores the new widget in the chosen panel's member; with
    // number 2, i is 1 and the group box lands in pV2.
    const int i = number - 1;
    (i == 0 ? pV1 : i == 1 ? pV2 : pV3) = g;
    (i == 0 ? chkV1En : i == 1 ? chkV2En : chkV3En) = en;
    (i == 0 ? edV1Nm : i == 1 ? edV2Nm : edV3Nm) = nm;
    *ports[i] = pt;
    (i == 0 ? cbV1Bd : i == 1 ? cbV2Bd : cbV3Bd) = bd;
    (i == 0 ? cbxV1Cl : i == 1 ? cbxV2Cl : cbxV3Cl) = cl;
    (i == 0 ? cbxV1Tc : i == 1 ? cbxV2Tc : cbxV3Tc) = tc;
    (i == 0 ? edV1Wd : i == 1 ? edV2Wd : edV3Wd) = wd;
    (i == 0 ? cbV1Sp : i == 1 ? cbV2Sp : cbV3Sp) = sp;
    (i == 0 ? edV1Fw : i == 1 ? edV2Fw : edV3Fw) = fw;
    (i == 0 ? edV1Sd : i == 1 ? edV2Sd : edV3Sd) = sd;
    (i == 0 ? edV1R1 : i == 1 ? edV2R1 : edV3R1) = r1;
    (i == 0 ? edV1Iv : i == 1 ? edV2Iv : edV3Iv) = iv;
    (i == 0 ? edV1N : i == 1 ? edV2N : edV3N) = n;

    // The number fields follow the one rule: judged when finished, a refusal said, the value in
    // force kept; what is in force is what the boat is drawn with and what is stored.
    using nvs::NumberField;
    const QString boat = QStringLiteral("Vessel %1 ").arg(v);
    const QString m = QStringLiteral("m");
    // The field is attached to the edit, where NumberField::Of finds it again. Loading and saving
    // rely on that for the width, the spacing, the four sizes and the number of circles.
    auto numeric = [&](QLineEdit* e, const char* what, const QString& unit, double initial, double lowest,
                      double highest) {
        return (new NumberField(e, boat + QLatin1String(what), unit, initial, lowest, highest, this))
            ->FinishedByItsEdit();
    };
    numeric(wd, "width", QString(), 2, 0, nvs::kWidestPen)->WholeNumbers();
    NumberField* spacing = numeric(sp->lineEdit(), "runline spacing", m, 10, nvs::kSmallestRunlineSpacing,
                                  nvs::kLargestRunlineSpacing);
    // Lengths of the boat's symbol, as the own boat's: an arrow's length, a circle's radius and
    // the step between circles are distances, none of them below zero.
    const double size = nvs::kLargestSymbolSize;
    numeric(fw, "bow arrow (Fwd)", m, 100, 0, size);
    numeric(sd, "side arrow (Side)", m, 10, 0, size);
    numeric(r1, "first circle radius (R1)", m, 10, 0, size);
    numeric(iv, "circle interval (Int)", m, 10, 0, size);
    numeric(n, "number of circles (N)", QString(), 2, 0, nvs::kMostRangeCircles)->WholeNumbers();

    pt->OnDropDown = [this, pt] { VesselPortDropDown(pt); };
    // Choosing an item runs the preset even when it is the spacing already in force.
    connect(sp, &QComboBox::activated, this, [this, sp, spacing] {
        if (spacing->Finish()) VesselSpacingChange(sp);
    });
    connect(spacing, &NumberField::Accepted, this, [this, sp] { VesselSpacingChange(sp); });
    // activated comes only from a pick in the list and textEdited only from typing, so
    // LoadVesselSettings can set the port's text without causing a write to the settings file.
    connect(pt, &QComboBox::activated, this, [this, pt] { VesselPortChange(pt); });
    connect(pt->lineEdit(), &QLineEdit::textEdited, this, [this, pt] { VesselPortChange(pt); });
    return g;
}

void TFGPS::BuildVesselPage() {
    auto* layout = new QVBoxLayout(FMultiGPSTab);
    VesselScrollBox = new QScrollArea(FMultiGPSTab);
    VesselScrollBox->setObjectName(QStringLiteral("VesselScrollBox"));
    VesselScrollBox->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    for (int n = 1; n <= kPanels; ++n) column->addWidget(BuildVesselPanel(n, inner));
    VesselScrollBox->setWidget(inner);
    layout->addWidget(VesselScrollBox);
}

// Connects the controls whose change means a save and an update of the map layers. Port and
// spacing are left out because BuildVesselPanel gave them handlers of their own. The number fields
// are heard through Accepted, so a half-typed size is not stored, while the name is saved at each
// change of its text. The page must have been built before this runs.
void TFGPS::HookVesselControls() {
    for (int i = 0; i < kPanels; ++i) {
        const VesselPanel p = Panel(i);
        auto changed = [this] { VesselControlChanged(); };
        connect(p.enabled, &QCheckBox::toggled, this, changed);
        connect(p.name, &QLineEdit::textChanged, this, changed);
        connect(p.baud, &QComboBox::currentIndexChanged, this, changed);
        connect(p.colour, &QComboBox::currentIndexChanged, this, changed);
        connect(p.trackColour, &QComboBox::currentIndexChanged, this, changed);
        for (QLineEdit* e : {p.width, p.forward, p.side, p.radius, p.interval, p.amount})
            connect(nvs::NumberField::Of(e), &nvs::NumberField::Accepted, this, changed);
    }
}

// Fills the panels from the settings file. Setting a widget raises the same signals as a user's
// change, so the flag stays down until the end: otherwise setting the first panel's name would
// make VesselControlChanged save the second and third panels before they had been read.
void TFGPS::LoadVesselSettings() {
    VesselPanelsLoaded = false;
    nvs::VesselShapeDefaults d;
    // A reader that reports failure may already have written part of d, so it is put back to the
    // built-in values. d supplies the sizes that a boat's own section does not hold.
    if (nvs::MainWindowLinks().ReadVesselShapeDefaults && !nvs::MainWindowLinks().ReadVesselShapeDefaults(d))
        d = nvs::VesselShapeDefaults{};
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    for (int i = 0; i < kPanels; ++i) {
        const VesselPanel p = Panel(i);
        const std::string s = nvs::ExtraVesselSection(i + 2);
        p.enabled->setChecked(nvs::ReadExtraVesselEnabled(ini, s));
        p.name->setText(QString::fromStdString(ini.ReadString(s, "Name", "Vessel " + std::to_string(i + 2))));
        p.port->setCurrentText(QString::fromStdString(ini.ReadString(s, "Port", "")));
        const int baud = p.baud->findText(QString::fromStdString(ini.ReadString(s, "BaudRate", "9600")));
        p.baud->setCurrentIndex(baud >= 0 ? baud : p.baud->findText(QStringLiteral("9600")));
        const unsigned colour = static_cast<unsigned>(ini.ReadInteger(s, "Color", 255));
        nvs::SetColourChoice(p.colour, colour);
        nvs::SetColourChoice(p.trackColour,
                             static_cast<unsigned>(ini.ReadInteger(s, "TrackColor", static_cast<int>(colour))));
        // Shown exactly as stored, so a save never rounds a boat's symbol sizes. A stored value
        // out of its field's range is said and not put in force; the file keeps it until the
        // panel is saved again.
        auto load = [](QLineEdit* e, const QString& text) { nvs::NumberField::Of(e)->LoadStored(text); };
        load(p.width, QString::number(ini.ReadInteger(s, "PenWidth", 2)));
        // Loaded before the four sizes that a spacing change can fill. Should this run
        // VesselSpacingChange, the sizes stored in the file are loaded afterwards and have the
        // last word.
        p.spacing->setCurrentText(Decimal(ini.ReadFloat(s, "RunlineSpacing", d.RunlineSpacing)));
        load(p.spacing->lineEdit(), p.spacing->currentText());
        load(p.forward, Decimal(ini.ReadFloat(s, "BArrow", d.BArrow)));
        load(p.side, Decimal(ini.ReadFloat(s, "LArrow", d.LArrow)));
        load(p.radius, Decimal(ini.ReadFloat(s, "Radious", d.Radious)));
        load(p.interval, Decimal(ini.ReadFloat(s, "Interval", d.Interval)));
        load(p.amount, QString::number(ini.ReadInteger(s, "Amount", d.Amount)));
    }
    VesselPanelsLoaded = true;
}

// Writes the three panels in full to one settings batch and copies the values in force into the
// ExtraVessels records. It does not look at VesselPanelsLoaded itself: the methods that call it
// check the flag first, because a save before loading would put the widgets' initial values over
// the stored ones.
void TFGPS::SaveVesselSettings() {
    {
        nvs::SettingsBatch batch;
        nvs::IniFile& ini = batch.Ini();
        // Boats beyond the third, which the panels do not show, keep their count.
        ini.WriteInteger("MULTI_VESSEL", "Count", std::max(ini.ReadInteger("MULTI_VESSEL", "Count", 0), kPanels));
        for (int i = 0; i < kPanels; ++i) {
            const VesselPanel p = Panel(i);
            nvs::ExtraVessel v;
            v.Enabled = p.enabled->isChecked();
            v.Name = p.name->text().toStdString();
            v.Port = p.port->currentText().toStdString();
            v.BaudRate = p.baud->currentIndex() < 0 ? "9600" : p.baud->currentText().toStdString();
            v.Color = nvs::ColourChoice(p.colour);
            v.TrackColor = nvs::ColourChoice(p.trackColour);
            v.PenWidth = Whole(p.width);
            v.RunlineSpacing = Number(p.spacing->lineEdit());
            v.BArrow = Number(p.forward);
            v.LArrow = Number(p.side);
            v.Radious = Number(p.radius);
            v.Interval = Number(p.interval);
            v.Amount = Whole(p.amount);

            const std::string s = nvs::ExtraVesselSection(i + 2);
            ini.WriteBool(s, "Enabled", v.Enabled);
            ini.WriteString(s, "Name", v.Name);
            ini.WriteString(s, "Port", v.Port);
            ini.WriteString(s, "BaudRate", v.BaudRate);
            ini.WriteInteger(s, "Color", static_cast<int>(v.Color));
            ini.WriteInteger(s, "TrackColor", static_cast<int>(v.TrackColor));
            ini.WriteInteger(s, "PenWidth", v.PenWidth);
            ini.WriteString(s, "RunlineSpacing", nvs::ShortestDecimal(v.RunlineSpacing));
            // A stored size that was refused stays in the file until a value is finished in its field.
            const auto size = [](const QLineEdit* e, double value) {
                const nvs::NumberField* f = nvs::NumberField::Of(e);
                return f->StoredRefused() ? f->LoadedText().toStdString() : nvs::ShortestDecimal(value);
            };
            ini.WriteString(s, "BArrow", size(p.forward, v.BArrow));
            ini.WriteString(s, "LArrow", size(p.side, v.LArrow));
            ini.WriteString(s, "Radious", size(p.radius, v.Radious));
            ini.WriteString(s, "Interval", size(p.interval, v.Interval));
            ini.WriteInteger(s, "Amount", v.Amount);

            // There may be fewer records than panels; a panel without one is stored in the file
            // and nowhere else.
            if (nvs::ExtraVessels.size() > static_cast<size_t>(i)) {
                // Copied field by field rather than as a whole: the record also holds the layer
                // numbers that VesselControlChanged finds, and assigning v would overwrite them
                // with those of a fresh ExtraVessel.
                nvs::ExtraVessel& r = nvs::ExtraVessels[static_cast<size_t>(i)];
                r.Enabled = v.Enabled;
                r.Name = v.Name;
                r.Port = v.Port;
                r.BaudRate = v.BaudRate;
                r.Color = v.Color;
                r.TrackColor = v.TrackColor;
                r.PenWidth = v.PenWidth;
                r.RunlineSpacing = v.RunlineSpacing;
                r.BArrow = v.BArrow;
                r.LArrow = v.LArrow;
                r.Radious = v.Radious;
                r.Interval = v.Interval;
                r.Amount = v.Amount;
            }
        }
        // The writing thread stores them; a failure is told once, when it is known.
        batch.Save([](const std::string& failure) {
            // An empty text means the write succeeded, which arms the message again. The lambda
            // captures nothing, so it does not depend on this window still being there when the
            // result comes.
            if (failure.empty()) {
                g_vesselWriteReported = false;
                return;
            }
            if (!g_vesselWriteReported)
                nvs::MessageSink::Show(Say("The boat settings could not be saved: ", "Tekne ayarları kaydedilemedi: ") +
                                           QString::fromStdString(failure),
                                       nvs::MessageKind::Error);
            g_vesselWriteReported = true;
        });
    }
}

// Runs after a change in the panels: saves, then brings the map layers into line. The save has to
// come first, because the colours and widths below are read from the ExtraVessels records it
// updates and not from the widgets. Without FindLayer the change is still saved, but no layer is
// touched.
void TFGPS::VesselControlChanged() {
    if (!VesselPanelsLoaded) return;
    SaveVesselSettings();
    const nvs::SettingsWindowLinks& links = nvs::MainWindowLinks();
    if (!links.FindLayer) return;
    for (size_t k = 0; k < nvs::ExtraVessels.size(); ++k) {
        nvs::ExtraVessel& r = nvs::ExtraVessels[k];
        const std::string number = std::to_string(k + 2);
        // The first record belongs to vessel 2, so k = 0 looks for ~~Vessel2 and track_vessel2. A
        // negative answer means there is no such layer, and the record then keeps the number it
        // had.
        const int vessel = links.FindLayer("~~Vessel" + number);
        if (vessel >= 0) {
            r.VesselLayerId = vessel;
            if (links.SetLayerColor) links.SetLayerColor(vessel, r.Color);
        }
        const int track = links.FindLayer("track_vessel" + number);
        if (track >= 0) {
            r.TrackLayerId = track;
            if (links.SetLayerColor) links.SetLayerColor(track, r.TrackColor);
            if (links.SetLayerPenWidth) links.SetLayerPenWidth(track, r.PenWidth);
        }
    }
    if (links.RedrawCanvas) links.RedrawCanvas();
}

// Treats the spacing as a preset for the boat's symbol: circle radius, circle interval and side
// arrow take the spacing itself, the bow arrow ten times it. A spacing of 2.5 puts 2.50 in the
// first three and 25.00 in the fourth, replacing what stood there.
void TFGPS::VesselSpacingChange(QComboBox* sender) {
    int index = -1;
    for (int i = 0; i < kPanels; ++i)
        if (Panel(i).spacing == sender) index = i;
    if (index < 0) return;
    // The spacing in force; its range keeps every size it fills within theirs.
    const double x = Number(sender->lineEdit());
    const VesselPanel p = Panel(index);
    const QString size = QString::fromStdString(nvs::FixedText(x, 2));
    for (QLineEdit* e : {p.radius, p.interval, p.side}) nvs::NumberField::Of(e)->Put(size);
    nvs::NumberField::Of(p.forward)->Put(QString::fromStdString(nvs::FixedText(10 * x, 2)));
    if (VesselPanelsLoaded) SaveVesselSettings();
}

// Writes the one Port key of the sender's boat, not the whole panel, and copies the name to the
// boat's record if there is one. It runs at each edit of the text as well as at a pick from the
// list.
void TFGPS::VesselPortChange(QComboBox* sender) {
    if (!VesselPanelsLoaded) return;
    for (int i = 0; i < kPanels; ++i) {
        if (Panel(i).port != sender) continue;
        const std::string port = sender->currentText().toStdString();
        {
            nvs::SettingsBatch batch;
            batch.Ini().WriteString(nvs::ExtraVesselSection(i + 2), "Port", port);
            batch.Save([](const std::string& failure) {
                if (!failure.empty())
                    nvs::MessageSink::Show(
                        Say("The boat settings could not be saved: ", "Tekne ayarları kaydedilemedi: ") +
                            QString::fromStdString(failure),
                        nvs::MessageKind::Error);
            });
        }
        if (nvs::ExtraVessels.size() > static_cast<size_t>(i)) nvs::ExtraVessels[static_cast<size_t>(i)].Port = port;
    }
}

// Fills the list only when it is empty. Adding the first items would select COM1, so the text
// shown before is put back, and the combo box's signals are held meanwhile to hide the passing
// change. The former blocking state is restored rather than simply cleared, in case a caller had
// already blocked them.
void TFGPS::VesselPortDropDown(QComboBox* sender) {
    if (sender->count() > 0) return;
    const QString shown = sender->currentText();
    const bool was = sender->blockSignals(true);
    sender->addItems(PortNames());
    sender->setCurrentText(shown);
    sender->blockSignals(was);
}
