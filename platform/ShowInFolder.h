#pragma once
// Opens the desktop's file manager on a file's folder with the file selected: asks over
// D-Bus (org.freedesktop.FileManager1.ShowItems, which also starts a file manager that is
// not running yet); when no file manager answers, opens the folder with xdg-open. Never
// waits. In recording mode (tests, headless runs) nothing is started and the request is
// only recorded.
#include <QString>
#include <QStringList>

namespace nvs {

class ShowInFolder {
public:
    static void Show(const QString& path);
    // The request itself, also in recording mode.
    static void AskFileManager(const QString& path);
    static QStringList Recorded();
    static void ClearRecorded();
};

}  // namespace nvs
