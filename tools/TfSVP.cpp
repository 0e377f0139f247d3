#include "tools/TfSVP.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include "foundation/FormPlacement.h"
#include "foundation/NumberField.h"
#include "foundation/TextField.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "platform/AppPaths.h"
#include "platform/MessageSink.h"
#include "tools/MessageLanguage.h"
#include "tools/RealtimeHooks.h"
#include "tools/SoundVelocityFiles.h"
#include "tools/SoundVelocityProfile.h"
#include "tools/TOffsets.h"
#include "tools/TfSVPGraph.h"

TfSVP* fSVP = nullptr;

namespace {

constexpr char kSection[] = "SVP";
const QString kDefaultPattern = QStringLiteral("%*23s %lf,%lf");
const QString kDefaultMaxDepth = QStringLiteral("200");
// Long enough that typing a value key by key never counts as finished half way.
constexpr int kColumnEditPauseMs = 2000;

using Profile = nvs::SoundVelocityProfile;
using Files = nvs::SoundVelocityFiles;

}  // namespace

TfSVP::TfSVP(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fSVP"));
    setWindowTitle(QStringLiteral("Sound Velocity"));
    resize(703, 369);
    CarriedOverFolder = nvs::SettingsFolder().toStdString();
    OldProgramFolder = nvs::ProgramFolder().toStdString();

    BitBtn1 = new QPushButton(QStringLiteral("SVP"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bGraph = new QPushButton(QStringLiteral("Graph"), this);
    bGraph->setObjectName(QStringLiteral("bGraph"));
    bGraph->setEnabled(false);  // until the graph editor exists

    gParameters = new QGroupBox(QStringLiteral("Parameters"), this);
    gParameters->setObjectName(QStringLiteral("gParameters"));
    auto* patternLabel = new QLabel(QStringLiteral("Format Identifier for SV & P"), gParameters);
    patternLabel->setGeometry(8, 16, 200, 16);
    eSearchString = new QLineEdit(kDefaultPattern, gParameters);
    eSearchString->setObjectName(QStringLiteral("eSearchString"));
    eSearchString->setGeometry(8, 34, 200, 22);
    auto* depthLabel = new QLabel(QStringLiteral("Max Depth"), gParameters);
    depthLabel->setObjectName(QStringLiteral("lMaxDepth"));
    depthLabel->setGeometry(216, 16, 70, 16);
    eMaxDepth = new QLineEdit(kDefaultMaxDepth, gParameters);
    eMaxDepth->setObjectName(QStringLiteral("eMaxDepth"));
    eMaxDepth->setGeometry(216, 34, 60, 22);
    // Max Depth sizes every list, one line a metre: a whole number of metres up to the limit,
    // judged when finished.
    (new nvs::NumberField(eMaxDepth, QStringLiteral("Max Depth"), QStringLiteral("m"), Profile::kDefaultMaxDepth, 0,
                          Profile::kMaxDepthLimit, this))
        ->WholeNumbers()
        ->FinishedByItsEdit();
    nvs::MarkAsText(eSearchString);  // a scan pattern
    rSVFirst = new QRadioButton(QStringLiteral("SV first"), this);
    rSVFirst->setObjectName(QStringLiteral("rSVFirst"));
    rSVFirst->setChecked(true);
    rDFirst = new QRadioButton(QStringLiteral("Depth first"), this);
    rDFirst->setObjectName(QStringLiteral("rDFirst"));

    auto list = [this](const char* name, const QString& caption, bool wideScroll) {
        auto* group = new QGroupBox(caption, this);
        auto* edit = new QPlainTextEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setHorizontalScrollBarPolicy(wideScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return edit;
    };
    mRawSVData = list("mRawSVData", QStringLiteral("Source SVP Data"), true);
    mRawSVExtracted = list("mRawSVExtracted", QStringLiteral("Raw SV values"), false);
    mSortedAveragedSV = list("mSortedAveragedSV", QStringLiteral("Averaged SV Values"), false);
    mSVPColumn = list("mSVPColumn", QStringLiteral("SV Column"), false);

    // Each stage button sits under the list it fills and names it; the caption goes through
    // the dictionary with the lists' own captions.
    auto arrow = [this](const char* name, const QString& stage) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(Qt::RightArrow);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setText(stage);
        b->setAutoRaise(true);
        return b;
    };
    bRawToSVV = arrow("bRawToSVV", QStringLiteral("Raw SV values"));
    bSVVtoAveragedSV = arrow("bSVVtoAveragedSV", QStringLiteral("Averaged SV Values"));
    bAveragedSVtoSVP = arrow("bAveragedSVtoSVP", QStringLiteral("SV Column"));

    cUseSVP = new QCheckBox(QStringLiteral("Use Sound Velocity Profile"), this);
    cUseSVP->setObjectName(QStringLiteral("cUseSVP"));
    bSaveClose = new QPushButton(QStringLiteral("Save && Close"), this);
    bSaveClose->setObjectName(QStringLiteral("bSaveClose"));
    bSaveClose->setEnabled(false);

    mDefault = new QMenu(this);
    mDefault->setObjectName(QStringLiteral("mDefault"));
    Defaults1 = mDefault->addAction(QStringLiteral("Defaults"));
    Defaults1->setObjectName(QStringLiteral("Defaults1"));
    AutoDedetct1 = mDefault->addAction(QStringLiteral("Auto Dedetct"));
    AutoDedetct1->setObjectName(QStringLiteral("AutoDedetct1"));
    for (QWidget* w : std::initializer_list<QWidget*>{gParameters, eSearchString, eMaxDepth, rSVFirst, rDFirst}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { mDefault->popup(w->mapToGlobal(at)); });
    }

    oSVP = new QFileDialog(this);
    oSVP->setObjectName(QStringLiteral("oSVP"));
    oSVP->setNameFilter(QStringLiteral("Sound Velocity File [*.*] (*)"));
    oSVP->setFileMode(QFileDialog::ExistingFile);
    ChooseSourceFile = [this]() -> QString {
        if (oSVP->exec() != QDialog::Accepted || oSVP->selectedFiles().isEmpty()) return {};
        return oSVP->selectedFiles().first();
    };

    tColumnEdit = new QTimer(this);
    tColumnEdit->setObjectName(QStringLiteral("tColumnEdit"));
    tColumnEdit->setSingleShot(true);
    tColumnEdit->setInterval(kColumnEditPauseMs);
    connect(tColumnEdit, &QTimer::timeout, this, [this] { FinishColumnEdit(); });

    eSearchString->installEventFilter(this);
    mSVPColumn->installEventFilter(this);
    // A column holds one number per line: Tab moves on to the next control, as in every
    // other field, rather than putting a tab into a velocity.
    mSVPColumn->setTabChangesFocus(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TfSVP::BitBtn1Click);
    connect(bGraph, &QPushButton::clicked, this, &TfSVP::bGraphClick);
    connect(bRawToSVV, &QToolButton::clicked, this, &TfSVP::bRawToSVVClick);
    connect(bSVVtoAveragedSV, &QToolButton::clicked, this, &TfSVP::bSVVtoAveragedSVClick);
    connect(bAveragedSVtoSVP, &QToolButton::clicked, this, &TfSVP::bAveragedSVtoSVPClick);
    connect(bSaveClose, &QPushButton::clicked, this, &TfSVP::BitBtn2Click);
    connect(mSVPColumn, &QPlainTextEdit::textChanged, this, &TfSVP::ColumnChanged);
    // Runs also when code changes the state (creation, the empty-column refusal).
    connect(cUseSVP, &QCheckBox::toggled, this, &TfSVP::cUseSVPClick);
    connect(Defaults1, &QAction::triggered, this, &TfSVP::Defaults1Click);
    connect(AutoDedetct1, &QAction::triggered, this, &TfSVP::AutoDedetct1Click);
    LayOut();
}

void TfSVP::LayOut() {
    int w = width(), h = height();
    BitBtn1->setGeometry(8, 8, 75, 28);
    bGraph->setGeometry(88, 8, 75, 28);
    gParameters->setGeometry(8, 40, 290, 64);
    // The order choice beside the parameters, as wide as its captions need.
    const int radioWidth = std::max({100, rSVFirst->sizeHint().width(), rDFirst->sizeHint().width()});
    rSVFirst->setGeometry(304, 52, radioWidth, 20);
    rDFirst->setGeometry(304, 76, radioWidth, 20);
    const int parametersRight = 304 + radioWidth;
    const int listsTop = 110, bottomRow = 34;
    // Each column as wide as its caption and its stage button need (captions change with the
    // language).
    int columnWidth = 90;
    for (const QPlainTextEdit* e : {mRawSVExtracted, mSortedAveragedSV, mSVPColumn})
        if (const auto* g = qobject_cast<const QGroupBox*>(e->parentWidget()))
            columnWidth = std::max({columnWidth, g->fontMetrics().horizontalAdvance(g->title()) + 24,
                                    g->minimumSizeHint().width()});
    for (const QToolButton* b : {bRawToSVV, bSVVtoAveragedSV, bAveragedSVtoSVP})
        columnWidth = std::max(columnWidth, b->sizeHint().width());
    // The three columns stand right of the parameters and the order choice, never over them:
    // the window is at least that wide.
    const int leastWidth = parametersRight + 8 + 3 * (columnWidth + 4) + 4;
    const int leastHeight = listsTop + 40 + bottomRow + 28;
    if (minimumWidth() != leastWidth || minimumHeight() != leastHeight) {
        setMinimumSize(leastWidth, leastHeight);
        w = std::max(w, leastWidth);
        h = std::max(h, leastHeight);
    }
    const int listsHeight = std::max(40, h - listsTop - bottomRow - 28);
    const int rightStart = std::max(w - 8 - 3 * (columnWidth + 4), parametersRight + 8);
    mRawSVData->parentWidget()->setGeometry(8, listsTop, std::max(60, rightStart - 12), listsHeight);
    const QPlainTextEdit* lists[] = {mRawSVExtracted, mSortedAveragedSV, mSVPColumn};
    for (int i = 0; i < 3; ++i)
        lists[i]->parentWidget()->setGeometry(rightStart + i * (columnWidth + 4), 8, columnWidth, listsTop + listsHeight - 8);
    for (QPlainTextEdit* e : {mRawSVData, mRawSVExtracted, mSortedAveragedSV, mSVPColumn}) {
        const QRect r = e->parentWidget()->rect();
        e->setGeometry(6, 20, r.width() - 12, r.height() - 26);
    }
    QToolButton* arrows[] = {bRawToSVV, bSVVtoAveragedSV, bAveragedSVtoSVP};
    for (int i = 0; i < 3; ++i)
        arrows[i]->setGeometry(rightStart + i * (columnWidth + 4), h - bottomRow - 24, columnWidth, 24);
    cUseSVP->setGeometry(8, h - bottomRow, 200, 24);
    bSaveClose->setGeometry(212, h - bottomRow, 100, 28);
}

void TfSVP::resizeEvent(QResizeEvent* event) {
    nvs::FormBase<QWidget>::resizeEvent(event);
    LayOut();
}

TfSVP::Lines TfSVP::LinesOf(const QPlainTextEdit* list) {
    const QString text = list->toPlainText();
    Lines lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

void TfSVP::SetLines(QPlainTextEdit* list, const Lines& lines) {
    QStringList text;
    text.reserve(qsizetype(lines.size()));
    for (const std::string& line : lines) text << QString::fromStdString(line);
    list->setPlainText(text.join(QLatin1Char('\n')));
}

QPlainTextEdit* TfSVP::ListAt(int index) const {
    QPlainTextEdit* const lists[] = {mRawSVData, mRawSVExtracted, mSortedAveragedSV, mSVPColumn};
    return index >= 0 && index < 4 ? lists[index] : nullptr;
}

std::array<TfSVP::Lines, 4> TfSVP::Lists() const {
    std::array<Lines, 4> lists;
    for (int i = 0; i < 4; ++i) lists[size_t(i)] = LinesOf(ListAt(i));
    // A hand edit not yet finished is not the column in use: the project keeps the one applied.
    if (columnEditPending_) lists[3] = acceptedColumn_;
    return lists;
}

void TfSVP::SetList(int index, const Lines& lines) {
    if (index == 3) SetColumn(lines);
    else if (QPlainTextEdit* list = ListAt(index)) SetLines(list, lines);
}

void TfSVP::SetColumn(const Lines& lines) {
    // A change of the program's own replaces any hand edit still waiting.
    columnEditPending_ = false;
    tColumnEdit->stop();
    settingColumn_ = true;
    SetLines(mSVPColumn, lines);
    ColumnChanged();  // also when the text stayed the same and no change was signalled
    settingColumn_ = false;
}

const std::vector<double>* TfSVP::ProfileInUse() const {
    return cUseSVP->isChecked() && !profile_.empty() ? &profile_ : nullptr;
}

bool TfSVP::ProfileSwitchedOn() const { return cUseSVP->isChecked(); }

void TfSVP::Show(const std::string& english, const std::string& turkish) {
    nvs::MessageSink::Show(QString::fromStdString(nvs::EnglishMessages() ? english : turkish),
                           nvs::MessageKind::Warning);
}

void TfSVP::FormCreate() {
    const std::array<Lines, 4> lists =
        Files::LoadLists(CarriedOverFolder, OldProgramFolder, nvs::SvpFolder, nvs::DateFolderName());
    for (int i = 0; i < 4; ++i) SetList(i, lists[size_t(i)]);

    const nvs::IniFile& ini = nvs::SettingsFile::Main().Ini();
    eSearchString->setText(QString::fromStdString(ini.ReadString(kSection, "eSearchString", kDefaultPattern.toStdString())));
    const std::string storedDepth = ini.ReadString(kSection, "eMaxDepth", kDefaultMaxDepth.toStdString());
    // A stored depth that is no depth, or beyond the limit (it would size every list): the
    // default takes its place, said once.
    if (!Profile::ParseMaxDepth(storedDepth) || !nvs::NumberField::Of(eMaxDepth)->LoadStored(QString::fromStdString(storedDepth), true)) {
        const nvs::SvMessage why = Profile::MaxDepthMessage(storedDepth);
        const auto sentence = [](std::string t) { return t.back() == '.' ? t : t + "."; };
        nvs::NumberField::Of(eMaxDepth)->LoadStored(kDefaultMaxDepth, true);
        Show(sentence(why.english) + " The stored value is replaced by " + kDefaultMaxDepth.toStdString() + " m.",
             sentence(why.turkish) + " Kayıtlı değer yerine " + kDefaultMaxDepth.toStdString() + " m kullanılıyor.");
    }
    const bool svFirst = ini.ReadBool(kSection, "rSVFirst", true);
    const bool depthFirst = ini.ReadBool(kSection, "rDFirst", false);
    // One group: a stored pair that disagrees with itself lets the later key win, as the
    // radio buttons would.
    rSVFirst->setChecked(svFirst);
    rDFirst->setChecked(depthFirst);
    if (!rSVFirst->isChecked() && !rDFirst->isChecked()) rSVFirst->setChecked(true);

    // Only a column that reads back whole and in range becomes the profile in use (the list
    // was read as it was set above).
    // Checking runs the switch at once, so the offsets window shows the profile in use from the start.
    cUseSVP->setChecked(ini.ReadBool(kSection, "cUseSVP", false) && !profile_.empty());
    // A graph editor made before this window edits through it as well.
    if (fSVPGraph != nullptr) fSVPGraph->AttachTo(this);
}

void TfSVP::FormShow() {
    // Captions may have changed with the language since the last layout.
    LayOut();
    nvs::RestorePlaceAndSize(this);
}

void TfSVP::FormCloseQuery(bool& canClose) {
    (void)canClose;
    nvs::SettingsBatch batch;
    nvs::IniFile& ini = batch.Ini();
    ini.WriteBool(kSection, "cUseSVP", cUseSVP->isChecked());
    ini.WriteString(kSection, "eSearchString", eSearchString->text().toStdString());
    // Closing finishes a depth being typed; what is stored is what is in force.
    nvs::NumberField* depth = nvs::NumberField::Of(eMaxDepth);
    depth->Finish();
    ini.WriteString(kSection, "eMaxDepth", depth->InForceText().toStdString());
    ini.WriteBool(kSection, "rSVFirst", rSVFirst->isChecked());
    ini.WriteBool(kSection, "rDFirst", rDFirst->isChecked());
}

bool TfSVP::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eSearchString && event->type() == QEvent::MouseButtonDblClick) eSearchStringDblClick();
    if (watched == mSVPColumn) {
        if (event->type() == QEvent::FocusOut) FinishColumnEdit();
        if (event->type() == QEvent::KeyPress && ColumnKey(static_cast<QKeyEvent*>(event))) return true;
    }
    return nvs::FormBase<QWidget>::eventFilter(watched, event);
}

