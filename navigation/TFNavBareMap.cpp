// The way out of bare map mode, and the realtime panel's zoom buttons.
//
// Bare map mode hides the menus, tool bars (Start/Stop included), status bar and panels, so
// leaving it must never depend on them: the realtime panel stays on screen with its button,
// and Escape on the main window (its key preview) leaves the mode too.
#include <QAction>
#include <QToolButton>

#include "navigation/TFNav.h"
#include "tools/NavigationHooks.h"
#include "tools/TfRealtime.h"

namespace {

// The main window's control of that name (a tool button, or else a menu action).
bool PressControl(QObject* window, const QString& name, bool press) {
    if (auto* b = window->findChild<QToolButton*>(name)) {
        if (press) b->click();
        return true;
    }
    if (auto* a = window->findChild<QAction*>(name)) {
        if (press) a->trigger();
        return true;
    }
    return false;
}

}  // namespace

bool TFNav::InBareMapMode() const { return fRealtime != nullptr && fRealtime->btHideImageIndex == 1; }

void TFNav::LeaveBareMap() {
    if (InBareMapMode()) fRealtime->btHideClick();
}

void TFNav::BindBareMapExit() {
    using H = nvs::NavigationHooks;
    H::ZoomIn = [this] { PressControl(this, QStringLiteral("Zoomin"), true); };
    H::ZoomOut = [this] { PressControl(this, QStringLiteral("Zoomout"), true); };
    H::CanZoom = [this] {
        return PressControl(this, QStringLiteral("Zoomin"), false) && PressControl(this, QStringLiteral("Zoomout"), false);
    };
}
