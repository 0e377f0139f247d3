#pragma once
// Table cells that take numbers, by the same rule as every number field: the editor a cell
// opens is a number field (NumberField::Of finds it) with its column's name, unit and range;
// a value finished (Enter, leaving the cell) and accepted is written to the cell, one refused
// is said and never reaches the cell, which keeps the value it had. A column of words is said
// to be text where the table is made (TextColumn), and its editor is marked so; a column given
// neither (or past the end) opens an editor that is neither, which the walk over every field
// finds: a column that lost its rule is never taken for text.
#include <QStyledItemDelegate>
#include <QString>
#include <optional>
#include <vector>

namespace nvs {

class NumberCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Column {
        QString name;  // as the message names the field ("Depth")
        QString unit;
        double lowest = 0, highest = 0;
        bool whole = false;
        bool text = false;  // a column of words, not numbers
    };
    static Column TextColumn() {
        Column c;
        c.text = true;
        return c;
    }
    // One entry a column.
    NumberCellDelegate(std::vector<std::optional<Column>> columns, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const Column* RuleOf(int column) const;
    std::vector<std::optional<Column>> columns_;
};

}  // namespace nvs
