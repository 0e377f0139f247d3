// Where the window system has a window, asked of it directly, on a real X display with a
// window manager: Qt takes a window to be where it was put before the window manager answers.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

// A stand-in window manager that grabs the server for a while, as a window manager does while it
// takes on or lets go of a window. Stopped inside the grab, it would leave every other client
// waiting on the server for good: it is held only once the grab is over.
TEST(WindowSystem, TheWindowManagerIsHeldOnlyWhileItHoldsNoGrabOfTheServer) {
    // Connected before the grab, as a connection is not set up while another client holds it.
    xcb_connection_t* const other = xcb_connect(nullptr, nullptr);
    ASSERT_NE(nvs::screen::OtherClient(), nullptr);
    int grabbed[2];
    ASSERT_EQ(::pipe(grabbed), 0);
    const pid_t standIn = ::fork();
    ASSERT_GE(standIn, 0);
    if (standIn == 0) {
        xcb_connection_t* const c = xcb_connect(nullptr, nullptr);
        xcb_grab_server(c);
        // The grab holds once the server has answered a request after it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        (void)!::write(grabbed[1], "g", 1);
        ::usleep(300000);
        xcb_ungrab_server(c);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        for (;;) ::pause();
    }
    char g = 0;
    ASSERT_EQ(::read(grabbed[0], &g, 1), 1);
    // The grab holds: no other client is answered.
    EXPECT_FALSE(nvs::screen::ServerAnswers(other, 100));
    {
        WindowManagerHeld held(standIn);
        EXPECT_TRUE(held.Holding());
        EXPECT_TRUE(nvs::screen::ServerAnswers(other, 2000)) << "the window manager was stopped holding the server";
    }
    xcb_disconnect(other);
    ::kill(standIn, SIGKILL);
    ::waitpid(standIn, nullptr, 0);
    ::close(grabbed[0]);
    ::close(grabbed[1]);
}

}  // namespace
