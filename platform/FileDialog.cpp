/*
 * Asks for a file name, either through a real dialog or from a scripted queue. Open and Save both
 * go through Ask, which picks the way at each call. In recording mode it logs the question and
 * takes the oldest queued answer; both lists are shared under one mutex, which is not held while a
 * real dialog runs.
 */
#include "platform/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QQueue>
#include <mutex>

#include "platform/MessageSink.h"

namespace nvs {

namespace {
std::mutex g_mutex;
QQueue<FileDialogAnswer> g_answers;
QList<AskedFileDialog> g_asked;

bool Recording() {
    // The null test comes first, so the platform name is asked for only when an application
    // exists.
    return MessageSink::IsRecording() || qApp == nullptr ||
           QApplication::platformName() == QLatin1String("offscreen");
}

FileDialogAnswer Ask(QWidget* parent, const QString& title, const QStringList& filters, bool save) {
    if (Recording()) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_asked.append({title, filters, save});
        // The default answer has an empty path, which counts as cancelled.
        return g_answers.isEmpty() ? FileDialogAnswer{} : g_answers.dequeue();
    }
    QFileDialog dialog(parent, title);
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // indexOf counts from 0 and gives -1 for a filter not in the list: the second entry becomes 2,
    // an unknown one 0.
    return {dialog.selectedFiles().first(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

}  // namespace

FileDialogAnswer FileDialog::Open(QWidget* parent, const QString& title, const QStringList& filters) {
    return Ask(parent, title, filters, false);
}

FileDialogAnswer FileDialog::Save(QWidget* parent, const QString& title, const QStringList& filters) {
    return Ask(parent, title, filters, true);
}

void FileDialog::QueueAnswer(const QString& path, int filterIndex) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answers.enqueue({path, filterIndex});
}

QList<AskedFileDialog> FileDialog::Asked() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_asked;
}

void FileDialog::ClearRecorded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_asked.clear();
    g_answers.clear();
}

}  // namespace nvs
