#include "platform/ScreenCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace nvs {

std::vector<ScreenGrab> GrabScreens() {
    std::vector<ScreenGrab> out;
    for (QScreen* screen : QGuiApplication::screens()) {
        ScreenGrab grab;
        grab.geometry = screen->geometry();
        // Window 0 is the whole desktop; the rectangle is relative to this screen.
        const QPixmap pixmap = screen->grabWindow(0, 0, 0, grab.geometry.width(), grab.geometry.height());
        // Kept in the screen's own format: changing it is left to whoever encodes the picture
        // off the GUI thread, since Qt converts a large picture on its worker threads and waits
        // for them, which on a busy machine holds the GUI thread until they get a processor.
        if (!pixmap.isNull()) grab.image = pixmap.toImage();
        out.push_back(std::move(grab));
    }
    return out;
}

}  // namespace nvs
