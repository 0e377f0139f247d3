/*
 * Sends a request to show a file to the session bus, or, when recording, appends its path to a
 * list that a mutex guards. The bus call is asynchronous: its reply arrives later through a
 * watcher, which falls back to opening the folder if the call failed. Without a session bus the
 * folder is opened at once.
 */
#include "platform/ShowInFolder.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <mutex>

#include "platform/MessageSink.h"

namespace nvs {

namespace {
std::mutex g_mutex;
QStringList g_recorded;

void OpenFolder(const QString& folder) { QProcess::startDetached(QStringLiteral("xdg-open"), {folder}); }
}  // namespace

void ShowInFolder::Show(const QString& path) {
    if (MessageSink::IsRecording() || qApp == nullptr || QApplication::platformName() == QLatin1String("offscreen")) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_recorded.append(path);
        return;
    }
    AskFileManager(path);
}

void ShowInFolder::AskFileManager(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    // The watcher outlives this function, so it hangs on qApp and deletes itself once the reply
    // has been handled.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    // The folder is captured by value because the reply comes after this function has returned.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, folder] {
        if (watcher->isError()) OpenFolder(folder);
        watcher->deleteLater();
    });
}

QStringList ShowInFolder::Recorded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_recorded;
}

void ShowInFolder::ClearRecorded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recorded.clear();
}

}  // namespace nvs
