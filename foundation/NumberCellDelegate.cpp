#include "foundation/NumberCellDelegate.h"

#include <QLineEdit>
#include <algorithm>

#include "foundation/NumberField.h"
#include "foundation/TextField.h"

namespace nvs {

NumberCellDelegate::NumberCellDelegate(std::vector<std::optional<Column>> columns, QObject* parent)
    : QStyledItemDelegate(parent), columns_(std::move(columns)) {}

const NumberCellDelegate::Column* NumberCellDelegate::RuleOf(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()) || !columns_[size_t(column)]) return nullptr;
    return &*columns_[size_t(column)];
}

QWidget* NumberCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const Column* rule = RuleOf(index.column());
    if (rule == nullptr || rule->text) {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (rule != nullptr) MarkAsText(editor);
        return editor;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    // The editor owns its rule; the value in force is the cell's, set below.
    auto* field = new NumberField(edit, rule->name, rule->unit, std::clamp(0.0, rule->lowest, rule->highest),
                                  rule->lowest, rule->highest, edit);
    if (rule->whole) field->WholeNumbers();
    return edit;
}

void NumberCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    NumberField* field = NumberField::Of(edit);
    if (field == nullptr) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The cell's value is in force while it is typed over; a cell that holds no number yet
    // (a new row) shows its text to be typed over.
    const QString text = index.data(Qt::EditRole).toString();
    if (!field->LoadStored(text, true)) edit->setText(text);
}

void NumberCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    NumberField* field = NumberField::Of(edit);
    if (field == nullptr) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Refused: said by the field, and the cell keeps what it had.
    if (field->Finish()) model->setData(index, field->InForceText(), Qt::EditRole);
}

}  // namespace nvs
