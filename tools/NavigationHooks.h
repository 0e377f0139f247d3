#pragma once
// What the tool windows of this folder ask of the main window and its maps. The main window
// fills these slots when it has built the pieces they reach (its map timer, the main map,
// the helmsman map, its bars and menu, the receivers); an empty slot means the piece does
// not exist yet and the caller does nothing with it. The windows never reach into the main
// window's members themselves, so the main window can change its inside freely.
// GUI thread only.
#include <functional>
#include <string>

namespace nvs {

class CanvasModel;

struct NavigationHooks {
    // --- Navigation settings window ---
    // Period of the map timer in milliseconds (already limited to 50 or more).
    static std::function<void(int milliseconds)> SetMapTimerInterval;
    // Background colour of the main map, 0x00BBGGRR.
    static std::function<void(unsigned color)> SetMapBackground;
    // Style of one layer, found by exact name; false when the map has no such layer.
    static std::function<bool(const std::string& layer, unsigned color)> SetMainLayerColor;
    static std::function<bool(const std::string& layer, int width)> SetMainLayerPenWidth;
    static std::function<bool(const std::string& layer, unsigned color)> SetHelmLayerColor;
    // Invalidate and update at once.
    static std::function<void()> RepaintMainMap;
    static std::function<void()> RepaintHelmMap;

    // --- Realtime panel ---
    // Bare map mode on (true): hide the tool bars tRealtime, tDraw, tShape and the bottom
    // panel pRealtime, no border, no main menu. Off: all of them back, sizeable border.
    static std::function<void(bool bare)> SetBareMapMode;
    // Presses the main window's Zoomin / Zoomout buttons.
    static std::function<void()> ZoomIn;
    static std::function<void()> ZoomOut;
    // True when the main window has the zoom buttons those two press; the panel's "+" and
    // "-" are disabled otherwise, never silent.
    static std::function<bool()> CanZoom;
    // The position receiver's NMEA log path (empty when there is no receiver or no log).
    static std::function<std::string()> PositionLogFileName;
    // True while the sounder receiver is open and the echogram timer runs, so leaving bare
    // map mode brings the echogram window back.
    static std::function<bool()> EchogramRunning;
    // The sounder format shown in the settings window (its cSBESMessage text). Empty slot:
    // the stored [SENSOR COMUNICATION SETTINGS] cSBESMessage is used.
    static std::function<std::string()> SounderFormat;
    // Opens a folder in the desktop's file browser. Empty slot: the desktop services.
    static std::function<void(const std::string& folder)> OpenFolder;

    // --- Runline generator ---
    // The main map (null before it exists).
    static std::function<CanvasModel*()> MainMap;

    // Empties every slot (tests, and the main window before it fills them again).
    static void Clear();
};

}  // namespace nvs
