// The battery window: shown only for the SMT sounder on an open port, value with two decimals.
#include <gtest/gtest.h>

#include <QLabel>

#include "ToolWindowFixture.h"
#include "tools/TfJoystick.h"

namespace {

// Calls the battery window's timer handler and value display directly, with the sounder's format
// and port state supplied through hooks. The fixture adds nothing to the shared one.
class BatteryWindow : public nvs::test::ToolWindowTest {};

TEST_F(BatteryWindow, TickHidesItUnlessTheSmtSounderIsOpen) {
    struct Case { const char* name; const char* format; bool hooked, open, visible; };
    const Case cases[] = {
        {"SMT, port open", "Norvik SMT", true, true, true},
        {"SMT, port closed", "Norvik SMT", true, false, false},
        {"DPT, port open", "NMEA DPT", true, true, false},
        {"main window not wired", "Norvik SMT", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfJoystick window;
        fJoystick = &window;
        window.FormCreate();
        window.show();  // visible at creation, as start-up makes it
        EXPECT_EQ(window.Timer1.interval(), 1000);
        EXPECT_TRUE(window.Timer1.isActive());
        if (c.hooked) {
            // Copied so that each lambda owns its value and refers to no loop variable after the
            // pass ends.
            const std::string format = c.format;
            const bool open = c.open;
            nvs::RealtimeHooks::SounderFormat = [format] { return format; };
            nvs::RealtimeHooks::SounderPortOpen = [open] { return open; };
        } else {
            // The cases before left their hooks set; without this the unwired case would run with
            // those.
            nvs::RealtimeHooks::Clear();
        }
        // Called directly, so no case waits out the 1000 ms interval.
        window.Timer1Timer();
        EXPECT_EQ(window.isVisible(), c.visible);
        // Reset before the window dies at the end of the pass, so the global holds no dead
        // address.
        fJoystick = nullptr;
    }
}

TEST_F(BatteryWindow, EachValueIsShownAndKeptForTheNextShow) {
    TfJoystick window;
    window.FormCreate();
    EXPECT_EQ(window.pBattery->text(), "");
    struct Case { double value; const char* text; };
    const Case cases[] = {{12.345, "12.35"}, {11.8, "11.80"}, {0.0, "0.00"}, {-0.005, "-0.01"}};
    for (const Case& c : cases) {
        // Hidden first, so that being visible afterwards is the work of ShowBatteryValue.
        window.hide();
        window.ShowBatteryValue(c.value);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.pBattery->text(), c.text);
    }
    nvs::RealtimeHooks::SounderFormat = [] { return std::string("Norvik SMT"); };
    nvs::RealtimeHooks::SounderPortOpen = [] { return false; };  // port closed
    window.Timer1Timer();
    EXPECT_FALSE(window.isVisible());
    // Hiding leaves the last case's text in place.
    EXPECT_EQ(window.pBattery->text(), "-0.01");
}

}  // namespace
