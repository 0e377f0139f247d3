/*
 * Builds a fixed grid of twelve touch keys and sends their clicks through one handler, which
 * rewrites the target's whole text or, for Enter, hides the panel and signals the line edit.
 */
#include "tools/TNorvikNumericKeypad.h"

#include <QLineEdit>
#include <QToolButton>

TNorvikNumericKeypad::TNorvikNumericKeypad(QWidget* owner) : nvs::OnScreenPanel(owner) {
    setObjectName(QStringLiteral("NumericKeypad"));
    resize(kWidth, kHeight);
    CreateKeys();
}

void TNorvikNumericKeypad::CreateKeys() {
    static const char* const captions[12] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "Back", "0", "Enter"};
    for (int i = 0; i < 12; ++i) {
        // Column is i % 3 and row is i / 3: Back (i = 9) sits at x 5, y 155 and ends at y 200, the
        // panel's full height.
        QToolButton* key = MakeKey(QString::fromLatin1(captions[i]), 5 + 55 * (i % 3), 5 + 50 * (i / 3), 50, 45, true);
        key->setProperty("tag", i);
        connect(key, &QToolButton::clicked, this, [this, key] { KeyClick(key); });
        Keys.append(key);
    }
}

void TNorvikNumericKeypad::KeyClick(QObject* sender) {
    auto* key = qobject_cast<QToolButton*>(sender);
    if (key == nullptr || Target.isNull()) return;
    // The caption decides the action, so changing a key's text also changes what it does.
    const QString caption = key->text();
    if (caption == QLatin1String("Enter")) {
        hide();
        // Enter finishes the value as the keyboard's Enter does: a field judged when finished
        // takes it now.
        if (auto* edit = qobject_cast<QLineEdit*>(Target.data())) emit edit->returnPressed();
        return;
    }
    QString text = nvs::OnScreenTargetText(Target);
    if (caption == QLatin1String("Back")) {
        if (text.isEmpty()) return;
        text.chop(1);
    } else {
        text += caption;
    }
    nvs::SetOnScreenTargetText(Target, text);
}