bool TfSVP::LoadSourceFile(const QString& path) {
    std::string error;
    const auto text = Files::ReadTextFile(path.toStdString(), &error, true);
    if (!text) {
        nvs::MessageSink::Show(QStringLiteral("Cannot open %1: %2").arg(path, QString::fromStdString(error)),
                               nvs::MessageKind::Error);
        return false;
    }
    // Only the source list changes: the later lists and the profile in use stay until stage 1
    // has made something of the new cast, so a bad file never costs the profile.
    SetLines(mRawSVData, text->lines);
    return true;
}

void TfSVP::BitBtn1Click() {
    if (!ChooseSourceFile) return;
    const QString path = ChooseSourceFile();
    if (path.isEmpty()) return;
    LoadSourceFile(path);
}

std::optional<int> TfSVP::MaxDepth() {
    // A depth being typed is finished as leaving the field would; a refused one stops the
    // stage (said by the field), and the depth in force is shown again to be looked at.
    nvs::NumberField* field = nvs::NumberField::Of(eMaxDepth);
    if (!field->Finish()) {
        eMaxDepth->setFocus();
        return std::nullopt;
    }
    return field->IntValue();
}

nvs::SvMessage TfSVP::ColumnRefusal() const {
    const Profile::ColumnResult column = Profile::ReadColumn(LinesOf(mSVPColumn));
    return column.ok ? nvs::SvMessage{} : column.failure;
}

