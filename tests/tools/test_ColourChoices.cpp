// Every colour drop-down of the program, found by walking the windows the start-up table made:
// the user opens "Custom..." by the keyboard and cancels the colour dialog. The drop-down then
// shows the entry and the colour it showed before and reports no change, so nothing drawn
// later takes a colour the user never chose. Choosing a colour in the dialog still takes it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "support/ProgramFixture.h"
#include "tools/ColorBox.h"

namespace {

class ColourChoices : public nvs::test::ProgramFixture {
protected:
    ColourChoices() : ProgramFixture("colours") {}
};

// Whenever the colour dialog comes up, `answer` closes it.
void AnswerTheColourDialog(std::function<void(QColorDialog*)> answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
}

// The user opens the drop-down, moves to its last entry ("Custom...") and presses Return.
void OpenCustom(ColorBox* box) {
    box->showPopup();
    QAbstractItemView* list = box->view();
    list->setCurrentIndex(box->model()->index(box->count() - 1, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

TEST_F(ColourChoices, ACancelledColourDialogChangesNothingInAnyColourBox) {
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    std::vector<ColorBox*> boxes;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<ColorBox*>(w)) boxes.push_back(box);
    ASSERT_GE(boxes.size(), 5u) << "the colour boxes of the settings, realtime, latency and vessel windows";

    for (ColorBox* box : boxes) {
        SCOPED_TRACE((box->window()->objectName() + "/" + box->objectName()).toStdString());
        box->window()->show();
        // Two starting points: a named colour, and a custom colour chosen before.
        for (unsigned before : {0x00FFFFu, 0x123456u}) {
            SCOPED_TRACE(before);
            box->SetSelected(before);
            const int index = box->currentIndex();
            QSignalSpy changed(box, &ColorBox::Changed);
            unsigned offered = 0xFFFFFFFF;
            AnswerTheColourDialog([&](QColorDialog* d) {
                offered = ColorBox::FromQColor(d->currentColor());
                d->reject();
            });
            OpenCustom(box);
            EXPECT_EQ(offered, before) << "the dialog starts from the colour shown";
            EXPECT_EQ(box->Selected(), before) << "a cancelled dialog changed the colour";
            EXPECT_EQ(box->currentIndex(), index) << "a cancelled dialog changed the entry";
            EXPECT_EQ(changed.count(), 0) << "a cancelled dialog reported a change";
        }
        // A colour chosen in the dialog is taken and reported.
        box->SetSelected(0x00FFFF);
        QSignalSpy changed(box, &ColorBox::Changed);
        AnswerTheColourDialog([](QColorDialog* d) {
            d->setCurrentColor(QColor(0x12, 0x34, 0x56));
            d->accept();
        });
        OpenCustom(box);
        EXPECT_EQ(box->Selected(), 0x563412u);
        EXPECT_EQ(changed.count(), 1);
        box->window()->hide();
    }
}

}  // namespace
