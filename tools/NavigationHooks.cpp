/*
 * Gives storage to the static slots through which the tool windows reach the main window and its
 * maps, and a way to empty them together. Each slot starts empty, and calling an empty
 * std::function throws, so a caller tests the slot before using it. The slots are shared by the
 * whole program: filling one replaces what it held for everyone.
 */
#include "tools/NavigationHooks.h"

namespace nvs {

std::function<void(int)> NavigationHooks::SetMapTimerInterval;
std::function<void(unsigned)> NavigationHooks::SetMapBackground;
std::function<bool(const std::string&, unsigned)> NavigationHooks::SetMainLayerColor;
std::function<bool(const std::string&, int)> NavigationHooks::SetMainLayerPenWidth;
std::function<bool(const std::string&, unsigned)> NavigationHooks::SetHelmLayerColor;
std::function<void()> NavigationHooks::RepaintMainMap;
std::function<void()> NavigationHooks::RepaintHelmMap;
std::function<void(bool)> NavigationHooks::SetBareMapMode;
std::function<void()> NavigationHooks::ZoomIn;
std::function<void()> NavigationHooks::ZoomOut;
std::function<bool()> NavigationHooks::CanZoom;
std::function<std::string()> NavigationHooks::PositionLogFileName;
std::function<bool()> NavigationHooks::EchogramRunning;
std::function<std::string()> NavigationHooks::SounderFormat;
std::function<void(const std::string&)> NavigationHooks::OpenFolder;
std::function<CanvasModel*()> NavigationHooks::MainMap;

// Assigning nullptr also destroys the stored callable and whatever it captured. A slot added to
// the struct needs its line here too, or an old callable would outlive the clearing.
void NavigationHooks::Clear() {
    SetMapTimerInterval = nullptr;
    SetMapBackground = nullptr;
    SetMainLayerColor = nullptr;
    SetMainLayerPenWidth = nullptr;
    SetHelmLayerColor = nullptr;
    RepaintMainMap = nullptr;
    RepaintHelmMap = nullptr;
    SetBareMapMode = nullptr;
    ZoomIn = nullptr;
    ZoomOut = nullptr;
    CanZoom = nullptr;
    PositionLogFileName = nullptr;
    EchogramRunning = nullptr;
    SounderFormat = nullptr;
    OpenFolder = nullptr;
    MainMap = nullptr;
}

}  // namespace nvs
