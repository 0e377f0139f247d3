#pragma once
// What the settings window reaches of the main window, the map canvas and the tool windows.
// Those sit above this folder, so the window cannot name them; the main window fills these
// links at its creation (and tests fill them with real timers and recording functions).
// Every link may be empty: the settings window then skips that step, as it does while the
// main window or its canvas does not exist yet.
#include <functional>
#include <string>
#include <string_view>

class QTimer;
class TNorvikSerialGPS;

namespace nvs {

// The longest screenshot interval: the timer's milliseconds stay an int (about 23 days).
constexpr long long kLongestScreenshotSeconds = 2000000;

// The screenshot timer's interval for an interval in seconds (above 0), bounded by the longest,
// whatever was typed or stored.
inline int ScreenshotIntervalMs(long long seconds) {
    return static_cast<int>((seconds >= kLongestScreenshotSeconds ? kLongestScreenshotSeconds : seconds) * 1000);
}

// A whole number of seconds (blanks and a '+' around it allowed) past the longest interval,
// however many digits it has.
inline bool BeyondLongestScreenshotInterval(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    if (text.size() > 7) return true;
    long long seconds = 0;
    for (const char c : text) seconds = seconds * 10 + (c - '0');
    return seconds > kLongestScreenshotSeconds;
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
