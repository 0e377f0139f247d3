// Test entry: a temporary home, the offscreen platform, C number formats, message boxes
// recorded, then GoogleTest.
#include <QApplication>
#include <clocale>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Offscreen unless a test run asks for a real display (NVS_TEST_QPA=xcb under xvfb-run).
    const QByteArray platform = qgetenv("NVS_TEST_QPA");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    const QByteArray home = nvs::test::TempHome().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("NVS_DATA_ROOT", home + "/NVP");
    std::signal(SIGPIPE, SIG_IGN);
    // The program's own application object, so exceptions from handlers are caught and shown
    // the way the program shows them.
    nvs::NvsApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    nvs::MessageSink::SetRecording(true);
    return RUN_ALL_TESTS();
}
