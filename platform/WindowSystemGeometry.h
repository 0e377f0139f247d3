#pragma once
// Where the window system itself has a top-level window now, asked of it directly.
//
// Qt takes a window to be where it was last put as soon as it is put there, before the window
// manager has answered; a window manager busy mapping the window may drop the move, and Qt
// hears of that only later. What the window system answers here is where the window is.
#include <QRect>
#include <optional>

class QWindow;

namespace nvs {

// The client area of the window (without its frame), in the screen coordinates Qt uses for
// top-level windows. None where the window system cannot be asked (a display without one, as
// the offscreen platform) or its answer would need scaling: Qt's own view is all there is.
std::optional<QRect> WindowSystemGeometry(const QWindow* window);

}  // namespace nvs
