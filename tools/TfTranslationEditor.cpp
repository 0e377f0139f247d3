/*
 * Lets a user edit one language's texts in a table and write them back through the shared
 * nvs::Translator. Showing the window fills the language list and then the grid; LoadGrid copies
 * keys and texts into cells and notes their language in gridLanguage_, and btSaveClick later
 * gathers the cells for that same language. The cells hold the edits until a save, with Modified
 * telling whether any are unsaved. While code fills cells, loading_ keeps the table's change
 * signal from counting as user edits. Without a dictionary, loading, saving and reloading do
 * nothing.
 */
#include "tools/TfTranslationEditor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/NumberCellDelegate.h"
#include "foundation/TextField.h"
#include "foundation/FormPlacement.h"
#include "foundation/LanguageFile.h"
#include "foundation/TranslationDictionary.h"
#include "platform/MessageSink.h"

TfTranslationEditor* fTranslationEditor = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A new item is editable by default, so just the read-only case clears a flag. The item has no
// owner until setItem() hands it to the table.
QTableWidgetItem* Cell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

// On top like the other tool windows: opened while they are, it is not hidden under them.
TfTranslationEditor::TfTranslationEditor(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fTranslationEditor"));
    setWindowTitle(QStringLiteral("Translation Editor"));
    resize(750, 450);
    // Centred on the screen where that leaves the main window's controls in sight.
    nvs::SetFirstPlacement(this, nvs::FirstPlacement::Centred);

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    LabelLanguage = new QLabel(QStringLiteral("Edit Language:"), this);
    LabelLanguage->setObjectName(QStringLiteral("LabelLanguage"));
    cbLanguage = new QComboBox(this);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setEditable(false);
    cbLanguage->setMinimumWidth(80);
    btReload = new QPushButton(QStringLiteral("Reload"), this);
    btReload->setObjectName(QStringLiteral("btReload"));
    btSave = new QPushButton(QStringLiteral("Save Changes"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    top->addWidget(LabelLanguage);
    top->addWidget(cbLanguage);
    top->addWidget(btReload);
    top->addWidget(btSave);
    top->addStretch(1);
    column->addLayout(top);

    sgTranslations = new QTableWidget(this);
    sgTranslations->setObjectName(QStringLiteral("sgTranslations"));
    sgTranslations->setColumnCount(3);
    sgTranslations->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgTranslations->verticalHeader()->setVisible(false);
    sgTranslations->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    // Keys and texts: every cell is text.
    const nvs::NumberCellDelegate::Column text = nvs::NumberCellDelegate::TextColumn();
    sgTranslations->setItemDelegate(new nvs::NumberCellDelegate({text, text, text}, sgTranslations));
    column->addWidget(sgTranslations, 1);

    auto* bottom = new QHBoxLayout;
    edNewKey = new QLineEdit(this);
    edNewKey->setObjectName(QStringLiteral("edNewKey"));
    nvs::MarkAsText(edNewKey);
    btAddKey = new QPushButton(QStringLiteral("Add Key"), this);
    btAddKey->setObjectName(QStringLiteral("btAddKey"));
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    // A long file path must not widen the window.
    LabelStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(edNewKey, 1);
    bottom->addWidget(btAddKey);
    bottom->addWidget(LabelStatus, 2);
    column->addLayout(bottom);

    // activated comes from a user's choice, not from setCurrentIndex(), so FillLanguageList can
    // select a language without raising the question about unsaved changes.
    connect(cbLanguage, &QComboBox::activated, this, [this](int) { cbLanguageChange(); });
    connect(btReload, &QPushButton::clicked, this, &TfTranslationEditor::btReloadClick);
    connect(btSave, &QPushButton::clicked, this, &TfTranslationEditor::btSaveClick);
    connect(btAddKey, &QPushButton::clicked, this, &TfTranslationEditor::btAddKeyClick);
    // itemChanged is also sent when code places an item with setItem(), so the loading_ test is
    // what separates typing from filling.
    connect(sgTranslations, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!loading_ && item != nullptr) sgTranslationsSetEditText(item->column(), item->row(), item->text());
    });
}

void TfTranslationEditor::FormCreate() {}

