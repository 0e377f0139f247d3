// Where the window system has a window, asked of it directly, on a real X display with a
// window manager: Qt takes a window to be where it was put before the window manager answers.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "ScreenFixture.h"
#include "platform/WindowSystemGeometry.h"
#include "support/TestSupport.h"

namespace {

using nvs::screen::WindowManagerHeld;

TEST(WindowSystem, SaysWhereTheWindowIsWhileTheWindowManagerHasNotMovedItYet) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("probe"));
    window.resize(240, 120);
    window.show();
    std::optional<QRect> told;
    ASSERT_TRUE(nvs::test::WaitFor(
        [&] {
            told = nvs::WindowSystemGeometry(window.windowHandle());
            return told && !window.windowHandle()->frameMargins().isNull() && *told == window.geometry();
        },
        20000))
        << "never framed, or the window system has it elsewhere than Qt";
    const QRect before = window.geometry();
    const QRect moved = before.translated(37, 23);
    {
        WindowManagerHeld held;
        ASSERT_TRUE(held.Holding()) << "run through tests/screen/run-on-display.sh";
        window.setGeometry(moved);
        // Qt has it there at once; the window manager, held, has not moved it.
        EXPECT_EQ(window.geometry(), moved);
        told = nvs::WindowSystemGeometry(window.windowHandle());
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(*told, before);
    }
    EXPECT_TRUE(nvs::test::WaitFor(
        [&] {
            told = nvs::WindowSystemGeometry(window.windowHandle());
            return told && *told == moved;
        },
        20000))
        << "the window manager did not move it: " << (told ? told->x() : -1) << "," << (told ? told->y() : -1);
}

}  // namespace
