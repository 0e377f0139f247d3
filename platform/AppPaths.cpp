/*
 * Builds folder paths from environment variables, with defaults under the home folder. The
 * settings and cache calls also create their folder, while the data root and program folder are
 * only named.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace nvs {
namespace {
QString EnvOr(const char* name, const QString& fallback) {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromUtf8(v);
}
QString WithSlash(QString p) {
    if (!p.endsWith('/')) p += '/';
    return p;
}
QString Home() { return EnvOr("HOME", QDir::homePath()); }
}  // namespace

QString SettingsFolder() {
    const QString folder = WithSlash(EnvOr("XDG_CONFIG_HOME", Home() + "/.config")) + "Norvik/NVS/";
    QDir().mkpath(folder);
    return folder;
}

QString CacheFolder() {
    const QString folder = WithSlash(EnvOr("XDG_CACHE_HOME", Home() + "/.cache")) + "Norvik/NVS/";
    QDir().mkpath(folder);
    return folder;
}

QString DataRoot() { return WithSlash(EnvOr("NVS_DATA_ROOT", Home() + "/NVP")); }

QString ProgramFolder() {
    // Qt knows the executable's folder only once the application object exists; before that the
    // current folder is used.
    if (QCoreApplication::instance() != nullptr) return WithSlash(QCoreApplication::applicationDirPath());
    return WithSlash(QDir::currentPath());
}

}  // namespace nvs