void TfTranslationEditor::FormShow() {
    // Each lookup starts from the English words rather than from the caption on show, so a later
    // showing does not look up an already translated text. Without a dictionary the constructor's
    // captions stay.
    if (nvs::Translator != nullptr) {
        setWindowTitle(nvs::Translator->Translate(QStringLiteral("Translation Editor")));
        LabelLanguage->setText(nvs::Translator->Translate(QStringLiteral("Edit Language:")));
        btReload->setText(nvs::Translator->Translate(QStringLiteral("Reload")));
        btSave->setText(nvs::Translator->Translate(QStringLiteral("Save Changes")));
        btAddKey->setText(nvs::Translator->Translate(QStringLiteral("Add Key")));
    }
    // The order matters: LoadGrid reads the language selected by FillLanguageList, and the status
    // is cleared first because LoadGrid may write a message about an unreadable file into it.
    FillLanguageList();
    LabelStatus->clear();
    LoadGrid();
    Modified = false;
    nvs::RestorePlaceAndSize(this);
}

// Selects the program's current language if it is in the list, else the first one; with no
// languages the index is -1.
void TfTranslationEditor::FillLanguageList() {
    cbLanguage->clear();
    if (nvs::Translator == nullptr) return;
    for (const std::string& code : nvs::Translator->LanguageCodes()) cbLanguage->addItem(Q(code));
    const int current = cbLanguage->findText(Q(nvs::Translator->CurrentLanguage()), Qt::MatchExactly);
    cbLanguage->setCurrentIndex(current >= 0 ? current : (cbLanguage->count() > 0 ? 0 : -1));
}

// Keeps one blank row when the dictionary has no keys: 0 keys give 1 row, 12 give 12.
// btAddKeyClick fills that row and btSaveClick skips it.
void TfTranslationEditor::SetRowCount(int dataRows) { sgTranslations->setRowCount(std::max(dataRows, 1)); }

void TfTranslationEditor::LoadGrid() {
    if (nvs::Translator == nullptr) return;
    loading_ = true;
    const std::vector<std::string> keys = nvs::Translator->GetKeys();
    // From here on the grid belongs to this language. The combo box can move on to another one
    // before the grid is reloaded, so saving goes by this copy.
    gridLanguage_ = cbLanguage->currentText().toStdString();
    // The chosen language's entries are read once for the whole grid.
    const nvs::LanguageFile::Entries entries = nvs::Translator->LanguageEntries(gridLanguage_);
    // Deletes the old items, so the blank row of a grid without keys has null cells, which readers
    // of the grid must check for.
    sgTranslations->clearContents();
    SetRowCount(static_cast<int>(keys.size()));
    sgTranslations->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("English"), Q(gridLanguage_)});
    sgTranslations->setColumnWidth(0, 200);
    sgTranslations->setColumnWidth(1, 250);
    sgTranslations->setColumnWidth(2, 250);
    // A file of the language that cannot be read gives the grid none of its texts: said here
    // (its place in the file too), and again before a save would replace it.
    if (const std::optional<nvs::UnreadableLanguageFile> broken = nvs::Translator->UnreadableUserFile(gridLanguage_))
        LabelStatus->setText(Q(broken->Describe()));
    for (int row = 0; row < static_cast<int>(keys.size()); ++row) {
        const std::string& key = keys[size_t(row)];
        const auto found = entries.find(key);
        // English, and a key without an entry, show the key itself: if "Reload" has no entry, the
        // third column starts as "Reload".
        const std::string text = gridLanguage_ == "en" || found == entries.end() ? key : found->second;
        sgTranslations->setItem(row, 0, Cell(Q(key), false));
        sgTranslations->setItem(row, 1, Cell(Q(key), true));
        sgTranslations->setItem(row, 2, Cell(Q(text), true));
    }
    loading_ = false;
}

// By the time this runs the combo box shows the new choice while the grid still holds the old
// language. A Yes therefore has to save before LoadGrid replaces the cells and gridLanguage_;
// Cancel leaves both untouched.
void TfTranslationEditor::cbLanguageChange() {
    if (Modified) {
        const nvs::MessageAnswer answer = nvs::MessageSink::Show(QStringLiteral("Do you want to save changes?"),
                                                                 nvs::MessageKind::ConfirmationWithCancel);
        if (answer == nvs::MessageAnswer::Cancel) return;
        if (answer == nvs::MessageAnswer::Yes) btSaveClick();
    }
    LabelStatus->clear();
    LoadGrid();
    Modified = false;
}

