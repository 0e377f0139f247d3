#pragma once
// What the on-screen keypad and keyboard share: reading and writing the whole text of the
// control they type into, and the orange frame they draw around themselves.
//
// Only line edits and combo boxes take text; any other control (or none) reads as empty and
// ignores writes. The target is held weakly: a control destroyed while a panel still points
// at it becomes "no target" instead of a dangling pointer.
#include <QFrame>
#include <QPointer>
#include <QString>

class QToolButton;

namespace nvs {

QString OnScreenTargetText(const QWidget* target);
void SetOnScreenTargetText(QWidget* target, const QString& text);
// True when the control is one the panels can type into.
bool OnScreenTargetTakesText(const QWidget* target);

// A borderless black panel with a 3-pixel orange outline.
class OnScreenPanel : public QFrame {
    Q_OBJECT
public:
    explicit OnScreenPanel(QWidget* parent);
    QPointer<QWidget> Target;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A key button: takes no focus, so the target keeps its caret and selection.
    QToolButton* MakeKey(const QString& caption, int left, int top, int width, int height, bool bold);
};

}  // namespace nvs
