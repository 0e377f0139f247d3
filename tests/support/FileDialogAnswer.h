// Answers the program's own modal file dialog as a user would, once it is up.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <QTimer>

#include "support/PtyPort.h"

namespace nvs::test {

// Picks the file and accepts (or cancels when the path is empty); a modal window that is no
// file dialog is closed. The flag, when given, tells that a file dialog was shown.
inline void AnswerFileDialog(const QString& path, bool* shown = nullptr) {
    QTimer::singleShot(0, [path, shown] {
        QWidget* modal = nullptr;
        if (!WaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; })) return;
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        if (shown != nullptr) *shown = true;
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();  // as the Open button does
        }
    });
}

}  // namespace nvs::test
