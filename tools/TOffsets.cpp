#include "tools/TOffsets.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <optional>

#include "foundation/TextField.h"
#include "foundation/FormPlacement.h"
#include "foundation/LastGoodNumber.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "platform/MessageSink.h"
#include "tools/MessageLanguage.h"
#include "foundation/NumberField.h"
#include "tools/OffsetsCheck.h"
#include "tools/RealtimeHooks.h"
#include "tools/TfSVP.h"

TOffsets* Offsets = nullptr;

namespace {

constexpr char kSection[] = "ECHOSOUNDER_OFFSETS";

// The pole as the surveyor measures it: antenna on top, transducer at the foot, the water
// line between; A from the transducer up to the water, C from the water up to the antenna,
// B the whole pole, so that A + C = B.
QPixmap PoleSketch() {
    QPixmap pixmap(100, 129);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 70, 100, 59, QColor(0xC8, 0xE6, 0xFF));
    p.setPen(QPen(QColor(0x00, 0x50, 0xA0), 2));
    p.drawLine(0, 70, 100, 70);  // water line
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(30, 14, 30, 116);  // pole
    p.setBrush(Qt::gray);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QPoint(30, 10), 7, 5);   // antenna
    p.drawRect(24, 116, 12, 8);            // transducer
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    auto dimension = [&](int x, int y0, int y1, const char* name) {
        p.drawLine(x, y0, x, y1);
        p.drawLine(x - 3, y0, x + 3, y0);
        p.drawLine(x - 3, y1, x + 3, y1);
        p.drawText(x + 4, (y0 + y1) / 2 + 4, QString::fromLatin1(name));
    };
    dimension(50, 70, 120, "A");
    dimension(80, 10, 120, "B");
    dimension(50, 10, 70, "C");
    return pixmap;
}

}  // namespace

