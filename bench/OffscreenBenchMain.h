#pragma once
// The entry of a benchmark program that runs the program's windows: offscreen, in a home of
// its own (the main window makes its day folders and the runline window its logs on creation,
// never in the user's folders), C number formats, the shared values of a start.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/SharedGlobals.h"

namespace nvs::bench {

// What must be released while the application object still lives (windows, fonts, pictures),
// in the order it was made; released last first.
inline std::vector<std::function<void()>>& ReleasedBeforeTheApplication() {
    static std::vector<std::function<void()>> releases;
    return releases;
}

// One shared T for all the benchmarks of a program, made on first use and destroyed before
// the application object: a function-local static would outlive it, and a window or font
// destroyed after it asks a missing application for its font.
template <class T>
T& SharedUntilExit() {
    static std::unique_ptr<T> object;
    if (!object) {
        object = std::make_unique<T>();
        ReleasedBeforeTheApplication().push_back([] { object.reset(); });
    }
    return *object;
}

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
    auto& releases = ReleasedBeforeTheApplication();
    while (!releases.empty()) {
        releases.back()();
        releases.pop_back();
    }
    return 0;
}

}  // namespace nvs::bench
