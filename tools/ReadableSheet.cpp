#include "tools/ReadableSheet.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

namespace nvs {
namespace {

// The face a control's text is drawn on: its nearest container (itself for a group box,
// whose title sits on its parent) that fills a background of a colour of its own.
const QWidget* FaceOf(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (p->autoFillBackground() && p->palette().isBrushSet(QPalette::Active, QPalette::Window)) return p;
        if (p->isWindow()) break;
    }
    return nullptr;
}

}  // namespace

void KeepTextsReadable(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
        // A flat tool button (as on a tool bar) draws its text straight on the face too.
        const auto* tool = qobject_cast<QToolButton*>(w);
        const bool flat = tool != nullptr && tool->autoRaise();
        if (qobject_cast<QAbstractButton*>(w) && !flat && !w->inherits("QCheckBox") && !w->inherits("QRadioButton"))
            continue;
        const QWidget* face = FaceOf(w);
        if (face == nullptr) continue;
        const QColor colour = face->palette().color(QPalette::Window);
        const QColor text = colour.lightnessF() >= 0.45 ? QColor(Qt::black) : QColor(Qt::white);
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, text);
        if (flat) {
            // Raised under the mouse it shows a face of the button colour: the sheet's too.
            pal.setColor(QPalette::ButtonText, text);
            pal.setColor(QPalette::Button, colour);
        }
        w->setPalette(pal);
    }
}

}  // namespace nvs