TOffsets::TOffsets(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Offsets"));
    setWindowTitle(QStringLiteral("Offsets Essential for Post Processing / Recovery"));
    resize(489, 185);

    pSketch = new QWidget(this);
    pSketch->setObjectName(QStringLiteral("pSketch"));
    pSketch->setGeometry(4, 4, 104, 133);
    Image1 = new QLabel(pSketch);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, 100, 129);
    Image1->setPixmap(PoleSketch());

    auto label = [this](const QString& text, int x, int y, int w = 60) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, y, w, 21);
        return l;
    };
    auto edit = [this](const char* name, int x, int y, int w) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, w, 21);
        e->installEventFilter(this);
        return e;
    };
    // Numbers on the left, names on the right.
    label(QStringLiteral("A"), 116, 6, 20);
    OffsetA = edit("OffsetA", 160, 6, 70);
    label(QStringLiteral("m"), 234, 6, 30);
    label(QStringLiteral("B"), 116, 30, 20);
    OffsetB = edit("OffsetB", 160, 30, 70);
    label(QStringLiteral("m"), 234, 30, 30);
    label(QStringLiteral("C"), 116, 54, 20);
    OffsetC = edit("OffsetC", 160, 54, 70);
    label(QStringLiteral("m"), 234, 54, 30);
    label(QStringLiteral("SV"), 116, 78, 40);
    SV = edit("SV", 160, 78, 70);
    label(QStringLiteral("m/s"), 234, 78, 30);
    label(QStringLiteral("Tide Ht"), 116, 102, 44);
    TideHt = edit("TideHt", 160, 102, 70);
    label(QStringLiteral("m"), 234, 102, 30);
    label(QStringLiteral("Location"), 270, 6, 64);
    Location = edit("Location", 336, 6, 148);
    label(QStringLiteral("Vessel"), 270, 30, 64);
    SurveyBoat = edit("SurveyBoat", 336, 30, 148);
    label(QStringLiteral("Surveyor"), 270, 54, 64);
    Surveyor = edit("Surveyor", 336, 54, 148);
    // Words that head the survey files.
    for (QLineEdit* e : {Location, SurveyBoat, Surveyor}) nvs::MarkAsText(e);
    label(QStringLiteral("Date and Time (UTC)"), 270, 80, 200);
    time = label(QStringLiteral("Time"), 270, 102, 210);
    time->setObjectName(QStringLiteral("time"));
    lPole = label(QString(), 116, 126, 368);
    lPole->setObjectName(QStringLiteral("lPole"));
    lPole->setStyleSheet(QStringLiteral("QLabel { color: #a04000; }"));

    auto button = [this](const char* name, const QString& caption, int x, int y, int w) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, w, 28);
        return b;
    };
    bSVP = button("bSVP", QStringLiteral("Sound Velocity Profile"), 4, 150, 150);
    BitBtn1 = button("BitBtn1", QStringLiteral("Realtime"), 160, 150, 100);
    bNTRIPShow = button("bNTRIPShow", QStringLiteral("NTRIP Client"), 266, 150, 110);
    BitBtn3 = button("BitBtn3", QStringLiteral("Cancel"), 382, 150, 100);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &TOffsets::BitBtn3Click);

    connect(bSVP, &QPushButton::clicked, this, &TOffsets::bSVPClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TOffsets::BitBtn1Click);
    connect(bNTRIPShow, &QPushButton::clicked, this, &TOffsets::bNTRIPShowClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TOffsets::BitBtn3Click);
    draft_ = new nvs::NumberField(OffsetA, QStringLiteral("Transducer draft (A)"), QStringLiteral("m"), 0.0, 0.0,
                                  kHighestDraft, this);
    transducerToAntenna_ = new nvs::NumberField(OffsetB, QStringLiteral("Transducer - antenna offset (B)"),
                                                QStringLiteral("m"), 0.0, 0.0, kHighestTransducerToAntenna, this);
    antennaHeight_ = new nvs::NumberField(OffsetC, QStringLiteral("Antenna height above water (C)"),
                                          QStringLiteral("m"), 0.0, 0.0, kHighestAntennaHeight, this);
    soundVelocity_ = new nvs::NumberField(SV, QStringLiteral("Sound velocity (SV)"), QStringLiteral("m/s"),
                                          kStartSoundVelocity, kLowestSoundVelocity, kHighestSoundVelocity, this);
    tideHeight_ = new nvs::NumberField(TideHt, QStringLiteral("Tide height"), QStringLiteral("m"), 0.0, kLowestTide,
                                       kHighestTide, this);
    const std::pair<nvs::NumberField*, const char*> storedAs[] = {{draft_, "Offset A"},
                                                                   {transducerToAntenna_, "Offset B"},
                                                                   {antennaHeight_, "Offset C"},
                                                                   {soundVelocity_, "SV"},
                                                                   {tideHeight_, "Tide Height"}};
    for (const auto& [field, key] : storedAs) {
        field->StoredAs(QLatin1String(key));
        // A value finished in the field takes the place of the refused stored one.
        connect(field, &nvs::NumberField::Accepted, this, [this, f = field] { refusedStored_.remove(f); });
    }
    // Enter (or the on-screen keypad's Enter) finishes a value.
    for (QLineEdit* e : {OffsetA, OffsetB, OffsetC, SV, TideHt})
        connect(e, &QLineEdit::returnPressed, this, [this, e] { CheckOnExit(e); });

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TOffsets::Timer1Timer);
    Timer1.start();
}

void TOffsets::FormCreate() { LoadFromSettings(); }

void TOffsets::LoadFromSettings() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    const std::pair<QLineEdit*, const char*> keys[] = {
        {OffsetA, "Offset A"}, {OffsetB, "Offset B"},     {OffsetC, "Offset C"},
        {SV, "SV"},            {TideHt, "Tide Height"},   {Surveyor, "Surveyor"},
        {SurveyBoat, "SurveyBoat"}, {Location, "SurveyLocation"}};
    refusedStored_.clear();
    for (const auto& [edit, key] : keys) {
        const QString text = QString::fromStdString(ini.ReadString(kSection, key, ""));
        nvs::NumberField* field = NumberOf(edit);
        if (field == nullptr) {
            edit->setText(text);
        } else if (text.trimmed().isEmpty()) {
            // Nothing stored: the field stays empty until the surveyor fills it.
            field->Load(text);
        } else {
            // A stored value that is no number, or out of its range, is said now, naming the
            // key, the text and the range, and never used: the value in force stays.
            const QString refusal = field->RefusalText(text);
            if (!field->LoadStored(text))
                refusedStored_.insert(field, QStringLiteral("The settings file holds %1 under \"%2\", which was "
                                                            "not taken: %3")
                                                 .arg(text.trimmed(), QLatin1String(key), refusal));
        }
    }
    poleA_ = draft_->Value();
    poleB_ = transducerToAntenna_->Value();
    poleC_ = antennaHeight_->Value();
    for (QLineEdit* edit : {OffsetA, OffsetB, OffsetC}) edit->setProperty("poleWaiting", false);
    lPole->clear();
}

TOffsets::OffsetValues TOffsets::Values() const {
    return {poleA_, soundVelocity_->Value(), poleC_, tideHeight_->Value()};
}

