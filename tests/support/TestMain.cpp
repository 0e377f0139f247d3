// Test entry: a temporary home, the offscreen platform, C number formats, message boxes
// recorded, then GoogleTest.
#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Offscreen unless a test run asks for a real display (NVS_TEST_QPA=xcb under xvfb-run).
    const QByteArray platform = qgetenv("NVS_TEST_QPA");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    nvs::test::UseTempHome();
    // The program's own application object, so exceptions from handlers are caught and shown
    // the way the program shows them.
    nvs::NvsApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    nvs::MessageSink::SetRecording(true);
    return RUN_ALL_TESTS();
}
