#pragma once
// Copies of what the monitors show. GUI thread only (the windowing system's grab); the
// images returned are plain QImages, in the format the platform copied them in, that any
// thread may convert and encode.
#include <QImage>
#include <QRect>
#include <vector>

namespace nvs {

struct ScreenGrab {
    QRect geometry;  // the monitor in desktop coordinates
    QImage image;    // null when the platform could not copy the screen
};

// One entry per monitor, in the order the windowing system lists them.
std::vector<ScreenGrab> GrabScreens();

}  // namespace nvs
