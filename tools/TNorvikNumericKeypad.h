#pragma once
// The on-screen numeric keypad for touch screens: digits, Back and Enter, typing into one
// target control. Characters are always appended to the end of the whole text and Back
// removes the last one, whatever the caret or selection; Enter hides the panel. With no
// target every key, Enter included, does nothing.
#include <QList>

#include "tools/OnScreenPanel.h"

class TNorvikNumericKeypad : public nvs::OnScreenPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 170, kHeight = 200;
    explicit TNorvikNumericKeypad(QWidget* owner);

    // The 12 keys in position order (7 8 9 / 4 5 6 / 1 2 3 / Back 0 Enter); each key's tag
    // (property "tag") is its position.
    QList<QToolButton*> Keys;
    void KeyClick(QObject* sender);

private:
    void CreateKeys();
};
