// Dialogs and message boxes over the windows that stay on top, on a real X display with a
// window manager: opened from the menu the way the user opens them, their buttons must be
// what the screen shows (no window of the program covers them), and the window the user
// came from has the focus again once they are answered.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>

#include "ScreenFixture.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "tools/ColorBox.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfLatency.h"
#include "tools/TfRealtime.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"

namespace {

using namespace nvs::screen;
using nvs::test::WaitFor;

// The client windows from the bottom of the window manager's stacking to its top.
QList<WId> Stacking() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(10000)) return {};
    QList<WId> out;
    const QString text = QString::fromLatin1(xprop.readAllStandardOutput());
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(text))
        out << m.captured(0).toULongLong(nullptr, 16);
    return out;
}

// The stacking in the program's window names, for a failure's message.
std::string DescribeStacking() {
    QString out;
    for (WId id : Stacking()) {
        QString name = QStringLiteral("0x%1").arg(id, 0, 16);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() && w->isVisible() && w->windowHandle()->winId() == id)
                name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        out += name + QStringLiteral(" ");
    }
    return out.toStdString();
}

// Drags a window's frame until it lies over the given place of the screen.
bool DragOver(QWidget* w, const QRect& place) {
    const QPoint corner = place.topLeft() - QPoint(30, 30);
    QElapsedTimer lastDrag;
    return WaitFor([&] {
        if (Frame(w).contains(place)) return true;
        if (!lastDrag.isValid() || lastDrag.elapsed() > 200) {
            MoveFrameTo(w, corner);
            lastDrag.start();
        }
        return false;
    }, 20000);
}

// Whether the screen shows the button as its dialog draws it, and goes on showing it while
// the window manager and the program settle a click (a stacking that changes under a test
// that looks once could pass a moment before the window over it comes up). A window over
// it changes every pixel; its own icon may be drawn a pixel off on screen, so up to a
// quarter may differ.
bool ButtonOnScreen(QAbstractButton* button, int* differing) {
    int steady = 0;
    return WaitFor([&] {
        QWidget* window = button->window();
        const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
        const QImage own = window->grab(inWindow).toImage().convertToFormat(QImage::Format_RGB32);
        *differing = Differing(ScreenAt(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())), own);
        steady = *differing <= button->width() * button->height() / 4 ? steady + 1 : 0;
        return steady >= 25;
    }, 10000);
}

struct Dialog {
    const char* name;
    std::function<QWidget*()> from;  // the window the user opens it from
    std::function<void()> open;  // as the user opens it: returns when the dialog is answered
    std::function<QList<QAbstractButton*>(QWidget*)> buttons;
    std::function<void(QWidget*)> answer;  // as the user leaves it without doing anything
    // Which modal window is the dialog, where others come before it (none: the first).
    std::function<bool(QWidget*)> is = {};
};

QList<QAbstractButton*> ButtonBoxButtons(QWidget* dialog) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box != nullptr ? box->buttons() : QList<QAbstractButton*>{};
}
void CancelButtonBox(QWidget* dialog) {
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
        if (QAbstractButton* cancel = box->button(QDialogButtonBox::Cancel)) return cancel->click();
    static_cast<QDialog*>(dialog)->reject();
}

class DialogsOnScreen : public ProgramOnScreen, public ::testing::WithParamInterface<ProgramWindow> {};

QWidget* MainWindow() { return FNav; }

// A new file of soundings, enough of them for the import to show its progress.
QString ManySoundings() {
    static const QString dir = nvs::test::MakeTempDir(QStringLiteral("soundings"));
    static int made = 0;
    const QString path = QStringLiteral("%1/soundings-%2.xyz").arg(dir).arg(++made);
    QByteArray text;
    for (int i = 0; i < 120000; ++i)
        text += QStringLiteral("%1 %2 %3\n").arg(500000 + i % 400).arg(6500000 + i / 400).arg(12.5 + (i % 7) * 0.1).toLatin1();
    nvs::test::WriteAll(path, text);
    return path;
}

