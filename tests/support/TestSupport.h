#pragma once
// Shared test helpers: every test program runs in its own temporary home, so settings,
// caches and survey data are written there and nowhere else.
#include <QString>

namespace nvs::test {

// The temporary home of this test process (HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
// NVS_DATA_ROOT all point below it).
QString TempHome();
// A fresh empty folder below the temporary home.
QString MakeTempDir(const QString& hint = QStringLiteral("t"));
// Reads a whole file as bytes (empty when missing).
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

}  // namespace nvs::test
