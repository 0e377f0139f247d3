#pragma once
// Process start-up: reads the look and the overlay values from the settings file, applies
// the visual style, names the application and creates the windows in their fixed order,
// then runs the event loop until the main window closes.
//
// The windows come as an ordered table of creators (app/WindowTable builds the program's),
// so the order, the pointer rule and a failing creation can be exercised in tests.
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QApplication;
class QWidget;

namespace nvs {

struct WindowCreator {
    std::string name;                        // instance pointer name = component name
    std::function<QWidget*()> construct;     // the bare form, controls only
    std::function<void(QWidget*)> assign;    // stores it in (or, with null, clears) the pointer
    std::function<QWidget*()> current;       // the pointer's value
    std::function<void(QWidget*)> formCreate;  // the creation handler
    bool visibleAtStart = false;             // shown as soon as it is created
};

// A creator for a window class following the convention of platform/FormBase.h.
template <class T>
WindowCreator MakeWindowCreator(const char* name, T*& pointer, bool visibleAtStart) {
    WindowCreator c;
    c.name = name;
    c.construct = [] { return static_cast<QWidget*>(new T()); };
    c.assign = [&pointer](QWidget* w) { pointer = static_cast<T*>(w); };
    c.current = [&pointer]() -> QWidget* { return pointer; };
    c.formCreate = [](QWidget* w) { static_cast<T*>(w)->FormCreate(); };
    c.visibleAtStart = visibleAtStart;
    return c;
}

// The values start-up reads, as they came out.
struct StartupSettings {
    QString themeStyle;       // [APPLICATION] ThemeStyle, "Light"
    int overlayFontSize = 40;
    unsigned overlayDepthColor = 0x800000;
    unsigned overlaySpeedColor = 0;
};

// Reads [APPLICATION] ThemeStyle and [OVERLAY_SETTINGS] FontSize, DepthColor, SpeedColor
// from the settings file (read afresh from disk) into the overlay globals.
StartupSettings ReadStartupSettings();

enum class StartupMode { RunEventLoop, CreateOnly };

// The whole start-up after the application object exists. Returns the process exit code:
// the event loop's result, 0 after CreateOnly, and 1 when start-up failed. A creation that
// throws shows its error once, clears that window's pointer, creates no later window,
// destroys the windows already made, finishes the writes they gave and runs no event loop.
int RunStartup(QApplication& app, const std::vector<WindowCreator>& windows, StartupMode mode);

// Destroys the windows of the table that exist, last first, and clears their pointers.
void DestroyWindows(const std::vector<WindowCreator>& windows);

// Waits for every settings write given so far and tells those that failed; run once the
// windows are gone, at the end of the program and of a start-up that failed.
void FinishWrites();

}  // namespace nvs
