/*
 * Holds the static slots through which realtime code is asked to act or report, among them
 * starting, saving and opening the on-screen keys. They start empty and are shared program-wide.
 */
#include "tools/RealtimeHooks.h"

namespace nvs {

std::function<bool()> RealtimeHooks::RealtimeRunning;
std::function<void()> RealtimeHooks::PressStart;
std::function<void()> RealtimeHooks::SaveProject;
std::function<void()> RealtimeHooks::LockTrackDeletion;
// Separate storage from the NavigationHooks slot of the same name: filling or clearing one leaves
// the other alone.
std::function<std::string()> RealtimeHooks::SounderFormat;
std::function<bool()> RealtimeHooks::SounderPortOpen;
std::function<unsigned()> RealtimeHooks::MapBackgroundColor;
std::function<void(int)> RealtimeHooks::SetEchogramInterval;
std::function<void(QWidget*)> RealtimeHooks::ShowNumericKeypad;
std::function<void(QWidget*)> RealtimeHooks::ShowSimpleKeyboard;
std::function<void()> RealtimeHooks::ShowNtripClient;

// Releases what the callables captured; each new slot needs a line here.
void RealtimeHooks::Clear() {
    RealtimeRunning = nullptr;
    PressStart = nullptr;
    SaveProject = nullptr;
    LockTrackDeletion = nullptr;
    SounderFormat = nullptr;
    SounderPortOpen = nullptr;
    MapBackgroundColor = nullptr;
    SetEchogramInterval = nullptr;
    ShowNumericKeypad = nullptr;
    ShowSimpleKeyboard = nullptr;
    ShowNtripClient = nullptr;
}

}  // namespace nvs
