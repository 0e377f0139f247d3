// Every field that takes a number, in every window the program makes, by the one rule: the
// program started as a user starts it, its windows taken from its own window table and from
// the windows it has open, and every edit that carries a number rule (a field, the edit of a
// list that can be typed into, a table's cell as the table opens it) typed into as a user
// types (select all, keys, Enter). A comma decimal, an exponent past the range, letters, an
// empty field and a value past the range are each refused with one message that names the
// field, the fault and the range, and the value in force stays in force and is shown again.
// No field is named here: a new number field is walked as soon as it exists.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <cmath>

#include "support/TypeInto.h"
#include "foundation/LastGoodNumber.h"
#include "foundation/NumberField.h"
#include "foundation/TextField.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "tools/TfTranslationEditor.h"

namespace {

class EveryNumberField : public nvs::test::ProgramFixture {
protected:
    EveryNumberField() : ProgramFixture("numbers") {}

    // The windows the program has made: its table's and every other window it has open.
    QList<QWidget*> Windows() const {
        QList<QWidget*> out;
        for (const nvs::WindowCreator& c : table_)
            if (QWidget* w = c.current()) out << w;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!out.contains(w)) out << w;
        return out;
    }
};

using nvs::test::TypeAndEnter;

QString RangeText(const nvs::NumberField& f) {
    const QString range =
        QStringLiteral("from %1 to %2").arg(nvs::NumberField::Text(f.Lowest()), nvs::NumberField::Text(f.Highest()));
    return f.Unit().isEmpty() ? range : range + QLatin1Char(' ') + f.Unit();
}

