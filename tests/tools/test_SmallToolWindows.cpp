// The message window, the latency window and the about box.
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "support/FinishedField.h"
#include "ToolWindowFixture.h"
#include "tools/ColorBox.h"
#include "tools/TFMsg.h"
#include "tools/TfLatency.h"
#include "tools/TformAbout.h"

namespace {

// Waits until the condition holds or the time is up; returns how long it took.
template <class Condition>
qint64 WaitFor(Condition done, int limitMs) {
    // qWait runs the event loop, so timers fire while this waits. The condition is tested first:
    // one that already holds returns at once. After a timeout the result alone does not tell
    // success, so callers test the condition again.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QTest::qWait(5);
    return clock.elapsed();
}

class Messages : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        window_ = std::make_unique<TFMsg>();
        // The global is set before FormCreate runs and cleared in TearDown before the window is
        // destroyed, so it does not outlive the window.
        FMsg = window_.get();
        window_->FormCreate();
    }
    void TearDown() override {
        FMsg = nullptr;
        window_.reset();
        ToolWindowTest::TearDown();
    }
    std::unique_ptr<TFMsg> window_;
};

TEST_F(Messages, HidesItselfOnePeriodAfterShowing) {
    EXPECT_EQ(window_->Timer1.interval(), 4000);
    EXPECT_TRUE(window_->Timer1.isActive());  // runs from creation
    window_->Timer1.setInterval(150);
    window_->show();
    // The timer has been running since creation, not since the first show. Hiding and showing
    // again gives it a full period that starts here.
    window_->hide();  // a hidden window's timer stops
    EXPECT_FALSE(window_->Timer1.isActive());
    window_->show();
    EXPECT_TRUE(window_->Timer1.isActive());
    const qint64 took = WaitFor([&] { return !window_->isVisible(); }, 3000);
    EXPECT_FALSE(window_->isVisible());
    // 100 and not 150: a coarse Qt timer may fire up to 5 % early, and the clock starts a little
    // after the window is shown.
    EXPECT_GE(took, 100);
    EXPECT_FALSE(window_->Timer1.isActive());
}

TEST_F(Messages, ShowingAShownWindowDoesNotRestartTheTimer) {
    // A period no busy machine outlasts, and the time left read from the timer itself: a
    // restarted timer would have the whole period left again. A precise timer, so the time
    // left is not rounded to whole seconds as Qt does for long coarse timers.
    window_->Timer1.setTimerType(Qt::PreciseTimer);
    window_->Timer1.setInterval(60000);
    window_->show();
    window_->hide();
    window_->show();
    // Enough time for a restart to be seen: at most 59800 ms are left, while a restarted timer
    // would show close to 60000.
    QTest::qWait(200);
    const int leftBefore = window_->Timer1.remainingTime();
    ASSERT_GT(leftBefore, 0);
    ASSERT_LE(leftBefore, 60000 - 200);
    window_->AddLine(QStringLiteral("a second message within the period"), true);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_LE(window_->Timer1.remainingTime(), leftBefore) << "the second message started the period again";
    // The period still ends it.
    window_->Timer1.setInterval(150);
    // Setting the interval of a running timer starts it again with the new period, so the test
    // waits 150 ms and not the rest of the minute.
    EXPECT_GE(WaitFor([&] { return !window_->isVisible(); }, 3000), 100);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(Messages, LinesCollectUntilTheMemoIsClicked) {
    window_->AddLine(QStringLiteral("one"), false);
    window_->AddLine(QStringLiteral("two"), false);
    window_->AddLine(QStringLiteral("three"), false);
    EXPECT_FALSE(window_->isVisible());
    // The second argument decides about showing only; the lines added with false are in the memo
    // as well.
    window_->AddLine(QStringLiteral("four"), true);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->Msg->toPlainText(), "one\ntwo\nthree\nfour");
    // The click goes to the viewport, which is the widget that receives the mouse in a text edit.
    QTest::mouseClick(window_->Msg->viewport(), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->Msg->toPlainText().isEmpty());
}

class Latency : public ToolWindowTest {
protected:
    // Kept out of SetUp because a test may have to store settings first: FormCreate reads them. A
    // further call replaces the window, so one test can open several in turn.
    void Create() {
        window_ = std::make_unique<TfLatency>();
        fLatency = window_.get();
        window_->FormCreate();
    }
    void TearDown() override {
        fLatency = nullptr;
        window_.reset();
        ToolWindowTest::TearDown();
    }
    unsigned GroupColour() const {
        return ColorBox::FromQColor(window_->gLatency->palette().color(QPalette::Window));
    }
    std::unique_ptr<TfLatency> window_;
};

