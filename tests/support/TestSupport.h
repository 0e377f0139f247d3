#pragma once
// Shared test helpers: every test program runs in its own temporary home, so settings,
// caches and survey data are written there and nowhere else.
#include <QString>
#include <chrono>
#include <ctime>
#include <string>

namespace nvs {
class IniFile;
}

namespace nvs::test {

// The temporary home of this test process (HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
// NVS_DATA_ROOT all point below it).
QString TempHome();
// Points HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and NVS_DATA_ROOT below the temporary home,
// and makes a write to a closed pipe or socket an error instead of the end of the test program.
void UseTempHome();
// A fresh empty folder below the temporary home.
QString MakeTempDir(const QString& hint = QStringLiteral("t"));
// Reads a whole file as bytes (empty when missing).
QByteArray ReadAll(const QString& path);
// The settings-like file at path as on disk once the program's saves of it have landed (they
// are written on a thread of their own); false when it could not be read.
bool LoadSaved(nvs::IniFile& ini, const std::string& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// This process's resident memory now, in bytes, as the kernel counts it (0 when unknown).
long long ResidentBytes();
// What this process has mapped now, in bytes, resident or not (0 when unknown).
long long MappedBytes();
// This process's resident memory in the mappings that are charged against the system's
// memory, in bytes (0 when unknown). A sanitizer maps its shadow (terabytes of address
// space) without reserving it, and the shadow of every page the program touched stays
// resident after the page is given back; such mappings (and the C library's per-thread heaps,
// reserved the same way) are left out, so what is counted is what the program itself maps.
long long ChargedResidentBytes();

// A moment given in local time, as the program's clock would read it.
inline std::chrono::system_clock::time_point LocalMoment(int y, int mo, int d, int h, int mi, int s, int ms) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

}  // namespace nvs::test