void TfSVP::ColumnChanged() {
    if (!settingColumn_) {
        // Typed or pasted: judged when finished, the column in use holds until then.
        columnEditPending_ = true;
        tColumnEdit->start();
        return;
    }
    const Profile::ColumnResult column = Profile::ReadColumn(LinesOf(mSVPColumn));
    bSaveClose->setEnabled(column.ok);
    if (column.ok) {
        profile_ = column.velocities;
        acceptedColumn_ = LinesOf(mSVPColumn);
        cUseSVP->setEnabled(true);
        return;
    }
    profile_.clear();
    acceptedColumn_.clear();
    if (!cUseSVP->isChecked()) return;
    cUseSVP->setChecked(false);  // the single velocity is applied again, and the window says so
    Show(column.failure.english, column.failure.turkish);
}

bool TfSVP::FinishColumnEdit(bool forSwitch) {
    if (!columnEditPending_) return true;
    columnEditPending_ = false;
    tColumnEdit->stop();
    const Lines shown = LinesOf(mSVPColumn);
    const Profile::ColumnResult column = Profile::ReadColumn(shown);
    if (column.ok) {
        profile_ = column.velocities;
        acceptedColumn_ = shown;
        bSaveClose->setEnabled(true);
        cUseSVP->setEnabled(true);
        return true;
    }
    if (cUseSVP->isChecked() && !forSwitch) {
        // The column in use stays applied and shown; the line named in the message is where
        // the surveyor types again.
        Show(column.failure.english, column.failure.turkish);
        const int line = column.failedLine;
        settingColumn_ = true;
        SetLines(mSVPColumn, acceptedColumn_);
        settingColumn_ = false;
        bSaveClose->setEnabled(true);
        if (line >= 0) {
            const QTextBlock block = mSVPColumn->document()->findBlockByNumber(line);
            if (block.isValid()) mSVPColumn->setTextCursor(QTextCursor(block));
        }
        return false;
    }
    // Nothing in use to keep: the column is no profile until it reads, and cannot be stored.
    profile_.clear();
    acceptedColumn_.clear();
    bSaveClose->setEnabled(false);
    if (!forSwitch && !column.failure.empty() && !Profile::ColumnIsEmpty(shown)) Show(column.failure.english, column.failure.turkish);
    return false;
}

