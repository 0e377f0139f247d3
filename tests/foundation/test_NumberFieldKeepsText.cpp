// A number field that keeps its text: the value in force is the text that gave it, stored or
// typed, digit for digit; a field with nothing stored holds no value, shows nothing, and is
// not wrong until something is typed; a refusal shows the text in force again.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "foundation/NumberField.h"
#include "foundation/TextField.h"
#include "platform/MessageSink.h"

namespace {

TEST(NumberFieldKeepsText, TheTextInForceIsTheOneStoredOrTyped) {
    QLineEdit edit;
    auto* field = (new nvs::NumberField(&edit, QStringLiteral("Semi Major Axis"), QStringLiteral("m"), 6000000, 6000000,
                                        7000000, &edit))
                      ->KeepsText();
    EXPECT_FALSE(field->HasValue());
    EXPECT_EQ(field->InForceText(), QString());
    EXPECT_FALSE(edit.property("badNumber").toBool()) << "an empty field with nothing stored is not wrong";

    struct Step {
        const char* name;
        const char* stored;  // null: typed and finished instead
        const char* typed;
        bool accepted;
        const char* inForce;
        const char* said;  // the start of the message, or empty for none
    };
    const Step steps[] = {
        {"empty over no value: no change", nullptr, "", false, "", ""},
        {"a word over no value", nullptr, "abc", false, "",
         "Semi Major Axis: 'abc' is not a number; it takes a number from 6000000 to 7000000 m, with '.' as the "
         "decimal point. The field holds no value yet."},
        {"stored with its zeros", "6378388.000", nullptr, true, "6378388.000", ""},
        {"a comma", nullptr, "6378,388", false, "6378388.000",
         "Semi Major Axis: '6378,388' is not a number; it takes a number from 6000000 to 7000000 m, with '.' as the "
         "decimal point. 6378388.000 m stays in force."},
        {"empty over a value", nullptr, "", false, "6378388.000", "Semi Major Axis: the field is empty"},
        {"typed, with blanks", nullptr, " 6378137.0 ", true, "6378137.0", ""},
        {"kilometres stored", "6378.137", nullptr, false, "6378137.0",
         "The settings file holds 6378.137 for Semi Major Axis, which is refused: Semi Major Axis: 6378.137 m is out "
         "of range"},
        {"an exponent", nullptr, "6.378137e6", true, "6.378137e6", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        nvs::MessageSink::ClearRecorded();
        bool accepted = false;
        if (s.stored != nullptr) {
            accepted = field->LoadStored(QString::fromLatin1(s.stored));
        } else {
            edit.setText(QString::fromLatin1(s.typed));
            accepted = field->Finish();
        }
        EXPECT_EQ(accepted, s.accepted);
        EXPECT_EQ(field->InForceText(), QString::fromLatin1(s.inForce));
        EXPECT_EQ(edit.text(), QString::fromLatin1(s.inForce)) << "what is shown is what is in force";
        const QStringList said = nvs::MessageSink::RecordedTexts();
        if (*s.said == 0) {
            EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
        } else {
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].startsWith(QString::fromLatin1(s.said))) << said[0].toStdString();
        }
    }
    EXPECT_EQ(field->LoadedText(), "6378.137") << "a refused stored text is kept for the file";
    EXPECT_DOUBLE_EQ(field->Value(), 6378137.0);

    // Stored empty: kept as stored, no value, nothing said.
    nvs::MessageSink::ClearRecorded();
    EXPECT_FALSE(field->LoadStored(QString()));
    EXPECT_FALSE(field->HasValue());
    EXPECT_EQ(edit.text(), QString());
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
}

TEST(TextField, MarkedWhereMadeAndFoundByAnyWalk) {
    QLineEdit server, port;
    nvs::MarkAsText(&server);
    new nvs::NumberField(&port, QStringLiteral("Port"), QString(), 2101, 1, 65535, &port);
    EXPECT_TRUE(nvs::IsMarkedText(&server));
    EXPECT_FALSE(nvs::IsMarkedText(&port));
    EXPECT_EQ(nvs::NumberField::Of(&server), nullptr);
    EXPECT_NE(nvs::NumberField::Of(&port), nullptr);
    EXPECT_FALSE(nvs::IsMarkedText(nullptr));
}

}  // namespace