bool TOffsets::IsPoleField(const nvs::NumberField* field) const {
    return field == draft_ || field == transducerToAntenna_ || field == antennaHeight_;
}

TOffsets::PoleLengths TOffsets::PoleAsTyped() const {
    const auto typed = [](const nvs::NumberField* field, double inForce) {
        if (!field->TextIsGood()) return inForce;
        const std::optional<double> v = nvs::LastGoodNumber::Parse(field->Edit()->text().toStdString());
        return v ? *v : inForce;
    };
    return {typed(draft_, poleA_), typed(transducerToAntenna_, poleB_), typed(antennaHeight_, poleC_)};
}

bool TOffsets::JudgePole() {
    const PoleLengths p = PoleAsTyped();
    if (nvs::OffsetsCheck::PoleAgrees(p.a, p.b, p.c)) {
        poleA_ = p.a;
        poleB_ = p.b;
        poleC_ = p.c;
    }
    const std::pair<nvs::NumberField*, double> pole[] = {
        {draft_, poleA_}, {transducerToAntenna_, poleB_}, {antennaHeight_, poleC_}};
    const double typed[] = {p.a, p.b, p.c};
    bool waits = false;
    for (int i = 0; i < 3; ++i) {
        auto [field, inForce] = pole[i];
        field->Hold(inForce);
        const bool waiting = typed[i] != inForce;
        waits = waits || waiting;
        field->Edit()->setProperty("poleWaiting", waiting);
        if (waiting) field->Edit()->setStyleSheet(QStringLiteral("QLineEdit { background: #ffe8a0; }"));
        else if (field->TextIsGood()) field->Edit()->setStyleSheet(QString());
    }
    lPole->setText(waits ? QStringLiteral("Waiting for A + C = B; in force: A %1, B %2, C %3 m")
                               .arg(nvs::NumberField::Text(poleA_), nvs::NumberField::Text(poleB_),
                                    nvs::NumberField::Text(poleC_))
                         : QString());
    return !waits;
}

void TOffsets::ShowInForce(nvs::NumberField* field) {
    // A field left empty because nothing was stored stays empty until it is finished, as the
    // Realtime button's own check of empty fields expects.
    const QString text = field->Edit()->text();
    if (text.trimmed().isEmpty()) return;
    const std::optional<double> shown = nvs::LastGoodNumber::Parse(text.toStdString());
    if (!field->TextIsGood() || !shown || *shown != field->Value()) field->Edit()->setText(field->InForceText());
}

void TOffsets::ShowPoleInForce() {
    for (nvs::NumberField* field : {draft_, transducerToAntenna_, antennaHeight_}) {
        const double inForce = field == draft_ ? poleA_ : field == transducerToAntenna_ ? poleB_ : poleC_;
        field->Hold(inForce);
        ShowInForce(field);
        field->Edit()->setProperty("poleWaiting", false);
        if (field->TextIsGood()) field->Edit()->setStyleSheet(QString());
    }
    lPole->clear();
}

TOffsets::OffsetValues TOffsets::StoredValues() {
    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    OffsetValues values;
    // The same judgement as the window's fields: a stored value out of its range is not in force.
    auto read = [&ini](const char* key, double& value, double lowest, double highest) {
        nvs::LastGoodNumber number(value, lowest, highest);
        number.Finish(ini.ReadString(kSection, key, ""));
        value = number.Value();
    };
    read("Offset A", values.draft, 0.0, kHighestDraft);
    read("SV", values.soundVelocity, kLowestSoundVelocity, kHighestSoundVelocity);
    read("Offset C", values.antennaHeight, 0.0, kHighestAntennaHeight);
    read("Tide Height", values.tideHeight, kLowestTide, kHighestTide);
    return values;
}

nvs::NumberField* TOffsets::NumberOf(const QLineEdit* edit) const {
    if (edit == nullptr) return nullptr;
    for (nvs::NumberField* field : {draft_, transducerToAntenna_, antennaHeight_, soundVelocity_, tideHeight_})
        if (field != nullptr && field->Edit() == edit) return field;
    return nullptr;
}

bool TOffsets::FieldIsGood(const QLineEdit* edit) const {
    const nvs::NumberField* field = NumberOf(edit);
    return field == nullptr || field->TextIsGood();
}

void TOffsets::FormShow() {
    // What is in force, not what is stored: a value accepted since the last Realtime press is
    // the one the depths are corrected with, and the window shows it.
    for (nvs::NumberField* field : {soundVelocity_, tideHeight_}) ShowInForce(field);
    ShowPoleInForce();
    nvs::RestorePlaceAndSize(this);
}

