// Every window of the program by one rule, checked over the program's own list of windows (and
// the windows they open), so that a window added to the list is checked without being named
// here. Each is opened the way the surveyor opens it, on whatever screen the display has, at
// the first start and after a restart with it moved:
// - whole on the work area (its title bar in sight);
// - covering none of the main window's title bar, menu and tool bars, status banner, status
//   bar and own boat where some place does, and no more of them than the least any place does;
// - on none of the other open windows' places where some place clear of both exists;
// - shown on the screen as it draws itself: above the windows that stay on top;
// - after a restart, exactly where and as large as it was left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "canvas/NorvikCanvas.h"
#include "support/SettingsText.h"
#include "tools/TFMsg.h"

namespace {

using namespace nvs::screen;
using nvs::test::WaitFor;

// A window the check opens and how.
struct Walked {
    std::string name;
    std::function<QWidget*()> window;
    std::function<void()> open;
};

// The program's own windows in their table's order (the main window aside: it is what the
// others keep in sight), opened as the tests know the surveyor opens them, or shown as the
// program shows them; then the windows they open.
std::vector<Walked> WindowsToWalk() {
    std::vector<Walked> walk;
    std::vector<std::string> inTable;
    for (const nvs::WindowCreator& c : nvs::ProgramWindows()) {
        inTable.push_back(c.name);
        if (c.name == "FNav") continue;
        if (const ProgramWindow* known = FindWindow(c.name)) {
            walk.push_back({c.name, known->window, known->open});
            continue;
        }
        const auto current = c.current;
        walk.push_back({c.name, current, [current] {
                            if (QWidget* w = current()) w->show();
                        }});
    }
    for (const ProgramWindow& w : KnownWindows())
        if (std::find(inTable.begin(), inTable.end(), w.name) == inTable.end()) walk.push_back({w.name, w.window, w.open});
    return walk;
}

long long Covered(const QRect& frame, const std::vector<QRect>& areas) {
    long long n = 0;
    for (const QRect& a : areas) {
        const QRect common = frame.intersected(a);
        if (!common.isEmpty()) n += static_cast<long long>(common.width()) * common.height();
    }
    return n;
}

QString DescribeAll(const std::vector<QRect>& areas) {
    QStringList parts;
    for (const QRect& a : areas) parts << Describe(a);
    return parts.join(QStringLiteral("; "));
}

// What of the main window stays in sight, read from its controls as they stand on screen: the
// title bar, the menu and tool bars, the band of the map where the status banner is drawn, the
// depth and speed box, the status bar, and the own boat's antenna where a fix has drawn it.
std::vector<QRect> WhatStaysInSight() {
    std::vector<QRect> areas;
    const QRect frame = Frame(FNav);
    areas.emplace_back(frame.left(), frame.top(), frame.width(), FNav->geometry().top() - frame.top());
    const auto add = [&](const QWidget* w) {
        if (w != nullptr && w->isVisible() && !w->size().isEmpty()) areas.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
    };
    add(FNav->menuBar());
    for (const QToolBar* bar : FNav->findChildren<QToolBar*>()) add(bar);
    add(FNav->sStatusBar);
    TNorvikCanvas* map = FNav->fcad;
    const QRect row = map->StatusBoxRow();
    areas.emplace_back(map->mapToGlobal(QPoint(0, row.top())), QSize(map->width(), row.height()));
    // The depth and speed box, where the map shows one.
    if (const QRect box = map->DepthOverlayBox(); !box.isNull()) areas.emplace_back(map->mapToGlobal(box.topLeft()), box.size());
    if (nvs::FixEasting != 0 || nvs::FixNorthing != 0) {
        // The symbol reaches as far as its bow arrow, side lines or first circle, whichever
        // way the map is turned.
        const nvs::VesselSymbolSizes symbol = FShape->SymbolSizes();
        const double reach = std::max({symbol.BowArrow, symbol.SideArrow, symbol.FirstRadius});
        int x = 0, y = 0, xReach = 0, yReach = 0;
        map->WorldToScreen(nvs::FixEasting, nvs::FixNorthing, x, y);
        map->WorldToScreen(nvs::FixEasting + reach, nvs::FixNorthing, xReach, yReach);
        const int half = std::clamp(std::abs(xReach - x), 12, 200);
        const QRect boat = QRect(map->mapToGlobal(QPoint(x - half, y - half)), QSize(2 * half + 1, 2 * half + 1))
                               .intersected(QRect(map->mapToGlobal(QPoint(0, 0)), map->size()));
        if (!boat.isEmpty()) areas.push_back(boat);
    }
    return areas;
}

// The least of the areas any place of that size whole on the work area covers, and, among the
// places covering none, the least of the other windows: tried against every edge of the work
// area and of the rectangles, and every 8 pixels between.
struct Least {
    long long areas = -1;
    long long others = -1;  // -1: no place covers none of the areas
};
Least LeastCovered(const QSize& size, const std::vector<QRect>& areas, const std::vector<QRect>& others) {
    const QRect work = Available();
    const auto places = [&](int low, int high, int length, bool horizontal) {
        std::vector<int> v;
        for (int p = low; p <= high - length + 1; p += 8) v.push_back(p);
        v.push_back(high - length + 1);
        for (const std::vector<QRect>* list : {&areas, &others})
            for (const QRect& r : *list) {
                const int lowEdge = horizontal ? r.left() : r.top(), highEdge = horizontal ? r.right() : r.bottom();
                for (const int p : {highEdge + 1, lowEdge - length})
                    if (p >= low && p <= high - length + 1) v.push_back(p);
            }
        return v;
    };
    Least least;
    for (const int x : places(work.left(), work.right(), size.width(), true))
        for (const int y : places(work.top(), work.bottom(), size.height(), false)) {
            const QRect r(QPoint(x, y), size);
            const long long a = Covered(r, areas);
            if (least.areas < 0 || a < least.areas) least.areas = a;
            if (a != 0) continue;
            const long long o = Covered(r, others);
            if (least.others < 0 || o < least.others) least.others = o;
        }
    return least;
}

// The other windows open now, the main window and w aside.
std::vector<QRect> OtherWindows(const QWidget* w) {
    std::vector<QRect> frames;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != w && other != FNav && other->isVisible() && other->windowType() != Qt::Popup &&
            other->windowType() != Qt::ToolTip)
            frames.push_back(Frame(other));
    return frames;
}