void TfTranslationEditor::btSaveClick() {
    if (nvs::Translator == nullptr) return;
    const std::string code = gridLanguage_;
    if (code == "en") {
        // English is the key itself; there is no English file to write.
        LabelStatus->setText(QStringLiteral("Nothing saved: English texts are the keys themselves"));
        Modified = false;
        return;
    }
    nvs::LanguageFile::Entries edits;
    // Collects every row that has a key, edited or not. A missing text cell is passed on as an
    // empty text.
    for (int row = 0; row < sgTranslations->rowCount(); ++row) {
        const QTableWidgetItem* key = sgTranslations->item(row, 0);
        const QTableWidgetItem* text = sgTranslations->item(row, 2);
        if (key == nullptr || key->text().isEmpty()) continue;
        edits[key->text().toStdString()] = text ? text->text().toStdString() : std::string();
    }
    // Tried first without permission to replace an unreadable file. The result is a count of
    // entries, kUnreadableKept, or a negative number for a failed write.
    int written = nvs::Translator->SaveLanguageEntries(code, edits);
    const QString path = Q(nvs::Translator->LanguageFilePathFor(code));
    if (written == nvs::TranslationDictionary::kUnreadableKept) {
        // The user's own file could not be read, so the grid does not hold its texts: it is
        // replaced only when the user agrees, and kept beside the new one.
        const std::optional<nvs::UnreadableLanguageFile> broken = nvs::Translator->UnreadableUserFile(code);
        const QString where = broken ? Q(broken->Describe()) : QStringLiteral("The language file %1 cannot be read.").arg(path);
        const nvs::MessageAnswer answer = nvs::MessageSink::Show(
            where + QStringLiteral("\nIts texts are not in this grid. Save the grid as a new file and keep the old "
                                   "one beside it (\"%1.bak\")?")
                        .arg(QFileInfo(broken ? Q(broken->path) : path).fileName()),
            nvs::MessageKind::Confirmation);
        // Modified stays set on this way out, as on a failed write below, so the edits still count
        // as unsaved.
        if (answer != nvs::MessageAnswer::Yes) {
            LabelStatus->setText(QStringLiteral("Not saved: %1 cannot be read and was left as it is").arg(path));
            return;
        }
        written = nvs::Translator->SaveLanguageEntries(code, edits, true);
    }
    if (written < 0) {
        LabelStatus->setText(QStringLiteral("Not saved: cannot write %1").arg(path));
        return;
    }
    Modified = false;
    QString status = QStringLiteral("Saved! %1 entries of \"%2\" written to %3").arg(written).arg(Q(code), path);
    if (!nvs::Translator->LastBackupPath().empty())
        status += QStringLiteral("; the unreadable file was kept as %1").arg(Q(nvs::Translator->LastBackupPath()));
    LabelStatus->setText(status);
}

void TfTranslationEditor::btReloadClick() {
    if (nvs::Translator == nullptr) return;
    // The dictionary has to be reread before the list and the grid are filled from it. The
    // selection goes back to the program's current language.
    nvs::Translator->Reload();
    FillLanguageList();
    LoadGrid();
    Modified = false;
    LabelStatus->setText(QStringLiteral("Reloaded"));
}

// Adds a row to the grid alone; the key reaches the dictionary with a save. Surrounding blanks are
// dropped and case counts, so " Depth " clashes with "Depth" but not with "depth".
void TfTranslationEditor::btAddKeyClick() {
    const QString key = edNewKey->text().trimmed();
    if (key.isEmpty()) return;
    for (int row = 0; row < sgTranslations->rowCount(); ++row) {
        const QTableWidgetItem* cell = sgTranslations->item(row, 0);
        if (cell != nullptr && cell->text() == key) {
            LabelStatus->setText(QStringLiteral("Key already exists"));
            return;
        }
    }
    loading_ = true;
    // The one empty row of a grid without keys is taken rather than left in front.
    const QTableWidgetItem* first = sgTranslations->item(0, 0);
    // With 40 filled rows the new index is 40 and the table grows to 41; with just the blank row
    // the index becomes 0 and the table keeps its size.
    int row = sgTranslations->rowCount();
    if (row == 1 && (first == nullptr || first->text().isEmpty())) row = 0;
    else sgTranslations->setRowCount(row + 1);
    sgTranslations->setItem(row, 0, Cell(key, false));
    sgTranslations->setItem(row, 1, Cell(key, true));
    sgTranslations->setItem(row, 2, Cell(QString(), true));
    loading_ = false;
    edNewKey->clear();
    // Set by hand, since loading_ kept the change handler quiet while the cells were placed.
    Modified = true;
    LabelStatus->setText(QStringLiteral("Key added - don't forget to save"));
}

// Runs after the cell has taken its new text, so there is nothing to copy: btSaveClick reads the
// cells themselves. Column 0 holds the key and does not count as an edit.
void TfTranslationEditor::sgTranslationsSetEditText(int column, int row, const QString& text) {
    (void)text;
    if (row < 0 || column < 1) return;
    Modified = true;
    LabelStatus->setText(QStringLiteral("Modified"));
}