bool TfSVP::ColumnKey(QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    // Enter finishes the value and goes on to the next metre's line, as in a table: a line
    // made in the middle would move every deeper value to the wrong metre. On the last line
    // it makes a new one, to extend the column.
    const bool finished = FinishColumnEdit();
    if (!finished) return true;
    const QTextCursor cursor = mSVPColumn->textCursor();
    const QTextBlock next = cursor.block().next();
    if (!next.isValid()) return false;
    mSVPColumn->setTextCursor(QTextCursor(next));
    return true;
}

void TfSVP::bRawToSVVClick() {
    Profile::Parameters parameters;
    parameters.pattern = eSearchString->text().toStdString();
    parameters.svFirst = rSVFirst->isChecked();
    const auto depth = MaxDepth();
    if (!depth) return;
    parameters.maxDepth = *depth;
    const bool en = nvs::EnglishMessages();
    const auto ask = [en](const nvs::SvMessage& warning) {
        return nvs::MessageSink::Show(QString::fromStdString(warning.Text(en)), nvs::MessageKind::Confirmation) ==
               nvs::MessageAnswer::Yes;
    };
    const Profile::StageResult result = Profile::Extract(LinesOf(mRawSVData), parameters, ask);
    if (!result.ok) {
        if (!result.failure.empty()) Show(result.failure.english, result.failure.turkish);
        return;
    }
    SetLines(mRawSVExtracted, result.lines);
    mSortedAveragedSV->clear();
    SetColumn({});
}