// Whether the window stands on screen where the program has finished placing it: framed by
// the window manager (or drawing its own edges), shown, and no longer being placed.
bool StandsPlaced(QWidget* w) {
    const bool framed = w->windowFlags().testFlag(Qt::FramelessWindowHint) || Framed(w);
    return w->isVisible() && framed && w->windowHandle() != nullptr && w->windowHandle()->isExposed() &&
           nvs::FrameBeingPlaced(w).isNull();
}

// Opens the window until it stands framed where the program has finished placing it (a window
// that hides itself meanwhile is opened again); its frame then, or an empty one.
QRect OpenPlaced(const Walked& walked) {
    QRect frame;
    WaitFor([&] {
        QWidget* w = walked.window();
        if (w == nullptr || !w->isVisible()) {
            walked.open();
            return false;
        }
        if (!StandsPlaced(w)) return false;
        frame = Frame(w);
        return true;
    }, 30000);
    return frame;
}

// Checks the window's frame against the rule; others: where the other windows were when it opened.
void CheckAgainstTheRule(QWidget* w, const QRect& frame, const std::vector<QRect>& others) {
    const std::vector<QRect> sight = WhatStaysInSight();
    const QRect work = Available();
    if (frame.width() <= work.width() && frame.height() <= work.height())
        EXPECT_TRUE(work.contains(frame)) << Describe(frame).toStdString() << " work area " << Describe(work).toStdString();
    const Least least = LeastCovered(frame.size(), sight, others);
    EXPECT_LE(Covered(frame, sight), least.areas)
        << Describe(frame).toStdString() << " covers of " << DescribeAll(sight).toStdString();
    if (least.others == 0)
        EXPECT_EQ(Covered(frame, others), 0)
            << Describe(frame).toStdString() << " on the places of " << DescribeAll(others).toStdString();
    // Seen as it draws itself: no other window, on top or not, stands over it. (The echogram,
    // which draws its own edges and stays on top itself, is left out: on a loaded machine the
    // screen read back at its place can show nothing drawn for seconds.)
    if (w->windowFlags().testFlag(Qt::FramelessWindowHint)) return;
    EXPECT_TRUE(WaitFor([w] { return w->windowHandle() != nullptr && w->windowHandle()->isExposed(); }, 30000));
    int differing = -1;
    QStringList open;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other->isVisible()) open << other->objectName() + QStringLiteral(" ") + Describe(Frame(other));
    EXPECT_TRUE(ShownUncovered(w, &differing))
        << differing << " pixels differ of " << w->width() * w->height() << " at " << Describe(frame).toStdString()
        << "; open: " << open.join(QStringLiteral("; ")).toStdString();
}

