/*
 * Lays out a letter and digit keyboard that edits the target by reading its whole text, changing
 * the end and writing it back. Character keys type the caption they show, so shift works by
 * re-captioning the letters. Keys holds the character keys alone, digits first, an order the shift
 * code relies on.
 */
#include "tools/TNorvikSimpleKeyboard.h"

#include <QToolButton>

#include <cctype>

TNorvikSimpleKeyboard::TNorvikSimpleKeyboard(QWidget* owner) : nvs::OnScreenPanel(owner) {
    setObjectName(QStringLiteral("SimpleKeyboard"));
    resize(kWidth, kHeight);
    CreateKeys();
}

void TNorvikSimpleKeyboard::CreateKeys() {
    const auto characterKey = [this](QChar c, int left, int top) {
        QToolButton* key = MakeKey(QString(c), left, top, 38, 38, false);
        connect(key, &QToolButton::clicked, this, [this, key] { KeyClick(key); });
        Keys.append(key);
    };
    const QString rows[] = {QStringLiteral("1234567890"), QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL")};
    for (int i = 0; i < rows[0].size(); ++i) characterKey(rows[0][i], 3 + 41 * i, 3);
    for (int i = 0; i < rows[1].size(); ++i) characterKey(rows[1][i], 3 + 41 * i, 44);
    for (int i = 0; i < rows[2].size(); ++i) characterKey(rows[2][i], 22 + 41 * i, 85);
    const int shiftWidth = 48;
    ShiftKey = MakeKey(QStringLiteral("Shift"), 3, 126, shiftWidth, 38, false);
    const QString bottom = QStringLiteral("ZXCVBNM");
    for (int i = 0; i < bottom.size(); ++i) characterKey(bottom[i], shiftWidth + 6 + 41 * i, 126);
    // The last letter key starts at 54 + 41 * 6 = 300 and ends at 338, so Back at 48 + 293 = 341
    // keeps the 3-pixel gap.
    BackKey = MakeKey(QStringLiteral("Back"), shiftWidth + 293, 126, 53, 38, false);
    SpaceKey = MakeKey(QStringLiteral("Space"), 44, 167, 250, 38, false);
    EnterKey = MakeKey(QStringLiteral("Enter"), 44 + 250 + 3, 167, 80, 38, true);
    connect(ShiftKey, &QToolButton::clicked, this, &TNorvikSimpleKeyboard::ShiftClick);
    connect(BackKey, &QToolButton::clicked, this, &TNorvikSimpleKeyboard::BackClick);
    connect(SpaceKey, &QToolButton::clicked, this, &TNorvikSimpleKeyboard::SpaceClick);
    connect(EnterKey, &QToolButton::clicked, this, &TNorvikSimpleKeyboard::EnterClick);
}

void TNorvikSimpleKeyboard::KeyClick(QObject* sender) {
    auto* key = qobject_cast<QToolButton*>(sender);
    if (key == nullptr || Target.isNull()) return;
    nvs::SetOnScreenTargetText(Target, nvs::OnScreenTargetText(Target) + key->text());
    // Shift lasts for one character key, digits included; Space and Back leave it on. The text is
    // appended first because ToggleShift changes the caption just typed.
    if (ShiftOn) {
        ShiftOn = false;
        ToggleShift();
    }
}

void TNorvikSimpleKeyboard::ShiftClick() {
    ShiftOn = !ShiftOn;
    ToggleShift();
}

void TNorvikSimpleKeyboard::BackClick() {
    if (Target.isNull()) return;
    QString text = nvs::OnScreenTargetText(Target);
    if (text.isEmpty()) return;
    text.chop(1);
    nvs::SetOnScreenTargetText(Target, text);
}

void TNorvikSimpleKeyboard::SpaceClick() {
    if (Target.isNull()) return;
    nvs::SetOnScreenTargetText(Target, nvs::OnScreenTargetText(Target) + QLatin1Char(' '));
}

void TNorvikSimpleKeyboard::EnterClick() { hide(); }

// Flips nothing itself: it applies ShiftOn to the captions, so callers must set the flag first.
void TNorvikSimpleKeyboard::ToggleShift() {
    // The digit row (the first ten keys) is never re-captioned.
    for (int i = 10; i < Keys.size(); ++i) {
        const QString caption = Keys[i]->text();
        // The range test must come before std::isalpha, which is undefined for values that do not
        // fit an unsigned char.
        if (caption.size() != 1 || caption[0].unicode() > 0x7F || !std::isalpha(caption[0].unicode())) continue;
        Keys[i]->setText(ShiftOn ? caption.toUpper() : caption.toLower());
    }
}