void TfSVP::bSVVtoAveragedSVClick() {
    const auto depth = MaxDepth();
    if (!depth) return;
    const Profile::StageResult result = Profile::Average(LinesOf(mRawSVExtracted), *depth);
    if (!result.ok) {
        if (!result.failure.empty()) Show(result.failure.english, result.failure.turkish);
        return;
    }
    SetLines(mSortedAveragedSV, result.lines);
    SetColumn({});
}

void TfSVP::bAveragedSVtoSVPClick() {
    const auto depth = MaxDepth();
    if (!depth) return;
    const Profile::ColumnResult result = Profile::MakeColumn(LinesOf(mSortedAveragedSV), *depth);
    if (!result.ok) {
        // The column and the profile in use stay as they were; only a fresh column may be saved.
        bSaveClose->setEnabled(false);
        if (!result.failure.empty()) Show(result.failure.english, result.failure.turkish);
        return;
    }
    SetColumn(result.lines);  // read again as the profile by ColumnChanged
    bSaveClose->setEnabled(true);
    cUseSVP->setEnabled(true);
}

void TfSVP::BitBtn2Click() {
    if (!FinishColumnEdit()) return;  // refused, and said so
    // An empty or unreadable column is never stored over the profile on disk.
    if (const nvs::SvMessage why = ColumnRefusal(); !why.empty()) {
        bSaveClose->setEnabled(false);
        Show(why.english, why.turkish);
        return;
    }
    if (nvs::RealtimeHooks::SaveProject) nvs::RealtimeHooks::SaveProject();
    const std::array<Lines, 4> lists = Lists();
    QDir().mkpath(QString::fromStdString(nvs::SvpFolder));
    const std::string error = Files::SaveDatedLists(lists, nvs::SvpFolder, nvs::DateFolderName());
    if (!error.empty()) {
        nvs::MessageSink::Show(QString::fromStdString(error), nvs::MessageKind::Error);
        return;
    }
    QDir().mkpath(QString::fromStdString(CarriedOverFolder));
    // The dated copies are the record; the carried-over copies only start the next day with
    // this profile, so their failure is said but does not keep the window open.
    const std::string carried = Files::SaveProgramLists(lists, CarriedOverFolder);
    if (!carried.empty()) nvs::MessageSink::Show(QString::fromStdString(carried), nvs::MessageKind::Warning);
    close();
}