// Where the user moves a window the check has opened: a little further right and down (left and
// up where that leaves the work area), one the user can size a little larger too.
void MoveAside(QWidget* w, const QRect& frame, QPoint* corner, QSize* client) {
    const QRect work = Available();
    const bool sizeable = w->minimumSize() != w->maximumSize() && !w->windowFlags().testFlag(Qt::FramelessWindowHint);
    const QSize grow = sizeable ? QSize(24, 16) : QSize(0, 0);
    QRect moved(frame.topLeft() + QPoint(40, 30), frame.size() + grow);
    if (!work.contains(moved)) moved.moveTopLeft(frame.topLeft() - QPoint(40, 30));
    if (!work.contains(moved)) moved.moveTopLeft(work.topLeft());
    *corner = moved.topLeft();
    *client = sizeable ? w->size() + grow : QSize();
}

// The title bar of a window's frame (the top of one that draws its own edges): what must stay in
// sight for the user to reach the window.
QRect TitleBar(const QWidget* w) {
    const QRect frame = Frame(w);
    const int title = w->windowFlags().testFlag(Qt::FramelessWindowHint) ? 30 : w->geometry().top() - frame.top();
    return QRect(frame.topLeft(), QSize(frame.width(), std::max(title, 1)));
}

// Checks a window that has just come among windows left open (open: the windows open before it
// came, still open): whole on the work area; covering none of the main window's controls where
// some place does, and no more of them than the least any place does; on none of the open
// windows where some place clear of the controls is clear of them all too, and else on none of
// their title bars where some place leaves those in sight.
void CheckAmongOpen(QWidget* w, const std::vector<QWidget*>& open) {
    const QRect frame = Frame(w);
    const std::vector<QRect> sight = WhatStaysInSight();
    const QRect work = Available();
    if (frame.width() <= work.width() && frame.height() <= work.height())
        EXPECT_TRUE(work.contains(frame)) << Describe(frame).toStdString() << " work area " << Describe(work).toStdString();
    std::vector<QRect> frames, titles;
    QStringList names;
    for (QWidget* other : open)
        if (other != w && other != FNav && other->isVisible()) {
            frames.push_back(Frame(other));
            titles.push_back(TitleBar(other));
            names << other->objectName() + QStringLiteral(" ") + Describe(Frame(other));
        }
    const Least least = LeastCovered(frame.size(), sight, frames);
    EXPECT_LE(Covered(frame, sight), least.areas)
        << Describe(frame).toStdString() << " covers of " << DescribeAll(sight).toStdString();
    if (least.others == 0) {
        EXPECT_EQ(Covered(frame, frames), 0)
            << Describe(frame).toStdString() << " on the open windows " << names.join(QStringLiteral("; ")).toStdString();
        return;
    }
    if (LeastCovered(frame.size(), sight, titles).others == 0)
        EXPECT_EQ(Covered(frame, titles), 0) << Describe(frame).toStdString() << " on the title bars of "
                                             << names.join(QStringLiteral("; ")).toStdString();
}

