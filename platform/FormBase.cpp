/*
 * Grows a window from its layout's minimum and preferred sizes and its title's width; sizes are
 * only ever raised, so calling it at every show is harmless to a window already large enough.
 */
#include "platform/FormBase.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMainWindow>
#include <QWidget>

namespace nvs {

namespace {
// Room a title bar takes besides the title: icon and the window buttons.
constexpr int kTitleBarExtra = 110;
}  // namespace

void FitToContents(QWidget* window) {
    if (window == nullptr || !window->isWindow() || qobject_cast<QMainWindow*>(window) != nullptr) return;
    QLayout* layout = window->layout();
    if (layout == nullptr) return;
    // Brings the layout up to date before its sizes are read.
    layout->activate();
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth = window->windowTitle().isEmpty()
                               ? 0
                               : QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()) + kTitleBarExtra;
    // A title 200 pixels wide asks for at least 310.
    const QSize least = layout->totalMinimumSize().expandedTo(QSize(titleWidth, 0));
    const QSize wanted = layout->totalSizeHint().expandedTo(least);
    const bool fixed = window->minimumSize() == window->maximumSize();
    // Equal limits would clamp a plain resize, so both are moved together by setFixedSize.
    if (fixed) {
        const QSize size = window->size().expandedTo(wanted);
        if (size != window->size()) window->setFixedSize(size);
        return;
    }
    window->setMinimumSize(window->minimumSize().expandedTo(least));
    const QSize size = window->size().expandedTo(wanted);
    if (size != window->size()) window->resize(size);
}

}  // namespace nvs
