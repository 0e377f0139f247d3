/*
 * Lets a panel of keys edit another control: the free functions read and replace that control's
 * whole text, and OnScreenPanel supplies the black, orange-framed surface and its keys. Neither
 * panel nor keys accept focus, so a press leaves it with the control being typed into.
 */
#include "tools/OnScreenPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace nvs {

// A null target fails both casts and reads as empty.
QString OnScreenTargetText(const QWidget* target) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(target)) return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(target)) return combo->currentText();
    return QString();
}

// On a line edit setText drops the selection and moves the caret to the end, so a caller that
// edits mid-text must place the caret again.
void SetOnScreenTargetText(QWidget* target, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // The text, not a list entry: an editable box takes any text, a fixed one only
        // the text of one of its entries.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentText(text);
    }
}

// Must name the same control types as the two functions above.
bool OnScreenTargetTakesText(const QWidget* target) {
    return qobject_cast<const QLineEdit*>(target) != nullptr || qobject_cast<const QComboBox*>(target) != nullptr;
}

OnScreenPanel::OnScreenPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // Without this the black Window colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setFocusPolicy(Qt::NoFocus);
}

void OnScreenPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    QPen pen(QColor(0xFF, 0xA5, 0x00));  // orange
    pen.setWidth(3);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 3-pixel pen is centred on its line: starting at 1 it covers pixels 0 to 2, while
    // starting at 0 would lose a pixel at the left and top.
    painter.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
}

// The position is in panel pixels, with no layout. The panel owns the key; one made after the
// panel is visible stays hidden until shown.
QToolButton* OnScreenPanel::MakeKey(const QString& caption, int left, int top, int width, int height, bool bold) {
    auto* key = new QToolButton(this);
    key->setText(caption);
    key->setGeometry(left, top, width, height);
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoRaise(false);
    QFont f = key->font();
    f.setPointSize(10);
    f.setBold(bold);
    key->setFont(f);
    QPalette p = key->palette();
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
    key->setPalette(p);
    key->setAutoFillBackground(true);
    return key;
}

}  // namespace nvs
