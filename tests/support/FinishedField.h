#pragma once
// A value typed into an edit and finished as the user finishes it (Enter, or leaving the
// field): number fields judge and apply it only then.
#include <QLineEdit>
#include <QString>

namespace nvs::test {

inline void Finished(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->editingFinished();
}

}  // namespace nvs::test