void TfSVP::cUseSVPClick() {
    const bool en = nvs::EnglishMessages();
    // Switched while a typed value waits: the value is judged first, as the column switched
    // on or off (the refusal below says why it cannot be).
    FinishColumnEdit(true);
    if (cUseSVP->isChecked() && profile_.empty()) {
        cUseSVP->setChecked(false);  // runs this handler again: the single velocity is back
        nvs::SvMessage m = ColumnRefusal();
        if (m.empty()) m = Profile::EmptyColumnMessage();
        Show(m.english, m.turkish);
        return;
    }
    if (Offsets == nullptr) return;
    if (cUseSVP->isChecked()) {
        Offsets->SV->setEnabled(false);
        Offsets->bSVP->setText(QString::fromUtf8(en ? "SVP Profile Used" : "Ses Hızı Profili Devrede"));
    } else {
        Offsets->SV->setEnabled(true);
        Offsets->bSVP->setText(QString::fromUtf8(en ? "Single SV Used" : "Tek Ses Hızı Değeri"));
    }
}

void TfSVP::eSearchStringDblClick() { eSearchString->setText(kDefaultPattern); }

void TfSVP::Defaults1Click() {
    eSearchString->setText(kDefaultPattern);
    nvs::NumberField::Of(eMaxDepth)->Put(kDefaultMaxDepth);
    rSVFirst->setChecked(true);
}

