// The windows on a real X display with a window manager: where they open and come back after
// restarts (frame geometry as the window manager reports it), and which window a message box
// stands above (pixels read back from the screen).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "ScreenFixture.h"
#include "app/WindowTable.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfRealtime.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"
#include "tools/TfWaterfal.h"

#include <functional>
#include <string>

namespace {

using namespace nvs::screen;
using nvs::test::WaitFor;

// The same window as it comes up with the main window at the start, opened by nobody.
ProgramWindow AtStart(const std::string& name) {
    ProgramWindow w = Window(name);
    w.open = [] {};
    return w;
}

// The shared on-screen program, brought up with these tests' own start-up wait: the main,
// offsets and navigation-settings windows framed by the window manager.
class OnScreen : public ProgramOnScreen {
protected:
    void Start() {
        table_ = nvs::ProgramWindows();
        ASSERT_EQ(nvs::RunStartup(*qApp, table_, nvs::StartupMode::CreateOnly), 0);
        FNav->show();
        ASSERT_TRUE(WaitFor([] { return Framed(FNav) && Framed(Offsets) && Framed(Navset); }, 20000))
            << "main " << Framed(FNav) << " offsets " << Framed(Offsets) << " navset " << Framed(Navset) << " "
            << Navset->isVisible() << " main frame " << Frame(FNav).x() << "," << Frame(FNav).y()
            << " " << Frame(FNav).width() << "x" << Frame(FNav).height() << " client "
            << FNav->geometry().x() << "," << FNav->geometry().y() << " " << FNav->width() << "x" << FNav->height()
            << " visible " << FNav->isVisible() << " state " << int(FNav->windowState());
        // The battery window shown at start-up hides itself on its first tick without a
        // sounder: the windows opened next keep off the other windows open, and it is not one.
        ASSERT_TRUE(WaitFor([] { return fJoystick == nullptr || !fJoystick->isVisible(); }, 30000));
        // Settled: the window manager has placed and framed them.
        QTest::qWait(0);
    }
    // Starts the program, and opens windows with open, while the window manager is held up
    // for holdMs as a busy machine holds it: every window is framed only after that.
    void StartWithTheWindowManagerLate(int holdMs, const std::function<void()>& open) {
        {
            WindowManagerHeld held;
            ASSERT_TRUE(held.Holding()) << "run through tests/screen/run-on-display.sh";
            table_ = nvs::ProgramWindows();
            ASSERT_EQ(nvs::RunStartup(*qApp, table_, nvs::StartupMode::CreateOnly), 0);
            FNav->show();
            if (open) open();
            // Nothing is framed while the window manager is held.
            ASSERT_FALSE(Framed(FNav));
            QTest::qWait(holdMs);
        }
        ASSERT_TRUE(WaitFor([] { return Framed(FNav) && Framed(Offsets) && Framed(Navset); }, 30000));
    }
};

TEST_F(OnScreen, FirstStartOpensEveryWindowWhollyOnScreen) {
    Start();
    FGPS->show();
    frmNTRIPSettings->show();
    ASSERT_TRUE(WaitFor([] { return Framed(FGPS) && Framed(frmNTRIPSettings); }, 20000));
    for (QWidget* w : {static_cast<QWidget*>(FNav), static_cast<QWidget*>(Offsets), static_cast<QWidget*>(Navset),
                       static_cast<QWidget*>(FGPS), static_cast<QWidget*>(frmNTRIPSettings)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(WaitFor([w] { return Available().contains(Frame(w)); }, 5000))
            << Frame(w).x() << "," << Frame(w).y() << " " << Frame(w).width() << "x"
            << Frame(w).height();
    }
    frmNTRIPSettings->hide();
    FGPS->hide();
}

TEST_F(OnScreen, WindowsComeBackExactlyWhereTheyWereLeftRestartAfterRestart) {
    Start();
    // The user moves and sizes the windows.
    UntilPlaced(FNav);
    FNav->resize(900, 600);
    MoveFrameTo(FNav, {60, 50});
    MoveFrameTo(Offsets, {700, 420});
    MoveFrameTo(Navset, {880, 90});
    ASSERT_TRUE(WaitFor([] {
        return Frame(FNav).topLeft() == QPoint(60, 50) && FNav->size() == QSize(900, 600) &&
               Frame(Offsets).topLeft() == QPoint(700, 420) &&
               Frame(Navset).topLeft() == QPoint(880, 90);
    }, 20000));
    const QRect main = Frame(FNav), offsets = Frame(Offsets), navset = Frame(Navset);
    Stop();
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        Start();
        EXPECT_TRUE(WaitFor([&] { return Frame(FNav) == main; }, 5000))
            << Frame(FNav).x() << "," << Frame(FNav).y() << " " << Frame(FNav).width()
            << "x" << Frame(FNav).height();
        EXPECT_TRUE(WaitFor([&] { return Frame(Offsets).topLeft() == offsets.topLeft(); }, 5000))
            << Frame(Offsets).x() << "," << Frame(Offsets).y();
        EXPECT_TRUE(WaitFor([&] { return Frame(Navset).topLeft() == navset.topLeft(); }, 5000))
            << Frame(Navset).x() << "," << Frame(Navset).y();
        Stop();
    }
}

// Opens the window as the surveyor does and leaves it at corner (and at client size, when that
// is not empty); its frame there, or an empty one when it did not get there.
QRect OpenAndLeaveAt(const ProgramWindow& opened, QPoint corner, QSize client) {
    opened.open();
    QWidget* w = opened.window();
    const bool shown = WaitFor(
        [w] { return w->isVisible() && (w->windowFlags().testFlag(Qt::FramelessWindowHint) || Framed(w)); }, 30000);
    if (!shown || !LeaveAt(w, corner, client)) return {};
    return Frame(w);
}

// Every window that keeps its place, left somewhere by the user, comes back there exactly:
// closed and opened again in the run, opened again from its menu while open, and after
// restarts of the program.
TEST_F(OnScreen, EveryWindowComesBackWhereItWasLeftAfterClosingAndRestarting) {
    const struct Row {
        ProgramWindow w;
        QPoint corner;
        QSize client;  // empty: the size stays the window's own
    } rows[] = {
        {Window("Offsets"), {40, 560}, {}},
        {Window("Navset"), {900, 80}, {}},
        {Window("fRealtime"), {520, 300}, {}},
        {Window("fSVP"), {300, 140}, {}},
        {Window("fRunline1"), {620, 520}, {}},
        {Window("fWaterfal"), {416, 347}, {388, 147}},
    };
    Start();
    std::vector<QRect> left;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w.name);
        left.push_back(OpenAndLeaveAt(r.w, r.corner, r.client));
        ASSERT_FALSE(left.back().isEmpty()) << Describe(Frame(r.w.window())).toStdString();
    }
    // Chosen again from its menu while open, a window is raised where it is.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].w.name);
        rows[i].w.open();
        QApplication::processEvents();
        // A window being moved is given its new geometry at once.
        EXPECT_EQ(Frame(rows[i].w.window()), left[i]) << Describe(Frame(rows[i].w.window())).toStdString();
    }
    // Closed and opened again in this run.
    for (size_t i = 0; i < std::size(rows); ++i) {
        QWidget* w = rows[i].w.window();
        w->close();
        ASSERT_TRUE(WaitFor([w] { return !w->isVisible(); }, 10000));
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].w.name);
        rows[i].w.open();
        QWidget* w = rows[i].w.window();
        EXPECT_TRUE(WaitFor([&] { return w->isVisible() && Frame(w) == left[i]; }, 10000))
            << Describe(Frame(w)).toStdString() << " left at " << Describe(left[i]).toStdString();
    }
    // Restarted: the echogram, which has no frame of its own, comes back where it was when
    // the program was closed, neither lower nor smaller (the framed windows' restarts are
    // checked by WindowsComeBackExactlyWhereTheyWereLeftRestartAfterRestart).
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        Stop();
        Start();
        for (size_t i = 0; i < std::size(rows); ++i) {
            if (std::string(rows[i].w.name) != "fWaterfal") continue;
            SCOPED_TRACE(rows[i].w.name);
            rows[i].w.open();
            QWidget* w = rows[i].w.window();
            EXPECT_TRUE(WaitFor([&] { return w->isVisible() && Frame(w) == left[i]; }, 10000))
                << Describe(Frame(w)).toStdString() << " left at " << Describe(left[i]).toStdString();
        }
    }
}

