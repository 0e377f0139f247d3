#pragma once
// Typing into a field as a user does: the field focused, its text selected, the keys typed
// (or the text deleted), then Enter.
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace nvs::test {

inline void TypeAndEnter(QLineEdit* edit, const QString& text) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace nvs::test
