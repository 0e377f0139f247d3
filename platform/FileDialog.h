#pragma once
// The program's open and save file dialogs. On screen they are real QFileDialogs; in
// recording mode (tests, headless runs: the same rule as the message sink) no dialog is
// shown and each call takes the next queued answer, or is cancelled when none is queued.
// The save dialog never asks about overwriting: the caller asks about the final name
// (after it has added an extension), through the message sink.
#include <QString>
#include <QStringList>

class QWidget;

namespace nvs {

struct FileDialogAnswer {
    QString path;         // empty: cancelled
    int filterIndex = 0;  // 1-based entry of the filter list that was chosen
    bool Cancelled() const { return path.isEmpty(); }
};

struct AskedFileDialog {
    QString title;
    QStringList filters;
    bool save = false;
};

class FileDialog {
public:
    // filters: one entry each, in the form "Name (*.a *.b)".
    static FileDialogAnswer Open(QWidget* parent, const QString& title, const QStringList& filters);
    static FileDialogAnswer Save(QWidget* parent, const QString& title, const QStringList& filters);

    // Recording mode: the answer to the next dialog (an empty path cancels it).
    static void QueueAnswer(const QString& path, int filterIndex);
    static QList<AskedFileDialog> Asked();
    static void ClearRecorded();
};

}  // namespace nvs
