#pragma once
// A dialog that waits for an answer, and every message box, stands above every window of the
// program while it is shown, the windows that stay on top (helmsman view, runline window,
// offsets...) included. A dialog belongs to the window that opened it, and a window manager
// stacks it in that window's layer: under any window in the layer above (the windows that
// stay on top), where its buttons are hidden and the program looks frozen. So a dialog shown
// while a window that stays on top is open joins that layer itself and is raised to its top
// once mapped; a window that stays on top opened while a dialog is shown goes under it, and
// the window the user came from has the focus again when the dialog is answered.
// Installed once on the application object, so every dialog of the program follows it,
// whoever opens it (file dialogs, message boxes, colour dialogs, an import's progress).
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QApplication;

namespace nvs {

class DialogsAbove : public QObject {
public:
    // Watches every window of the application from now on, and makes the file, colour and
    // font dialogs the program's own windows. Once per application object; the application
    // owns the watcher.
    static void Install(QApplication& app);

    // A dialog that waits for an answer, or a message box: the windows that stand above all.
    static bool StandsAbove(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    void Restack();

    // Windows shown and not yet mapped by the window manager (the object only: never read).
    QSet<const QObject*> mapping_;
    // Dialogs made the program's own while shown, and the window that was active when each
    // opened.
    QHash<const QObject*, QPointer<QWidget>> cameFrom_;
};

}  // namespace nvs