void TOffsets::FormCloseQuery(bool& canClose) {
    (void)canClose;
    // Closing finishes every field: a typed value that will not be applied is said now, not
    // found later in the depths, and every field shows the value in force. A field that was
    // empty when loaded (nothing stored) and stayed so is shown filled without a word; one the
    // user emptied is said.
    for (nvs::NumberField* field : {draft_, transducerToAntenna_, antennaHeight_, soundVelocity_, tideHeight_})
        field->Finish(!field->LoadedText().trimmed().isEmpty());
    // The pole as the Realtime button judges it: one that does not agree is not put in force.
    const PoleLengths typed = PoleAsTyped();
    if (!JudgePole()) {
        const bool en = nvs::EnglishMessages();
        const QString detail =
            (en ? QStringLiteral("A %1 m + C %2 m is not B %3 m. A %4 m, B %5 m and C %6 m stay in force.")
                : QStringLiteral("A %1 m + C %2 m, B %3 m ile uyuşmuyor. A %4 m, B %5 m ve C %6 m geçerli kalıyor."))
                .arg(nvs::NumberField::Text(typed.a), nvs::NumberField::Text(typed.c), nvs::NumberField::Text(typed.b),
                     nvs::NumberField::Text(poleA_), nvs::NumberField::Text(poleB_), nvs::NumberField::Text(poleC_));
        nvs::MessageSink::Show(QString::fromUtf8(nvs::OffsetsCheck::PoleMessage(en)) + QStringLiteral(" ") + detail,
                               nvs::MessageKind::Error);
    }
    ShowPoleInForce();
    nvs::RestoreFormPlacement(this, false);
}

bool TOffsets::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (NumberOf(edit) != nullptr) NumericEditClick(edit);
            else TextEditClick(edit);
        } else if (event->type() == QEvent::FocusOut && NumberOf(edit) != nullptr) {
            // Only the user moving on counts; a window losing activation (a message box,
            // another program) is no exit from the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) CheckOnExit(edit);
        }
    }
    return nvs::FormBase<QWidget>::eventFilter(watched, event);
}

void TOffsets::mouseDoubleClickEvent(QMouseEvent* event) {
    nvs::FormBase<QWidget>::mouseDoubleClickEvent(event);
    FormDblClick();
}

void TOffsets::Timer1Timer() { time->setText(QString::fromStdString(nvs::DateTimeText())); }

void TOffsets::NumericEditClick(QObject* sender) {
    if (auto* w = qobject_cast<QWidget*>(sender); w != nullptr && nvs::RealtimeHooks::ShowNumericKeypad)
        nvs::RealtimeHooks::ShowNumericKeypad(w);
}

void TOffsets::TextEditClick(QObject* sender) {
    if (auto* w = qobject_cast<QWidget*>(sender); w != nullptr && nvs::RealtimeHooks::ShowSimpleKeyboard)
        nvs::RealtimeHooks::ShowSimpleKeyboard(w);
}

void TOffsets::CheckOnExit(QLineEdit* edit) {
    nvs::NumberField* field = NumberOf(edit);
    if (inExitCheck_ || field == nullptr) return;
    inExitCheck_ = true;
    if (field->Finish()) {
        if (IsPoleField(field)) JudgePole();
        inExitCheck_ = false;
        return;
    }
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    inExitCheck_ = false;
}

void TOffsets::OffsetAExit() { CheckOnExit(OffsetA); }
void TOffsets::OffsetBExit() { CheckOnExit(OffsetB); }
void TOffsets::OffsetCExit() { CheckOnExit(OffsetC); }
void TOffsets::SVExit() { CheckOnExit(SV); }
void TOffsets::TideHtExit() { CheckOnExit(TideHt); }