void TfSVP::AutoDedetct1Click() {
    const Files::Detection detection = Files::DetectFormat(LinesOf(mRawSVData));
    if (detection.found) {
        eSearchString->setText(QString::fromStdString(detection.pattern));
        if (detection.svFirst) rSVFirst->setChecked(true);
        else rDFirst->setChecked(true);
    }
    Show(detection.message.english, detection.message.turkish);
}

void TfSVP::SetGraphEditor(std::function<std::optional<Lines>(const Lines&)> editor) {
    EditAveragedRows = std::move(editor);
    bGraph->setEnabled(static_cast<bool>(EditAveragedRows));
}

void TfSVP::bGraphClick() {
    const Lines averaged = LinesOf(mSortedAveragedSV);
    if (averaged.empty()) {
        nvs::MessageSink::Show(QStringLiteral("No data to graph. Please process SVP data first."),
                               nvs::MessageKind::Information);
        return;
    }
    if (!EditAveragedRows) return;
    const std::optional<Lines> edited = EditAveragedRows(averaged);
    if (!edited) return;
    SetLines(mSortedAveragedSV, *edited);
    SetColumn({});
    bSaveClose->setEnabled(false);
    nvs::MessageSink::Show(QStringLiteral("Data updated. Please regenerate SVP Column."),
                           nvs::MessageKind::Information);
}
