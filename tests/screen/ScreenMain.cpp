// Entry of the on-screen tests: like the other test programs (a temporary home, C number
// formats, message boxes recorded unless a test shows them), but on the real X display the
// wrapper script gives them, with its window manager.
#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/MessageSink.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    nvs::test::UseTempHome();
    nvs::NvsApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    nvs::MessageSink::SetRecording(true);
    return RUN_ALL_TESTS();
}
