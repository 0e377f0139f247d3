// Every field that takes a number, in every window the program makes, by the one rule: the
// program started as a user starts it, its windows taken from its own window table and from
// the windows it has open, and every edit that carries a number rule typed into as a user
// types (select all, keys, Enter). A comma decimal, an exponent past the range, letters, an
// empty field and a value past the range are each refused with one message that names the
// field, the fault and the range, and the value in force stays in force and is shown again.
// No field is named here: a new number field is walked as soon as it exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <cmath>

#include "foundation/LastGoodNumber.h"
#include "foundation/NumberField.h"
#include "platform/MessageSink.h"
#include "support/ProgramFixture.h"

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

// Types text into the edit as a user would and presses Enter.
void TypeAndEnter(QLineEdit* edit, const QString& text) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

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
            ASSERT_TRUE(edit->isEnabled()) << "a number field the user cannot type into";
            ++walked;
            windowsWithFields << window->objectName();
            const QString before = field->InForceText();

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
            for (const Case& c : cases) {
                SCOPED_TRACE(c.typed.toStdString());
                const double inForce = field->Value();
                nvs::MessageSink::ClearRecorded();
                TypeAndEnter(edit, c.typed);
                const QStringList said = nvs::MessageSink::RecordedTexts();
                if (c.fault.isEmpty()) {
                    EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
                    EXPECT_EQ(field->Value(), 1e6);
                    continue;
                }
                ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
                const QString& message = said.first();
                const QString unit = field->Unit().isEmpty() ? QString() : QLatin1Char(' ') + field->Unit();
                EXPECT_TRUE(message.startsWith(field->Name() + QStringLiteral(": "))) << message.toStdString();
                EXPECT_TRUE(message.contains(c.fault.contains(QStringLiteral("%1")) ? c.fault.arg(unit) : c.fault))
                    << message.toStdString();
                EXPECT_TRUE(message.contains(RangeText(*field))) << message.toStdString();
                EXPECT_TRUE(message.contains(QStringLiteral("stays in force"))) << message.toStdString();
                // The value in force kept, and shown.
                EXPECT_EQ(field->Value(), inForce);
                const auto shown = nvs::LastGoodNumber::Parse(edit->text().toStdString());
                ASSERT_TRUE(shown.has_value()) << edit->text().toStdString();
                EXPECT_EQ(*shown, inForce);
            }
            // The field's own value back, as typed by the user.
            nvs::MessageSink::ClearRecorded();
            TypeAndEnter(edit, before);
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty())
                << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
        }
    }
    // The windows that hold numbers are walked (a rule lost from a whole window shows here).
    for (const char* name : {"FShape", "FGPS", "Navset", "Offsets"})
        EXPECT_TRUE(windowsWithFields.contains(QLatin1String(name))) << name;
    EXPECT_GT(walked, 0);
}

}  // namespace
