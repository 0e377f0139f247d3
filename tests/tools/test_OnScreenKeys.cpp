// The on-screen numeric keypad and letter keyboard on their own: key layout, typing into the
// kinds of control they accept, the one-shot Shift, and what they do without a usable target.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "tools/TNorvikNumericKeypad.h"
#include "tools/TNorvikSimpleKeyboard.h"

namespace {

QToolButton* KeyOf(const QList<QToolButton*>& keys, const QString& caption) {
    for (QToolButton* k : keys)
        if (k->text() == caption) return k;
    return nullptr;
}

TEST(NumericKeypad, LayoutAndTyping) {
    QWidget owner;
    owner.resize(600, 400);
    auto* pad = new TNorvikNumericKeypad(&owner);
    EXPECT_EQ(pad->size(), QSize(170, 200));
    ASSERT_EQ(pad->Keys.size(), 12);
    const char* const captions[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "Back", "0", "Enter"};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pad->Keys[i]->text(), captions[i]);
        EXPECT_EQ(pad->Keys[i]->geometry(), QRect(5 + 55 * (i % 3), 5 + 50 * (i / 3), 50, 45));
        EXPECT_EQ(pad->Keys[i]->property("tag").toInt(), i);
        EXPECT_EQ(pad->Keys[i]->focusPolicy(), Qt::NoFocus);
    }
    owner.show();
    pad->show();
    auto* edit = new QLineEdit(QStringLiteral("12.5"), &owner);
    // No target yet: every key, Enter included, does nothing.
    QTest::mouseClick(KeyOf(pad->Keys, "Enter"), Qt::LeftButton);
    EXPECT_TRUE(pad->isVisible());
    pad->Target = edit;
    edit->setCursorPosition(0);  // the caret does not matter: keys append at the end
    QTest::mouseClick(KeyOf(pad->Keys, "3"), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "12.53");
    QTest::mouseClick(KeyOf(pad->Keys, "Back"), Qt::LeftButton);
    QTest::mouseClick(KeyOf(pad->Keys, "Back"), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "12.");
    int finished = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++finished; });
    QTest::mouseClick(KeyOf(pad->Keys, "Enter"), Qt::LeftButton);
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(edit->text(), "12.");
    EXPECT_EQ(finished, 1) << "Enter finishes the value";
    // A target destroyed under the keypad is no target.
    pad->show();
    delete edit;
    QTest::mouseClick(KeyOf(pad->Keys, "5"), Qt::LeftButton);
    EXPECT_TRUE(pad->Target.isNull());
}

TEST(SimpleKeyboard, LayoutShiftAndTargets) {
    QWidget owner;
    owner.resize(800, 400);
    auto* kb = new TNorvikSimpleKeyboard(&owner);
    EXPECT_EQ(kb->size(), QSize(420, 200));
    ASSERT_EQ(kb->Keys.size(), 36);
    EXPECT_EQ(kb->Keys[0]->text(), "1");
    EXPECT_EQ(kb->Keys[0]->geometry(), QRect(3, 3, 38, 38));
    EXPECT_EQ(KeyOf(kb->Keys, "P")->geometry(), QRect(3 + 41 * 9, 44, 38, 38));
    EXPECT_EQ(KeyOf(kb->Keys, "A")->geometry(), QRect(22, 85, 38, 38));
    EXPECT_EQ(KeyOf(kb->Keys, "Z")->geometry(), QRect(54, 126, 38, 38));
    EXPECT_EQ(kb->ShiftKey->geometry(), QRect(3, 126, 48, 38));
    EXPECT_EQ(kb->BackKey->geometry(), QRect(341, 126, 53, 38));
    EXPECT_EQ(kb->SpaceKey->geometry(), QRect(44, 167, 250, 38));
    EXPECT_EQ(kb->EnterKey->geometry(), QRect(297, 167, 80, 38));
    owner.show();
    kb->show();

    // Shift twice without typing: lower case, off; the digits never change.
    QTest::mouseClick(kb->ShiftKey, Qt::LeftButton);
    EXPECT_TRUE(kb->ShiftOn);
    EXPECT_NE(KeyOf(kb->Keys, "Q"), nullptr);
    QTest::mouseClick(kb->ShiftKey, Qt::LeftButton);
    EXPECT_FALSE(kb->ShiftOn);
    EXPECT_NE(KeyOf(kb->Keys, "q"), nullptr);
    EXPECT_EQ(KeyOf(kb->Keys, "Q"), nullptr);
    EXPECT_EQ(kb->Keys[9]->text(), "0");

    // Targets: an editable combo box takes the text; a check box and a label take nothing.
    auto* combo = new QComboBox(&owner);
    combo->setEditable(true);
    combo->addItems({"North", "South"});
    combo->setCurrentIndex(1);
    auto* check = new QCheckBox(QStringLiteral("Tide"), &owner);
    auto* label = new QLabel(QStringLiteral("Depth"), &owner);
    kb->Target = combo;
    QTest::mouseClick(KeyOf(kb->Keys, "1"), Qt::LeftButton);
    QTest::mouseClick(KeyOf(kb->Keys, "x"), Qt::LeftButton);
    QTest::mouseClick(kb->SpaceKey, Qt::LeftButton);
    EXPECT_EQ(combo->currentText(), "South1x ");
    EXPECT_EQ(combo->currentIndex(), 1);
    for (QWidget* other : {static_cast<QWidget*>(check), static_cast<QWidget*>(label)}) {
        kb->Target = other;
        QTest::mouseClick(KeyOf(kb->Keys, "5"), Qt::LeftButton);
        QTest::mouseClick(kb->BackKey, Qt::LeftButton);
    }
    EXPECT_EQ(check->text(), "Tide");
    EXPECT_EQ(label->text(), "Depth");
    // Without a target Enter still hides the keyboard.
    kb->Target = nullptr;
    QTest::mouseClick(kb->EnterKey, Qt::LeftButton);
    EXPECT_FALSE(kb->isVisible());
}

TEST(OnScreenPanels, OrangeFrameOnBlack) {
    QWidget owner;
    auto* pad = new TNorvikNumericKeypad(&owner);
    QImage image(pad->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    pad->render(&image);
    EXPECT_EQ(image.pixelColor(1, 100), QColor(0xFF, 0xA5, 0x00));      // the frame
    EXPECT_EQ(image.pixelColor(168, 100), QColor(0xFF, 0xA5, 0x00));
    EXPECT_EQ(image.pixelColor(4, 100), QColor(Qt::black));              // between frame and keys
}

}  // namespace