class EveryWindow : public ProgramOnScreen {
protected:
    // The translation editor is made on demand and kept for the process: it goes with the
    // program's other windows here.
    void TearDown() override {
        // The ports the senders write to were the test's own and are gone.
        senders_.clear();
        ProgramOnScreen::TearDown();
        delete fTranslationEditor;
        fTranslationEditor = nullptr;
    }
    // Start pressed in the main tool bar, on a receiver and a sounder that sends its battery
    // level: the windows Start opens come up, then a fix draws the boat, then the sounder's
    // first line brings up the echogram and its first depth the battery window. check: whether to check each window as it
    // comes (against what was in sight and the windows open when it came).
    void StartSurveying(nvs::test::PtyPort& gps, nvs::test::PtyPort& sounder, bool check) {
        StartSurveyingEach(gps, sounder, [check](QWidget* w, const std::vector<QWidget*>&, const std::vector<QRect>& others) {
            if (check) CheckAgainstTheRule(w, Frame(w), others);
        });
    }
    // From now on the instrument sends the line five times a second, as receivers and sounders
    // do, until the test ends: what the survey shows only while data comes (the echogram hides
    // after five silent seconds) stays up however long the checks take on a busy machine.
    void KeepSending(nvs::test::PtyPort& port, const std::string& line) {
        ASSERT_TRUE(port.Write(line));
        auto timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [&port, line] { EXPECT_TRUE(port.Write(line)); });
        timer->start(200);
        senders_.push_back(std::move(timer));
    }
    std::vector<std::unique_ptr<QTimer>> senders_;
    // Settings with the receiver on COM41 and a sounder that sends its battery level on COM42.
    void UseReceiverAndSounder() {
        nvs::test::WriteAll(SettingsPath(), "[GPS1 COMUNICATION SETTINGS]\nPort No        =COM41\nBaud Rate      =115200\n" NVS_SERIAL_PORT_LINES
                                            "[SENSOR COMUNICATION SETTINGS]\nSensor Enabled     =1\nPort No         =COM42\n"
                                            "Baud Rate      =9600\ncSBESMessage=Norvik SMT\n" NVS_SERIAL_PORT_LINES NVS_TM29_GEODESY);
        nvs::SettingsFile::Main().Reload();
    }
    // The same, each window that comes handed to check with the windows open before it came
    // (the main window aside) and their frames then.
    using CheckCome = std::function<void(QWidget*, const std::vector<QWidget*>&, const std::vector<QRect>&)>;
    void StartSurveyingEach(nvs::test::PtyPort& gps, nvs::test::PtyPort& sounder, const CheckCome& check) {
        const auto openNow = [] {
            std::vector<QWidget*> open;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != FNav && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
                    open.push_back(w);
            return open;
        };
        const auto checkNew = [&](const std::vector<QWidget*>& before, const std::vector<QRect>& others) {
            for (QWidget* w : openNow()) {
                if (std::find(before.begin(), before.end(), w) != before.end()) continue;
                SCOPED_TRACE(w->objectName().toStdString());
                EXPECT_TRUE(WaitFor([w] { return StandsPlaced(w); }, 30000));
                check(w, before, others);
            }
        };
        std::vector<QWidget*> before = openNow();
        std::vector<QRect> others = OtherWindows(nullptr);
        FNav->bRealtime->click();
        ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join(" | ").toStdString();
        checkNew(before, others);
        ASSERT_NO_FATAL_FAILURE(KeepSending(gps, nvs::test::WithChecksum("GNGGA,100001.00," + nvs::test::NmeaMinutes(41.0, false, 7) +
                                                                     ",N," + nvs::test::NmeaMinutes(29.0, true, 7) +
                                                                     ",E,4,14,0.7,31.250,M,36.800,M,1.0,0001") +
                                             "\r\n"));
        ASSERT_TRUE(WaitFor([] { return nvs::FixEasting != 0; }, 30000));
        before = openNow();
        others = OtherWindows(nullptr);
        // The sounder's first line carries no depth (a sentence of another kind): the echogram
        // comes with it while the map's depth box shows no depth yet, and the box widens under
        // it when the depths follow.
        ASSERT_TRUE(sounder.Write("$SDXXX,1\r\n"));
        ASSERT_TRUE(WaitFor([] { return fWaterfal->isVisible(); }, 30000)) << "no echogram with the first line";
        ASSERT_FALSE(FNav->fcad->ShowDepths);
        ASSERT_NO_FATAL_FAILURE(KeepSending(sounder, "$SMT0001,12.40,87.5\r\n"));
        ASSERT_TRUE(WaitFor([] { return fJoystick->isVisible() && fWaterfal->isVisible() && FNav->fcad->ShowDepths; }, 30000))
            << " battery " << fJoystick->isVisible() << " echogram " << fWaterfal->isVisible() << " depth "
            << FNav->fcad->ShowDepths;
        checkNew(before, others);
    }
};

