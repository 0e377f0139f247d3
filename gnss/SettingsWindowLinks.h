#pragma once
// What the settings window reaches of the main window, the map canvas and the tool windows.
// Those sit above this folder, so the window cannot name them; the main window fills these
// links at its creation (and tests fill them with real timers and recording functions).
// Every link may be empty: the settings window then skips that step, as it does while the
// main window or its canvas does not exist yet.
#include <functional>
#include <string>

class QTimer;
class TNorvikSerialGPS;

namespace nvs {

// The screenshot timer's interval for an interval in seconds (above 0): the milliseconds are
// bounded so they stay an int (about 23 days), whatever was typed or stored.
inline int ScreenshotIntervalMs(long long seconds) {
    constexpr long long kLongestMs = 2000000000LL;
    return static_cast<int>(seconds >= kLongestMs / 1000 ? kLongestMs : seconds * 1000);
}

// The grid fields of the map canvas. A spacing of 0 lets the canvas choose its own step.
struct CanvasGrid {
    bool visible = true;
    double spacingX = 100.0;
    double spacingY = 100.0;
    unsigned color = 0xC0C0C0;  // 0x00BBGGRR
};

// Sizes the vessel shape window holds, used as defaults of the extra-vessel panels.
struct VesselShapeDefaults {
    double RunlineSpacing = 10.0;
    double BArrow = 100.0;
    double LArrow = 10.0;
    double Radious = 10.0;
    double Interval = 10.0;
    int Amount = 2;
};

struct SettingsWindowLinks {
    // FNav->tMap: enabled when UDP listening starts (never disabled here).
    QTimer* MapTimer = nullptr;
    // FNav->tScreenshot: interval and enabled state from the screenshot edit.
    QTimer* ScreenshotTimer = nullptr;
    // &FNav->MonitorLive: paused while a mouse button is held in a monitor memo.
    bool* MonitorLive = nullptr;
    // &FNav->ZGPS1 and &FNav->ZSENSOR: the two receivers the port pages fill.
    TNorvikSerialGPS** PositionReceiver = nullptr;
    TNorvikSerialGPS** SounderReceiver = nullptr;

    // The canvas (FNav->fcad): its grid fields followed by Invalidate.
    std::function<void(const CanvasGrid&)> SetCanvasGrid;
    // Canvas Invalidate.
    std::function<void()> InvalidateCanvas;
    // Canvas FindLayer by exact name: the layer's id, or -1 when there is none.
    std::function<int(const std::string& name)> FindLayer;
    std::function<void(int layerId, unsigned color)> SetLayerColor;
    std::function<void(int layerId, int penWidth)> SetLayerPenWidth;
    // Canvas Invalidate plus a full redraw (TNorvikCanvas::Update).
    std::function<void()> RedrawCanvas;

    // fRealtime: show (true) or hide (false) the low-frequency depth row.
    std::function<void(bool shown)> SetLowFrequencyDepthRow;
    // FShape: the sizes of its controls; false while that window does not exist.
    std::function<bool(VesselShapeDefaults&)> ReadVesselShapeDefaults;
    // A datum or projection field was changed and left, or a projection switch turned.
    std::function<void()> GeodesyEdited;
};

// The one set of links of the process.
SettingsWindowLinks& MainWindowLinks();

}  // namespace nvs