TEST_F(EveryNumberField, RefusesWhatIsNotANumberInRangeAndKeepsTheValueInForce) {
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    nvs::MessageSink::ClearRecorded();

    int walked = 0;
    QSet<QString> windowsWithFields;
    for (QWidget* window : Windows()) {
        const QList<QLineEdit*> edits = window->findChildren<QLineEdit*>();
        for (QLineEdit* edit : edits) {
            nvs::NumberField* field = nvs::NumberField::Of(edit);
            if (field == nullptr) continue;
            const QString where = window->objectName() + QLatin1Char('.') +
                                  (edit->objectName().isEmpty() ? edit->parentWidget()->objectName() : edit->objectName());
            SCOPED_TRACE(where.toStdString());
            window->show();
            if (!edit->isEnabled()) {
                // Typed into only once another control of its window allows it (the NTRIP
                // position while the receiver gives it): until then it shows what is in force.
                EXPECT_EQ(edit->text(), field->InForceText());
                continue;
            }
            ++walked;
            windowsWithFields << window->objectName();
            const QString before = field->InForceText();
            // A field that keeps its text may hold no value yet (nothing stored): it shows
            // nothing, and finishing it empty is no change.
            const bool hadValue = field->HasValue();

            const QString pastRange = nvs::NumberField::Text(field->Highest() + 1);
            const bool millionFits = field->Lowest() <= 1e6 && 1e6 <= field->Highest();
            struct Case {
                QString typed;
                QString fault;  // empty: accepted
            };
            const Case cases[] = {
                {QStringLiteral("1,5"), QStringLiteral("'1,5' is not a number")},
                {QStringLiteral("1e6"), millionFits ? QString() : QStringLiteral("1e6%1 is out of range")},
                {QStringLiteral("abc"), QStringLiteral("'abc' is not a number")},
                {QString(), QStringLiteral("the field is empty")},
                {pastRange, pastRange + QStringLiteral("%1 is out of range")},
            };
            for (Case c : cases) {
                SCOPED_TRACE(c.typed.toStdString());
                // Empty over no value is no change (the "1e6" before may have given it one).
                if (c.typed.isEmpty() && !field->HasValue()) c.fault.clear();
                const double inForce = field->Value();
                nvs::MessageSink::ClearRecorded();
                TypeAndEnter(edit, c.typed);
                const QStringList said = nvs::MessageSink::RecordedTexts();
                if (c.fault.isEmpty()) {
                    EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
                    if (c.typed.isEmpty()) {
                        EXPECT_FALSE(field->HasValue());
                        EXPECT_EQ(edit->text(), QString());
                    } else {
                        EXPECT_EQ(field->Value(), 1e6);
                    }
                    continue;
                }
                ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
                const QString& message = said.first();
                const QString unit = field->Unit().isEmpty() ? QString() : QLatin1Char(' ') + field->Unit();
                EXPECT_TRUE(message.startsWith(field->Name() + QStringLiteral(": "))) << message.toStdString();
                EXPECT_TRUE(message.contains(c.fault.contains(QStringLiteral("%1")) ? c.fault.arg(unit) : c.fault))
                    << message.toStdString();
                EXPECT_TRUE(message.contains(RangeText(*field))) << message.toStdString();
                const bool hasValue = field->HasValue();
                EXPECT_TRUE(message.contains(hasValue ? QStringLiteral("stays in force")
                                                      : QStringLiteral("The field holds no value yet")))
                    << message.toStdString();
                // The value in force kept, and shown.
                EXPECT_EQ(field->Value(), inForce);
                if (!hasValue) {
                    EXPECT_EQ(edit->text(), QString());
                    continue;
                }
                const auto shown = nvs::LastGoodNumber::Parse(edit->text().toStdString());
                ASSERT_TRUE(shown.has_value()) << edit->text().toStdString();
                EXPECT_EQ(*shown, inForce);
            }
            // The field's own value back, as typed by the user (a field that held none keeps
            // what the walk gave it: no typing takes a value away).
            if (!hadValue) continue;
            nvs::MessageSink::ClearRecorded();
            TypeAndEnter(edit, before);
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty())
                << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
        }
    }
    // Table cells that take a number, opened and typed into as a user does: a refused value is
    // said once and never reaches the cell, which keeps what it held.
    int cellsWalked = 0;
    for (QWidget* window : Windows()) {
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = view->model();
            if (model == nullptr || view->editTriggers() == QAbstractItemView::NoEditTriggers) continue;
            if (qobject_cast<QHeaderView*>(view) || qobject_cast<QComboBox*>(view->parentWidget()) ||
                view->inherits("QComboBoxListView"))
                continue;
            const bool added = model->rowCount() == 0 && model->columnCount() > 0 && model->insertRow(0);
            window->show();
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(0, column);
                if (!index.isValid() || !(model->flags(index) & Qt::ItemIsEditable)) continue;
                const QString where = window->objectName() + QLatin1Char('.') + view->objectName() +
                                      QStringLiteral(" column %1").arg(column);
                SCOPED_TRACE(where.toStdString());
                // The cell's editor as the user opens it.
                const auto open = [&]() -> QLineEdit* {
                    view->setCurrentIndex(index);
                    view->edit(index);
                    return qobject_cast<QLineEdit*>(view->indexWidget(index));
                };
                QLineEdit* probe = open();
                nvs::NumberField* rule = nvs::NumberField::Of(probe);
                if (probe != nullptr) QTest::keyClick(probe, Qt::Key_Escape);
                if (rule == nullptr) continue;
                ++cellsWalked;
                windowsWithFields << window->objectName();
                const QString before = index.data(Qt::EditRole).toString();
                const QString pastRange = nvs::NumberField::Text(rule->Highest() + 1);
                const bool millionFits = rule->Lowest() <= 1e6 && 1e6 <= rule->Highest();
                const std::pair<QString, QString> cases[] = {
                    {QStringLiteral("1,5"), QStringLiteral("'1,5' is not a number")},
                    {QStringLiteral("1e6"), millionFits ? QString() : QStringLiteral("1e6")},
                    {QStringLiteral("abc"), QStringLiteral("'abc' is not a number")},
                    {QString(), QStringLiteral("the field is empty")},
                    {pastRange, pastRange},
                };
                for (const auto& [typed, fault] : cases) {
                    SCOPED_TRACE(typed.toStdString());
                    const QString held = index.data(Qt::EditRole).toString();
                    QLineEdit* editor = open();
                    ASSERT_NE(nvs::NumberField::Of(editor), nullptr);
                    const nvs::NumberField* field = nvs::NumberField::Of(editor);
                    const QString name = field->Name(), range = RangeText(*field);
                    nvs::MessageSink::ClearRecorded();
                    TypeAndEnter(editor, typed);
                    // The table commits a cell's Enter once the editor has had the key.
                    ASSERT_TRUE(nvs::test::WaitFor([&] { return view->indexWidget(index) == nullptr; }));
                    const QStringList said = nvs::MessageSink::RecordedTexts();
                    if (fault.isEmpty()) {
                        EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
                        const auto value = nvs::LastGoodNumber::Parse(index.data(Qt::EditRole).toString().toStdString());
                        EXPECT_TRUE(value && *value == 1e6);
                        continue;
                    }
                    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
                    EXPECT_TRUE(said.first().startsWith(name + QStringLiteral(": "))) << said.first().toStdString();
                    EXPECT_TRUE(said.first().contains(fault)) << said.first().toStdString();
                    EXPECT_TRUE(said.first().contains(range)) << said.first().toStdString();
                    EXPECT_EQ(index.data(Qt::EditRole).toString(), held) << "a refused value reached the cell";
                }
                // The cell's own value back, as typed by the user.
                if (!before.isEmpty()) {
                    TypeAndEnter(open(), before);
                    ASSERT_TRUE(nvs::test::WaitFor([&] { return view->indexWidget(index) == nullptr; }));
                    EXPECT_EQ(index.data(Qt::EditRole).toString(), before);
                }
            }
            if (added) model->removeRow(0);
        }
    }
    // The windows that hold numbers are walked (a rule lost from a whole window shows here).
    for (const char* name : {"FShape", "FGPS", "Navset", "Offsets", "frmNTRIPSettings", "fSVP", "fSVPGraph"})
        EXPECT_TRUE(windowsWithFields.contains(QLatin1String(name))) << name;
    EXPECT_GT(walked, 0);
    EXPECT_GT(cellsWalked, 0);
}