// Every framed window left somewhere comes back there exactly after restarts, however late the
// window manager frames it: held up for longer than the program watched frames before (a
// restart on a busy machine), or briefly; and a window not opened in a run keeps its place.
TEST_F(OnScreen, EveryFramedWindowComesBackWhereItWasLeftWhenItsFrameComesLate) {
    const struct Row {
        ProgramWindow w;
        QPoint corner;
    } rows[] = {
        {Window("FNav"), {60, 50}},       {Window("Offsets"), {40, 560}}, {Window("Navset"), {900, 80}},
        {Window("fRealtime"), {520, 300}}, {Window("fSVP"), {300, 140}},   {Window("fRunline1"), {620, 520}},
    };
    const auto openAll = [&] {
        for (const Row& r : rows) r.w.open();
    };
    Start();
    std::vector<QRect> left;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w.name);
        left.push_back(OpenAndLeaveAt(r.w, r.corner, {}));
        ASSERT_FALSE(left.back().isEmpty()) << Describe(Frame(r.w.window())).toStdString();
    }
    Stop();
    // A run in which only the windows shown at start-up are opened.
    Start();
    Stop();
    const struct {
        const char* name;
        int holdMs;
    } runs[] = {{"held up past the first ten seconds", 11000}, {"held up briefly", 300}, {"held up past it again", 11000}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        StartWithTheWindowManagerLate(run.holdMs, openAll);
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i].w.name);
            QWidget* w = rows[i].w.window();
            // A window of a size the program fixes (the realtime panel is as tall as the depth
            // frames it shows, which the sounder format stored decides ten seconds after the
            // start) comes back at its place.
            const bool fixedSize = w->minimumSize() == w->maximumSize();
            EXPECT_TRUE(WaitFor([&] {
                return Framed(w) && (fixedSize ? Frame(w).topLeft() == left[i].topLeft() : Frame(w) == left[i]);
            }, 10000)) << Describe(Frame(w)).toStdString() << " left at " << Describe(left[i]).toStdString();
        }
        Stop();
    }
}

