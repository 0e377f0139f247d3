#pragma once
// The entry of a benchmark program that runs the program's windows: offscreen, in a home of
// its own (the main window makes its day folders and the runline window its logs on creation,
// never in the user's folders), C number formats, the shared values of a start.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>

#include "foundation/SharedGlobals.h"

namespace nvs::bench {

inline int RunOffscreenBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("NVS_DATA_ROOT", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    InitSharedDefaults();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace nvs::bench