TEST_F(EveryWindow, OpensByTheOneRuleAndComesBackWhereItWasLeft) {
    const std::vector<Walked> walk = WindowsToWalk();
    nvs::test::PtyPort gps(41), sounder(42);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    UseReceiverAndSounder();
    SCOPED_TRACE(Describe(QGuiApplication::primaryScreen()->geometry()).toStdString());

    // The first start. The windows that come up with the program are checked as they stand
    // then, before a fix draws the boat.
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<QWidget*> atStart;
    for (const Walked& walked : walk)
        if (QWidget* w = walked.window(); w != nullptr && w->isVisible()) atStart.push_back(w);
    for (QWidget* w : atStart) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(WaitFor([w] { return StandsPlaced(w); }, 30000));
        std::vector<QRect> others = OtherWindows(w);
        CheckAgainstTheRule(w, Frame(w), others);
    }
    // Start pressed: the windows that come up with the survey are checked as they come.
    ASSERT_NO_FATAL_FAILURE(StartSurveying(gps, sounder, true));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) atStart.push_back(w);
    // Then each window opened in turn and left open, checked as it comes, then moved by the
    // user.
    std::vector<QRect> left;
    for (const Walked& walked : walk) {
        SCOPED_TRACE(walked.name);
        QWidget* before = walked.window();
        const bool checked = std::find(atStart.begin(), atStart.end(), before) != atStart.end();
        const std::vector<QRect> others = OtherWindows(before);
        const QRect frame = OpenPlaced(walked);
        QWidget* w = walked.window();
        ASSERT_FALSE(frame.isNull()) << "not opened";
        if (!checked) CheckAgainstTheRule(w, frame, others);
        QPoint corner;
        QSize client;
        MoveAside(w, frame, &corner, &client);
        left.push_back(LeaveAt(w, corner, client, walked.open) ? Frame(w) : QRect());
        EXPECT_FALSE(left.back().isNull()) << "not left at " << corner.x() << "," << corner.y();
        // A modal window is closed before the next is opened, as the user must.
        if (w->isModal()) w->close();
    }
    Stop();

    // Restarted: each window opened again in turn comes back where it was left, as large.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(StartSurveying(gps, sounder, false));
    for (size_t i = 0; i < walk.size(); ++i) {
        SCOPED_TRACE(walk[i].name);
        if (left[i].isNull()) continue;
        QRect frame;
        EXPECT_TRUE(WaitFor([&] {
            frame = OpenPlaced(walk[i]);
            return frame == left[i];
        }, 10000)) << Describe(frame).toStdString() << " left at " << Describe(left[i]).toStdString();
        EXPECT_TRUE(Available().contains(frame)) << Describe(frame).toStdString();
        if (QWidget* w = walk[i].window(); w != nullptr && w->isModal()) w->close();
    }
    FNav->bRealtime->click();
}