// The user chooses the file in the file dialog that opens next and clicks Open.
void ChooseInFileDialog(const QString& path) {
    QTimer::singleShot(0, [path] {
        QFileDialog* dialog = nullptr;
        if (!WaitFor([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; }, 20000))
            return;
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
}

const Dialog kDialogs[] = {
    {"File > Import", MainWindow, [] { FNav->Import1->trigger(); }, ButtonBoxButtons, CancelButtonBox},
    {"File > Export", MainWindow, [] { FNav->Export1->trigger(); }, ButtonBoxButtons, CancelButtonBox},
    // File > New asks before it clears the map.
    {"File > New", MainWindow, [] { FNav->New1->trigger(); },
     [](QWidget* w) { return static_cast<QMessageBox*>(w)->buttons(); },
     [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click(); }},
    // The custom entry of the boat's colour in Navigation Settings (itself a window on top).
    {"Navigation Settings > Custom colour", [] { return static_cast<QWidget*>(Navset); },
     [] { emit Navset->VesselColor->activated(Navset->VesselColor->findText(QStringLiteral("Custom..."))); },
     ButtonBoxButtons, CancelButtonBox},
    // A long import shows its progress, which waits for no answer: it goes when the import ends.
    {"File > Import's progress", MainWindow, [] { ChooseInFileDialog(ManySoundings()); FNav->Import1->trigger(); },
     [](QWidget* w) { return w->findChildren<QAbstractButton*>(); }, [](QWidget*) {},
     [](QWidget* w) { return w->objectName() == QStringLiteral("XyzImportProgress"); }},
};

// With a window that stays on top open, a dialog opened from the menu has its buttons on
// screen as it draws them, even when the user clicks that window and drags it over them;
// and the window it came from has the focus back after it is answered.
TEST_P(DialogsOnScreen, ADialogStandsAboveTheWindowThatStaysOnTop) {
    const ProgramWindow& onTop = GetParam();
    Start();
    onTop.open();
    QWidget* above = onTop.window();
    ASSERT_TRUE(WaitFor([&] { return above->isVisible() && Framed(above); }, 30000));
    ASSERT_TRUE(above->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    for (const Dialog& d : kDialogs) {
        SCOPED_TRACE(d.name);
        // The user goes to the window the dialog is opened from, again if the window manager
        // was still giving the focus to the window that just opened.
        QWidget* from = d.from();
        QElapsedTimer lastClick;
        ASSERT_TRUE(WaitFor([&] {
            if (QApplication::activeWindow() == from) return true;
            if (!lastClick.isValid() || lastClick.elapsed() > 500) {
                from->activateWindow();
                lastClick.start();
            }
            return false;
        }, 20000));
        nvs::MessageSink::SetRecording(false);
        bool seen = false;
        QStringList covered;
        std::string stacking;
        // Looked at once the dialog is the modal window (others, such as a file dialog, may
        // come before it).
        QTimer opened;
        opened.setInterval(20);
        QObject::connect(&opened, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || (d.is && !d.is(dialog))) return;
            opened.stop();
            const bool shown = WaitFor([&] { return Framed(dialog) && dialog->windowHandle()->isExposed(); }, 20000);
            if (!shown) {
                if (dialog != nullptr) d.answer(dialog);
                return;
            }
            seen = true;
            const QList<QAbstractButton*> buttons = d.buttons(dialog);
            QRect place;
            for (QAbstractButton* b : buttons) place |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
            // The user clicks the window that stays on top (the window manager raises it and
            // gives it the focus) and drags it over the dialog's buttons.
            above->raise();
            above->activateWindow();
            if (buttons.isEmpty() || !DragOver(above, place)) {
                covered << QStringLiteral("(the %1 could not be dragged over the buttons)").arg(onTop.name);
            } else {
                QTest::qWait(0);
                for (QAbstractButton* b : buttons) {
                    int differing = -1;
                    if (!ButtonOnScreen(b, &differing))
                        covered << QStringLiteral("%1 (%2 pixels differ)").arg(b->text()).arg(differing);
                }
            }
            stacking = DescribeStacking();
            d.answer(dialog);
        });
        opened.start();
        d.open();
        opened.stop();
        nvs::MessageSink::SetRecording(true);
        ASSERT_TRUE(seen) << "no dialog opened";
        EXPECT_TRUE(covered.isEmpty()) << "covered: " << covered.join(", ").toStdString()
                                       << "; stacking, bottom to top: " << stacking;
        EXPECT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr &&
                                         QApplication::activeWindow() == from; }, 10000))
            << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                                          : std::string("none"));
        // The window that stays on top keeps doing so.
        EXPECT_TRUE(above->isVisible());
        EXPECT_TRUE(above->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
}

// Each window that stays on top, opened from its menu.
INSTANTIATE_TEST_SUITE_P(
    EveryWindowThatStaysOnTop, DialogsOnScreen,
    ::testing::Values(Window("Helmsman"), Window("fRunline1"), Window("Offsets"), Window("Navset"), Window("fRealtime"),
                      Window("fSVP"), Window("FGPS"), Window("fLatency")),
    [](const ::testing::TestParamInfo<ProgramWindow>& info) { return std::string(info.param.name); });

}  // namespace