// Every edit a user can type into, in every window the program makes, is either a number field
// on the one rule or marked as a text field where it is made: an edit that is neither is a
// number field that has lost its rule (or never had it), whatever its window. Table cells are
// opened as a user opens them (the editor the table makes), and a spin box, which judges
// numbers by rules of its own, is no edit of this program.
// Within one of Qt's own dialogs (a file name, a colour's values): its edits are Qt's.
bool InStandardDialog(const QWidget* w) {
    for (; w != nullptr; w = w->parentWidget())
        if (qobject_cast<const QFileDialog*>(w) || qobject_cast<const QColorDialog*>(w) ||
            qobject_cast<const QFontDialog*>(w) || qobject_cast<const QInputDialog*>(w))
            return true;
    return false;
}

TEST_F(EveryNumberField, EveryEditIsANumberFieldOrMarkedText) {
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    // The one window the program makes only when the surveyor first asks for it, opened from
    // the menu as the surveyor opens it; every other is in the window table or open.
    FNav->TranslationEditor1->trigger();
    ASSERT_NE(fTranslationEditor, nullptr);
    struct DropEditor {
        ~DropEditor() {
            delete fTranslationEditor;
            fTranslationEditor = nullptr;
        }
    } dropEditor;
    nvs::MessageSink::ClearRecorded();
    const auto judged = [](const QWidget* edit) {
        const auto* line = qobject_cast<const QLineEdit*>(edit);
        return (line != nullptr && nvs::NumberField::Of(line) != nullptr) || nvs::IsMarkedText(edit);
    };
    int edits = 0, cells = 0, lists = 0;
    QSet<QString> walkedWindows;  // windows whose edits or cells were judged
    for (QWidget* window : Windows()) {
        const QString windowName = window->objectName();
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            const QString where = windowName + QLatin1Char('.') +
                                  (edit->objectName().isEmpty() ? edit->parentWidget()->objectName() : edit->objectName());
            SCOPED_TRACE(where.toStdString());
            // Shows a value and takes none.
            if (edit->isReadOnly() || InStandardDialog(edit)) continue;
            // A list that can be typed into is an edit like any other: one that takes a number
            // follows the rule, one that takes a name (a port, a format) is marked so.
            if (qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr) ++lists;
            // A table's cell editor is judged with its table.
            if (qobject_cast<QAbstractItemView*>(edit->parentWidget() ? edit->parentWidget()->parentWidget() : nullptr))
                continue;
            ++edits;
            walkedWindows << windowName;
            EXPECT_TRUE(judged(edit)) << "an edit that is neither a number field nor marked as text";
        }
        for (QAbstractSpinBox* spin : window->findChildren<QAbstractSpinBox*>())
            ADD_FAILURE() << (windowName + QLatin1Char('.') + spin->objectName()).toStdString()
                          << ": a spin box takes numbers outside the one rule";
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = view->model();
            if (model == nullptr || view->editTriggers() == QAbstractItemView::NoEditTriggers) continue;
            if (qobject_cast<QHeaderView*>(view) || qobject_cast<QComboBox*>(view->parentWidget()) ||
                view->inherits("QComboBoxListView") ||
                InStandardDialog(view))
                continue;
            const QString where = windowName + QLatin1Char('.') + view->objectName();
            // An empty table is given a row to open its cells in, and loses it again.
            const bool added = model->rowCount() == 0 && model->columnCount() > 0 && model->insertRow(0);
            window->show();
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(0, column);
                if (!index.isValid() || !(model->flags(index) & Qt::ItemIsEditable)) continue;
                SCOPED_TRACE((where + QStringLiteral(" column %1").arg(column)).toStdString());
                view->setCurrentIndex(index);
                view->edit(index);
                QWidget* editor = view->indexWidget(index);
                if (editor == nullptr) {
                    ADD_FAILURE() << "the cell opened no edit";
                    continue;
                }
                ++cells;
                walkedWindows << windowName;
                EXPECT_TRUE(judged(editor)) << "a cell editor that is neither a number field nor marked as text";
                QTest::keyClick(editor, Qt::Key_Escape);
            }
            if (added) model->removeRow(0);
        }
    }
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
    EXPECT_GT(edits, 0);
    EXPECT_GT(lists, 0) << "the lists that can be typed into are walked";
    EXPECT_GT(cells, 0) << "the tables that take numbers are walked";
    EXPECT_TRUE(walkedWindows.contains(QStringLiteral("fSVPGraph")));
    EXPECT_TRUE(walkedWindows.contains(fTranslationEditor->objectName()));
}

}  // namespace