// Whether the window's frame has stayed the same for a second of polls, and is that frame.
bool Settled(QWidget* w, QRect* frame) {
    int same = 0;
    QRect last;
    const bool ok = WaitFor([&] {
        const QRect now = Frame(w);
        same = Framed(w) && now == last ? same + 1 : 0;
        last = now;
        return same >= 20;
    }, 20000);
    *frame = last;
    return ok;
}

// At the first start the windows get their first places although the window manager frames
// them only a second later (a busy machine): where they go when it frames them at once, the
// main window in the work area's corner, the others whole on the work area and clear of the
// main window's title, menu and tool bars, status banner and status bar.
TEST_F(OnScreen, WindowsFramedLateGetTheirFirstPlacesAtTheFirstStart) {
    const struct Row {
        ProgramWindow w;
        // Whether its first place is the same as when framed at once: the offsets window keeps
        // clear of the battery window while that is shown, which it is for a moment at
        // start-up, and its moment differs with the window manager's; the realtime window
        // keeps off the offsets window wherever that is.
        bool same;
    } rows[] = {
        {AtStart("FNav"), true},
        {AtStart("Offsets"), false},
        {AtStart("Navset"), true},
        {Window("fRealtime"), false},
    };
    const auto openAll = [&] {
        for (const Row& r : rows) r.w.open();
    };
    Start();
    openAll();
    std::vector<QRect> first;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w.name);
        QRect frame;
        ASSERT_TRUE(Settled(r.w.window(), &frame)) << Describe(frame).toStdString();
        first.push_back(frame);
    }
    Stop();
    nvs::test::WriteAll(SettingsPath(), "");
    nvs::SettingsFile::Main().Reload();

    StartWithTheWindowManagerLate(1000, openAll);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].w.name);
        QWidget* w = rows[i].w.window();
        QRect frame;
        ASSERT_TRUE(Settled(w, &frame)) << Describe(frame).toStdString();
        if (rows[i].same)
            EXPECT_EQ(frame, first[i]) << Describe(frame).toStdString() << " framed at once " << Describe(first[i]).toStdString();
        EXPECT_TRUE(Available().contains(frame)) << Describe(frame).toStdString();
        if (w == FNav) {
            EXPECT_EQ(frame.topLeft(), Available().topLeft()) << Describe(frame).toStdString();
            continue;
        }
        for (const QRect& area : FNav->UncoveredAreas())
            EXPECT_FALSE(frame.intersects(area)) << Describe(frame).toStdString() << " covers " << Describe(area).toStdString();
    }
}

// Opened for the first time, closed without being moved and opened again with the same
// windows open around it, a window is where it first opened.
TEST_F(OnScreen, AWindowOpenedAgainIsWhereItFirstOpened) {
    const ProgramWindow rows[] = {Window("Offsets"), Window("Navset"), Window("fRealtime"), Window("fSVP"),
                                  Window("fRunline1"), Window("FGPS"), Window("frmNTRIPSettings")};
    Start();
    for (const ProgramWindow& r : rows) {
        SCOPED_TRACE(r.name);
        QWidget* w = r.window();
        // One that came up with the program did so beside the battery window, which has hidden
        // itself since: the first opening here is the one after.
        if (w->isVisible()) {
            UntilPlaced(w);
            w->close();
            ASSERT_TRUE(WaitFor([w] { return !w->isVisible(); }, 10000));
        }
        r.open();
        ASSERT_TRUE(WaitFor([w] { return Framed(w); }, 30000));
        // Settled where the program put it.
        QRect first;
        int same = 0;
        ASSERT_TRUE(WaitFor([&] {
            const QRect now = Frame(w);
            same = now == first ? same + 1 : 0;
            first = now;
            return same >= 20;
        }, 20000));
        w->close();
        ASSERT_TRUE(WaitFor([w] { return !w->isVisible(); }, 10000));
        r.open();
        ASSERT_TRUE(WaitFor([w] { return Framed(w); }, 30000));
        EXPECT_TRUE(WaitFor([&] { return Frame(w) == first; }, 10000))
            << Describe(Frame(w)).toStdString() << " first " << Describe(first).toStdString();
        w->close();
    }
}

