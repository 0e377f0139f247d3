#pragma once
// The on-screen letter keyboard for touch screens: digits, Latin letters with a one-shot
// Shift, Back, Space and Enter, typing into one target control (appending to the end of its
// whole text, as the numeric keypad does). Shift starts off with the letters captioned in
// upper case; each press inverts it and re-captions the letters (on: upper, off: lower), and
// a letter typed while it is on turns it off again.
#include <QList>

#include "tools/OnScreenPanel.h"

class TNorvikSimpleKeyboard : public nvs::OnScreenPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 420, kHeight = 200;
    explicit TNorvikSimpleKeyboard(QWidget* owner);

    bool ShiftOn = false;
    // The 36 character keys in creation order: the digit row first, then the letter rows.
    QList<QToolButton*> Keys;
    QToolButton *ShiftKey = nullptr, *BackKey = nullptr, *SpaceKey = nullptr, *EnterKey = nullptr;

    void KeyClick(QObject* sender);
    void ShiftClick();
    void BackClick();
    void SpaceClick();
    void EnterClick();

private:
    void CreateKeys();
    void ToggleShift();
};
