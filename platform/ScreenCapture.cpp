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
        if (!pixmap.isNull()) grab.image = pixmap.toImage().convertToFormat(QImage::Format_RGB888);
        out.push_back(std::move(grab));
    }
    return out;
}

}  // namespace nvs