TEST_F(OnScreen, AWindowLeftPartlyOffScreenComesBackWhollyOnIt) {
    const QRect a = Available();
    nvs::test::WriteAll(SettingsPath(), QString("[FNav]\nWindowState=0\nLeft=%1\nTop=%2\nWidth=700\nHeight=500\n")
                                            .arg(a.right() - 300)
                                            .arg(a.bottom() - 200)
                                            .toUtf8());
    nvs::SettingsFile::Main().Reload();
    Start();
    EXPECT_TRUE(WaitFor([&] { return a.contains(Frame(FNav)) && Frame(FNav).width() == 700; }, 5000))
        << Frame(FNav).x() << "," << Frame(FNav).y() << " " << Frame(FNav).width()
        << "x" << Frame(FNav).height();
}

TEST_F(OnScreen, AModalMessageStandsAboveTheStayOnTopOffsetsWindow) {
    Start();
    // The offsets window (on top of every other window) over the middle of the main window,
    // where a message box of the main window opens.
    const QPoint centre = Frame(FNav).center();
    MoveFrameTo(Offsets, centre - QPoint(Frame(Offsets).width() / 2, Frame(Offsets).height() / 2));
    ASSERT_TRUE(WaitFor([&] { return Frame(Offsets).contains(centre); }, 5000));
    FNav->activateWindow();
    ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == FNav; }, 5000));

    nvs::MessageSink::SetRecording(false);
    bool seen = false;
    int differing = -1;
    bool overlapped = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                            10000));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QAbstractButton* ok = box->buttons().value(0);
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(WaitFor([&] { return Framed(box) && box->windowHandle()->isExposed(); }, 10000));
        QTest::qWait(0);
        const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        overlapped = Frame(Offsets).intersects(Frame(box));
        // What the screen shows where the OK button is must be the button itself.
        WaitFor([&] {
            const QImage screen = QGuiApplication::primaryScreen()
                                      ->grabWindow(0, button.x(), button.y(), button.width(), button.height())
                                      .toImage()
                                      .convertToFormat(QImage::Format_RGB32);
            const QImage own = ok->grab().toImage().convertToFormat(QImage::Format_RGB32);
            differing = Differing(screen, own);
            return differing <= button.width() * button.height() / 20;
        }, 5000);
        seen = true;
        ok->click();
    });
    // The echogram menu with no sounder open raises an information box.
    FNav->Echogram1->trigger();
    nvs::MessageSink::SetRecording(true);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(overlapped) << "the box did not open over the offsets window";
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 200) << "pixels of the OK button covered";
}

TEST_F(OnScreen, AMessageDuringRealtimeLeavesStopWorking) {
    auto gps = std::make_unique<nvs::test::PtyPort>(27);
    ASSERT_TRUE(gps->ok());
    nvs::test::WriteAll(SettingsPath(),
                        "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM27\nBaud Rate      =9600\n"
                        "Data Width     =8\nStop Bits      =1\nParity         =None\nPriority       =Normal\n"
                        "Delay          =5\nNMEA LOG       =False\nLog Time       =False\nEnable DTR     =True\n"
                        "Enable RTS     =True\n"
                        "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =0\n");
    nvs::SettingsFile::Main().Reload();
    Start();
    nvs::MessageSink::SetRecording(false);
    // A modal box here would be a failure of its own: it is named and closed.
    QStringList modal;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            modal << m->text();
            m->done(0);
        }
    });
    watch.start(50);
    FNav->bRealtime->click();
    ASSERT_TRUE(modal.isEmpty()) << modal.join(" | ").toStdString();
    ASSERT_TRUE(FNav->RealtimeRunning());
    // The receiver is unplugged.
    gps.reset();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible() && m->text().contains("lost")) box = m;
        return box != nullptr;
    }, 20000));
    // The message waits for the user without holding up anything else.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    ASSERT_TRUE(WaitFor([&] { return Framed(box); }, 10000));
    FNav->bRealtime->click();
    EXPECT_FALSE(FNav->RealtimeRunning());
    EXPECT_EQ(FNav->bRealtime->text(), "Start");
    box->close();
    nvs::MessageSink::SetRecording(true);
    EXPECT_TRUE(modal.isEmpty()) << modal.join(" | ").toStdString();
}

}  // namespace