// The windows as a surveyor has them together: those the start-up opens left open, then every
// other window opened in turn and left open where the program puts it, then Start pressed with
// them open, which brings up the echogram and the battery window. Each window that comes keeps
// clear of those open before it as far as the room allows; then Stop, the offsets window closed
// and Start again move none of them.
TEST_F(EveryWindow, LeftOpenTogetherNoneCoversAnotherAndNoneMovesBetweenStarts) {
    // A program started afresh has drawn no boat: an earlier test's fix left in the shared
    // position would put one into what the check keeps in sight.
    nvs::FixEasting = nvs::FixNorthing = 0;
    const std::vector<Walked> walk = WindowsToWalk();
    nvs::test::PtyPort gps(41), sounder(42);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    UseReceiverAndSounder();
    SCOPED_TRACE(Describe(QGuiApplication::primaryScreen()->geometry()).toStdString());

    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<QWidget*> open;
    for (const Walked& walked : walk)
        if (QWidget* w = walked.window(); w != nullptr && w->isVisible()) {
            EXPECT_TRUE(WaitFor([w] { return StandsPlaced(w); }, 30000)) << walked.name;
            open.push_back(w);
        }
    // The survey brings these up itself when Start is pressed.
    const auto comesWithTheSurvey = [](const std::string& name) { return name == "fWaterfal" || name == "fJoystick"; };
    for (const Walked& walked : walk) {
        if (comesWithTheSurvey(walked.name)) continue;
        if (QWidget* w = walked.window(); w != nullptr && w->isVisible()) continue;
        SCOPED_TRACE(walked.name);
        const std::vector<QWidget*> before = open;
        ASSERT_FALSE(OpenPlaced(walked).isNull()) << "not opened";
        QWidget* w = walked.window();
        CheckAmongOpen(w, before);
        // A modal window is closed before the next is opened, as the user must.
        if (w->isModal())
            w->close();
        else
            open.push_back(w);
    }
    ASSERT_NO_FATAL_FAILURE(StartSurveyingEach(gps, sounder, [](QWidget* w, const std::vector<QWidget*>& before,
                                                            const std::vector<QRect>&) { CheckAmongOpen(w, before); }));

    // Stop; the surveyor closes the offsets window, typed in; Start again: every window stands
    // where it stood.
    std::vector<std::pair<QWidget*, QRect>> stood;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != Offsets && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            stood.emplace_back(w, Frame(w));
    FNav->bRealtime->click();
    ASSERT_TRUE(WaitFor([] { return !FNav->RealtimeRunning(); }, 30000));
    Offsets->close();
    ASSERT_TRUE(WaitFor([] { return !Offsets->isVisible(); }, 10000));
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join(" | ").toStdString();
    ASSERT_TRUE(WaitFor([] { return fWaterfal->isVisible() && fJoystick->isVisible(); }, 30000));
    for (const auto& [w, frame] : stood) {
        SCOPED_TRACE(w->objectName().toStdString());
        QRect now;
        EXPECT_TRUE(WaitFor([&] {
            // The message window hides itself a few seconds after it is shown, which on a busy
            // machine may be before it is looked at: the next message shows it again.
            if (w == FMsg && !w->isVisible()) FMsg->AddLine(QStringLiteral("Looked at again"), true);
            now = Frame(w);
            return w->isVisible() && StandsPlaced(w) && now == frame;
        }, 10000)) << Describe(now).toStdString() << " stood at " << Describe(frame).toStdString()
                   << (w->isVisible() ? "" : " (not shown)");
    }
    FNav->bRealtime->click();
}

}  // namespace