TEST_F(Latency, ToleranceIsReadAndStoredAtEveryChange) {
    struct Case {
        const char* name;
        QByteArray file;
        const char* shown;
    };
    const Case cases[] = {{"nothing stored", "", "500"},
                          {"stored", "[LATENCY]\neLatencyTol=250\n", "250"},
                          {"junk", "[LATENCY]\neLatencyTol=fast\n", "500"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreSettings(c.file);
        // The count is taken after the row's settings are stored, so only a write made by opening
        // the window would change it.
        const int writes = nvs::SettingsFile::Main().WriteCount();
        Create();
        EXPECT_EQ(window_->eLatencyTol->text(), c.shown);
        EXPECT_EQ(nvs::SettingsFile::Main().WriteCount(), writes);  // showing it stores nothing
    }
    // Goes on with the window of the last row, which shows 500 over a junk entry.
    nvs::test::Finished(window_->eLatencyTol, QStringLiteral("300"));
    EXPECT_EQ(OnDisk().ReadString("LATENCY", "eLatencyTol", ""), "300");
    nvs::test::Finished(window_->eLatencyTol, QStringLiteral("3x"));
    EXPECT_EQ(OnDisk().ReadString("LATENCY", "eLatencyTol", ""), "300");  // refused: what is in force stays stored
    EXPECT_EQ(window_->Tolerance(), 300);
    EXPECT_EQ(window_->eLatencyTol->text(), "300");
}

TEST_F(Latency, GroupColourAgainstTheTolerance) {
    Create();
    window_->show();
    struct Case {
        long current;
        unsigned colour;
    };
    // Nothing is stored, so the tolerance is 500. A latency equal to it already counts as over:
    // 499 gives the first colour, 500 the second.
    const Case cases[] = {{499, 0x00FF00}, {500, 0x0000FF}, {501, 0x0000FF}, {12, 0x00FF00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        window_->ShowTickTime(c.current);
        EXPECT_EQ(window_->eCurrentLatency->text(), QString::number(c.current));
        EXPECT_EQ(window_->GroupColor(), c.colour);
        EXPECT_EQ(GroupColour(), c.colour);
    }
    EXPECT_EQ(window_->eLatencyAveraged->text(), "378.0");  // (499 + 500 + 501 + 12) / 4
    // An empty or half-typed tolerance keeps the last good one: the colouring goes on.
    window_->eLatencyTol->setText(QString());
    // If the empty field were taken as 0, 499 would be over it and the colour would change to
    // 0x0000FF.
    window_->ShowTickTime(499);
    EXPECT_EQ(window_->GroupColor(), 0x00FF00u);
    nvs::test::Finished(window_->eLatencyTol, QStringLiteral("40"));
    window_->ShowTickTime(45);
    EXPECT_EQ(window_->GroupColor(), 0x0000FFu);
}

TEST_F(Latency, HiddenWindowIsNotWritten) {
    Create();
    window_->ShowTickTime(100);
    EXPECT_TRUE(window_->eCurrentLatency->text().isEmpty());
    window_->show();
    window_->ShowTickTime(300);
    // The 100 passed while hidden is counted though not shown: (100 + 300) / 2 = 200.
    EXPECT_EQ(window_->eLatencyAveraged->text(), "200.0");
}

TEST_F(ToolWindowTest, AboutBoxEndsWithOk) {
    TformAbout window;
    formAbout = &window;
    window.FormCreate();
    EXPECT_EQ(window.windowTitle(), "About Norvik Vesta Sounder");
    EXPECT_EQ(window.lProduct->text(), "Norvik Vesta Sonda");
    EXPECT_EQ(window.lVersion->text(), "Version 07.09.07");
    // Made modal but opened with show, which returns at once; exec would hold the test until the
    // box closes.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    EXPECT_EQ(window.ModalResult, TformAbout::mrNone);
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.ModalResult, TformAbout::mrOk);
    formAbout = nullptr;
}

}  // namespace

namespace {

// Escape, pressed in the window that has the focus, closes the latency window and the about
// box as it closes the other tool windows.
TEST_F(ToolWindowTest, EscapeClosesTheLatencyWindowAndTheAboutBox) {
    TfLatency latency;
    TformAbout about;
    const struct {
        const char* name;
        QWidget* window;
        QWidget* focus;
    } rows[] = {{"latency", &latency, latency.eLatencyTol}, {"about", &about, about.BitBtn1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        r.window->show();
        r.window->activateWindow();
        // Keyboard focus takes effect only inside the active window, and on some platforms
        // activation arrives later than the call.
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.window));
        r.focus->setFocus();
        QTest::keyClick(r.focus, Qt::Key_Escape);
        EXPECT_FALSE(r.window->isVisible());
    }
    // Escape leaves mrCancel, where the button leaves mrOk, so a caller can tell them apart.
    EXPECT_EQ(about.ModalResult, TformAbout::mrCancel);
}

}  // namespace
