#pragma once
// What the tool windows need of the main window's realtime side, as slots the main window
// fills when it wires itself up. A slot left empty means "not available yet": each caller
// tests it and falls back to doing nothing (or to the stated default), so the tool windows
// work alone in tests and before the main window exists.
//
// Filled by the main window (TFNav::FormCreate):
//   RealtimeRunning    true between Start and Stop, whatever the input (serial or UDP)
//   PressStart         TFNav::bRealtimeClick: starts when stopped, stops when running
//   SaveProject        TFNav::Save1Click
//   LockTrackDeletion  sets TrackDeleteLocked
//   SounderFormat      the settings window's sounder format text (cSBESMessage)
//   SounderPortOpen    ZSENSOR exists and its port is open
//   MapBackgroundColor the navigation settings' map colour (0x00BBGGRR)
//   SetEchogramInterval  the period of the main window's echogram timer, in milliseconds
//   ShowNumericKeypad / ShowSimpleKeyboard  TFNav::ShowNumericKeypad / ShowSimpleKeyboard
//   ShowNtripClient    shows the NTRIP client window modally
// GUI thread only.
#include <functional>
#include <string>

class QWidget;

namespace nvs {

struct RealtimeHooks {
    static std::function<bool()> RealtimeRunning;
    static std::function<void()> PressStart;
    static std::function<void()> SaveProject;
    static std::function<void()> LockTrackDeletion;
    static std::function<std::string()> SounderFormat;
    static std::function<bool()> SounderPortOpen;
    static std::function<unsigned()> MapBackgroundColor;
    static std::function<void(int milliseconds)> SetEchogramInterval;
    static std::function<void(QWidget*)> ShowNumericKeypad;
    static std::function<void(QWidget*)> ShowSimpleKeyboard;
    static std::function<void()> ShowNtripClient;

    // Empties every slot (tests; the main window's destruction).
    static void Clear();
};

}  // namespace nvs
