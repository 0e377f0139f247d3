#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <unistd.h>

#include "platform/BackgroundWrites.h"
#include "platform/IniFile.h"

namespace nvs::test {
namespace {
QString g_home;
}

QString TempHome() {
    if (g_home.isEmpty()) {
        static QTemporaryDir dir(QDir::tempPath() + "/nvs-test-XXXXXX");
        g_home = dir.path();
    }
    return g_home;
}

void UseTempHome() {
    const QByteArray home = TempHome().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("NVS_DATA_ROOT", home + "/NVP");
    std::signal(SIGPIPE, SIG_IGN);
}

QString MakeTempDir(const QString& hint) {
    static std::atomic<int> counter{0};
    const QString path = TempHome() + "/" + hint + "-" + QString::number(++counter);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

long long ResidentBytes() {
    const QList<QByteArray> parts = ReadAll(QStringLiteral("/proc/self/statm")).simplified().split(' ');
    if (parts.size() < 2) return 0;
    return parts[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

long long MappedBytes() {
    const QList<QByteArray> parts = ReadAll(QStringLiteral("/proc/self/statm")).simplified().split(' ');
    if (parts.empty()) return 0;
    return parts[0].toLongLong() * sysconf(_SC_PAGESIZE);
}

long long ChargedResidentBytes() {
    // Each mapping's block in smaps starts with its address range and ends with its flags;
    // "nr" among the flags: mapped without reserving.
    const QByteArray text = ReadAll(QStringLiteral("/proc/self/smaps"));
    if (text.isEmpty()) return 0;
    long long total = 0, rssKb = 0;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("Rss:")) {
            rssKb = line.mid(4).trimmed().split(' ').value(0).toLongLong();
        } else if (line.startsWith("VmFlags:")) {
            if (!line.mid(8).split(' ').contains("nr")) total += rssKb * 1024;
            rssKb = 0;
        }
    }
    return total;
}

QByteArray ReadAll(const QString& path) {
    // A file the program saves in the background is read once the save has landed.
    nvs::BackgroundWrites::Get().Wait({});
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool LoadSaved(nvs::IniFile& ini, const std::string& path) {
    nvs::BackgroundWrites::Get().Wait({});
    return ini.LoadFromFile(path);
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    // Nor does a save still on its way land over what is written here.
    nvs::BackgroundWrites::Get().Wait({});
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

}  // namespace nvs::test
