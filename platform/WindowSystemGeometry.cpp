/*
 * Asks the X server over Qt's own xcb connection for a window's size and its place on the root
 * window. This takes two blocking round trips, and a missing connection or reply gives no value.
 */
#include "platform/WindowSystemGeometry.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace nvs {

namespace {
// xcb hands out replies from malloc, so free, not delete, must release them.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
}  // namespace

std::optional<QRect> WindowSystemGeometry(const QWindow* window) {
    // The handle test comes before winId(), which would create a native window where there is
    // none.
    if (window == nullptr || window->handle() == nullptr || window->devicePixelRatio() != 1.0) return std::nullopt;
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* const connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (geometry == nullptr) return std::nullopt;
    // Relative to its parent, which a window manager's frame is: moved onto the root window.
    const std::unique_ptr<xcb_translate_coordinates_reply_t, FreeReply> onRoot(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (onRoot == nullptr) return std::nullopt;
    return QRect(onRoot->dst_x, onRoot->dst_y, geometry->width, geometry->height);
}

}  // namespace nvs