void TOffsets::BitBtn1Click() {
    const bool en = nvs::EnglishMessages();
    if (nvs::RealtimeHooks::SaveProject) nvs::RealtimeHooks::SaveProject();
    if (nvs::OffsetsCheck::TimeFormatWrong(time->text().toStdString()))
        nvs::MessageSink::Show(QString::fromUtf8(nvs::OffsetsCheck::TimeFormatMessage(en)), nvs::MessageKind::Warning);
    nvs::EnsureDataFolders();

    nvs::OffsetsTexts texts;
    texts.offsetA = OffsetA->text().toStdString();
    texts.offsetB = OffsetB->text().toStdString();
    texts.offsetC = OffsetC->text().toStdString();
    texts.soundVelocity = SV->text().toStdString();
    texts.tideHeight = TideHt->text().toStdString();
    texts.location = Location->text().toStdString();
    texts.surveyBoat = SurveyBoat->text().toStdString();
    texts.surveyor = Surveyor->text().toStdString();
    texts.time = time->text().toStdString();

    const nvs::OffsetsCheck::Outcome outcome = nvs::OffsetsCheck::Check(texts);
    if (!outcome.ok) {
        // A stored value that was refused is the likely cause (a pole that does not add up
        // because A was never taken): said with the refusal.
        QString text = QString::fromStdString(outcome.Text(en));
        for (const QString& refused : refusedStored_) text += QLatin1Char(' ') + refused;
        nvs::MessageSink::Show(text, nvs::MessageKind::Warning);
        QLineEdit* focus = nullptr;
        switch (outcome.field) {
            case nvs::OffsetsField::OffsetA: focus = OffsetA; break;
            case nvs::OffsetsField::OffsetB: focus = OffsetB; break;
            case nvs::OffsetsField::OffsetC: focus = OffsetC; break;
            case nvs::OffsetsField::SV: focus = SV; break;
            case nvs::OffsetsField::TideHt: focus = TideHt; break;
            case nvs::OffsetsField::Location: focus = Location; break;
            case nvs::OffsetsField::SurveyBoat: focus = SurveyBoat; break;
            case nvs::OffsetsField::Surveyor: focus = Surveyor; break;
            case nvs::OffsetsField::None: break;
        }
        if (focus != nullptr) {
            inExitCheck_ = true;  // the focus goes back into a field on purpose: no exit check
            focus->setFocus(Qt::OtherFocusReason);
            inExitCheck_ = false;
        }
        return;
    }

    // Every number read; each within its field's range, which puts it in force.
    for (nvs::NumberField* field : {draft_, transducerToAntenna_, antennaHeight_, soundVelocity_, tideHeight_}) {
        if (field->Finish()) continue;
        inExitCheck_ = true;
        field->Edit()->setFocus(Qt::OtherFocusReason);
        inExitCheck_ = false;
        return;
    }
    // The texts passed the pole check above: the pole is in force with them.
    JudgePole();

    const bool profileInUse = fSVP != nullptr && fSVP->ProfileSwitchedOn();
    // A log that cannot be written does not hold up the survey; the stored keys still record the values.
    nvs::OffsetsCheck::AppendLog(nvs::OffsetsCheck::LogPath(nvs::LogFolder, nvs::DateFolderName()),
                                 nvs::OffsetsCheck::LogBlock(texts, en, profileInUse));
    {
        nvs::SettingsBatch batch;
        nvs::IniFile& ini = batch.Ini();
        ini.WriteString(kSection, "Offset A     ", texts.offsetA);
        ini.WriteString(kSection, "Offset B     ", texts.offsetB);
        ini.WriteString(kSection, "Offset C     ", texts.offsetC);
        ini.WriteString(kSection, "SV           ", texts.soundVelocity);
        ini.WriteString(kSection, "Tide Height  ", texts.tideHeight);
        ini.WriteString(kSection, "Time         ", texts.time);
        ini.WriteString(kSection, "Surveyor     ", texts.surveyor);
        ini.WriteString(kSection, "SurveyBoat   ", texts.surveyBoat);
        ini.WriteString(kSection, "SurveyLocation", texts.location);
    }
    // Start only a stopped survey: pressing Start on a running one (UDP input, a port that
    // failed to open) would stop it.
    if (nvs::RealtimeHooks::RealtimeRunning && nvs::RealtimeHooks::PressStart &&
        !nvs::RealtimeHooks::RealtimeRunning())
        nvs::RealtimeHooks::PressStart();
    nvs::SaveFormPlacement(this);
    close();
    if (nvs::RealtimeHooks::LockTrackDeletion) nvs::RealtimeHooks::LockTrackDeletion();
}

void TOffsets::BitBtn3Click() {
    nvs::SaveFormPlacement(this);
    close();
}

void TOffsets::FormDblClick() { resize(width(), 410); }

void TOffsets::bSVPClick() {
    if (fSVP != nullptr) fSVP->show();
}

void TOffsets::bNTRIPShowClick() {
    if (nvs::RealtimeHooks::ShowNtripClient) {
        nvs::RealtimeHooks::ShowNtripClient();
    } else if (frmNTRIPSettings != nullptr) {
        frmNTRIPSettings->setWindowModality(Qt::ApplicationModal);
        frmNTRIPSettings->show();
    }
}
