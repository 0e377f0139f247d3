#include "platform/DialogsAbove.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace nvs {
namespace {

// A window the window manager stacks: not a menu, a tool tip or a splash.
bool Stacked(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
           type != Qt::Desktop && !w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

// A shown window of the program that keeps itself above the others.
bool StaysOnTop(const QWidget* w) {
    return Stacked(w) && w->isVisible() && !DialogsAbove::StandsAbove(w) &&
           w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool OnTopShown(const QWidget* except) {
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != except && StaysOnTop(w)) return true;
    return false;
}

// Into the layer of the windows that stay on top, or back out of it when a dialog shown again
// finds none of them open. Only the window system's window is changed: changing the widget's
// own flags would make its window anew.
//
// A dialog that blocks the whole program is also made the program's own rather than its
// opener's: a window manager raises a dialog that is modal for one window together with that
// window, at that window's place in the stacking (openbox does so), so it could never be
// raised over a window that stays on top. Without an opener it is raised by itself: once it
// is mapped, and when the user clicks a window it blocks (the focus goes on to the dialog,
// which the window manager raises). A dialog that blocks only its opener keeps the opener:
// that is what it blocks.
void JoinLayer(QWidget* dialog, bool above) {
    QWindow* window = dialog->windowHandle();
    if (window == nullptr) return;
    window->setFlag(Qt::WindowStaysOnTopHint, above || dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    if (dialog->windowModality() != Qt::ApplicationModal) return;
    QWindow* opener = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window()->windowHandle() : nullptr;
    window->setTransientParent(above ? nullptr : opener);
}

}  // namespace

void DialogsAbove::Install(QApplication& app) {
    // The file, colour and font dialogs are the program's own windows, not the desktop's, so
    // the rule reaches them too.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    app.installEventFilter(new DialogsAbove(&app));
}

bool DialogsAbove::StandsAbove(const QWidget* w) {
    return w != nullptr && Stacked(w) && (w->isModal() || qobject_cast<const QMessageBox*>(w) != nullptr);
}

bool DialogsAbove::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* shown = static_cast<QWidget*>(watched);
        if (!shown->isWindow() || shown->windowHandle() == nullptr) return false;
        if (StandsAbove(shown)) {
            // A window's show event comes before it is mapped: it is mapped in its layer.
            const bool above = OnTopShown(shown);
            JoinLayer(shown, above);
            mapping_.insert(shown->windowHandle());
            if (above && shown->windowHandle()->transientParent() == nullptr)
                cameFrom_.insert(shown, QApplication::activeWindow());
        } else if (StaysOnTop(shown)) {
            mapping_.insert(shown->windowHandle());
        }
    } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        if (const QWindow* window = static_cast<QWidget*>(watched)->windowHandle()) mapping_.remove(window);
        if (!cameFrom_.contains(watched)) return false;
        // Answered: the window the user came from has the focus again, as it has after a dialog
        // of its own (the window manager would give it to the newest window instead).
        QPointer<QWidget> back = cameFrom_.take(watched);
        QTimer::singleShot(0, this, [back] {
            QWidget* modal = QApplication::activeModalWidget();
            if (back && back->isVisible() && (modal == nullptr || modal == back)) back->activateWindow();
        });
    } else if (event->type() == QEvent::Expose && mapping_.contains(watched)) {
        if (!static_cast<QWindow*>(watched)->isExposed()) return false;
        mapping_.remove(watched);
        Restack();
    }
    return false;
}

void DialogsAbove::Restack() {
    // Mapped now. A window manager that did not give a new dialog the focus (another window
    // of the program was chosen just before) leaves it under the newest window of its layer,
    // and a window that stays on top mapped after a dialog lands over it: the dialogs go to
    // the top again, the one waiting for an answer last and active.
    const bool onTop = OnTopShown(nullptr);
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == modal || !w->isVisible() || !StandsAbove(w)) continue;
        JoinLayer(w, onTop);
        w->raise();
    }
    if (modal != nullptr && modal->isVisible()) {
        JoinLayer(modal, onTop);
        modal->raise();
        modal->activateWindow();
    }
}

}  // namespace nvs
