#pragma once
// The program on a real X display with a window manager: started on a fresh settings folder,
// with helpers that read what the screen shows (frame geometry as the window manager reports
// it, pixels read back from the screen).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <vector>
#include <sys/types.h>

#include "app/WindowTable.h"
#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "gnss/TFGPS.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "tools/TFShape.h"
#include "tools/TNavset.h"
#include "tools/TfJoystick.h"
#include "tools/TOffsets.h"
#include "tools/TfLatency.h"
#include "tools/TfRealtime.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"
#include "tools/TfTheme.h"
#include "tools/TfTranslationEditor.h"
#include "tools/TfWaterfal.h"
#include "tools/TformAbout.h"

namespace nvs::screen {

using nvs::test::WaitFor;

// The window's frame as the window system reports it now (title bar and border included).
inline QRect Frame(const QWidget* w) {
    return w->windowHandle() ? w->geometry().marginsAdded(w->windowHandle()->frameMargins()) : w->geometry();
}
// Until the program has finished placing the window: a user moves or sizes a window where the
// program has put it, and a move made while it is still placing the window (its frame has
// just come, with margins other than those it was placed with) is overtaken.
inline void UntilPlaced(QWidget* w) {
    WaitFor([w] { return nvs::FrameBeingPlaced(w).isNull(); }, 30000);
}
// Where a user would drag the window: its frame's top-left corner to that point.
inline void MoveFrameTo(QWidget* w, const QPoint& to) {
    UntilPlaced(w);
    const QMargins m = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    w->setGeometry(QRect(to + QPoint(m.left(), m.top()), w->size()));
}
// Moves a window's frame to a place (and its client area to a size, when that is not empty) as
// a user's drag does, again while a window manager still busy mapping it drops the move, until
// it stays there. reopen: how the user opens it again when it hides itself meanwhile.
inline bool LeaveAt(QWidget* w, const QPoint& corner, const QSize& client, const std::function<void()>& reopen = {}) {
    QElapsedTimer lastDrag;
    int settled = 0;
    return nvs::test::WaitFor([&] {
        if (!w->isVisible()) {
            settled = 0;
            if (reopen) reopen();
            return false;
        }
        if (Frame(w).topLeft() == corner && (client.isEmpty() || w->size() == client)) return ++settled >= 20;
        settled = 0;
        if (!lastDrag.isValid() || lastDrag.elapsed() > 200) {
            if (!client.isEmpty()) w->resize(client);
            MoveFrameTo(w, corner);
            lastDrag.start();
        }
        return false;
    }, 20000);
}
// Framed by the window manager: its frame is larger than its client area.
inline bool Framed(const QWidget* w) { return w->isVisible() && Frame(w) != w->geometry(); }

inline QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

inline QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What the screen shows over a rectangle of global coordinates.
inline QImage ScreenAt(const QRect& global) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Differing pixels between two pictures of the same size.
inline int Differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// Whether the screen shows the control as its own window draws it there (no other window
// covers it): at most a twentieth of its pixels may differ (a blinking caret, a hover
// change). Waits for the window system to have drawn it.
inline bool ShownUncovered(QWidget* control, int* differing = nullptr) {
    int diff = -1;
    const bool ok = WaitFor([&] {
        QWidget* window = control->window();
        const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
        const QImage own = window->grab(inWindow).toImage().convertToFormat(QImage::Format_RGB32);
        diff = Differing(ScreenAt(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())), own);
        return diff <= control->width() * control->height() / 20;
    }, 10000);
    if (differing) *differing = diff;
    return ok;
}

// Holds the window manager up, as a machine too busy to run it does, until Resume or the end
// of the scope: windows shown meanwhile are mapped and framed only afterwards, so their
// frames' margins come late. Needs the window manager's process from run-on-display.sh.
class WindowManagerHeld {
public:
    WindowManagerHeld() : pid_(qEnvironmentVariableIntValue("NVS_TEST_WM_PID")) {
        if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGSTOP);
    }
    ~WindowManagerHeld() { Resume(); }
    WindowManagerHeld(const WindowManagerHeld&) = delete;
    WindowManagerHeld& operator=(const WindowManagerHeld&) = delete;
    // Whether the window manager could be held (the test runs under run-on-display.sh).
    bool Holding() const { return pid_ > 0; }
    void Resume() {
        if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGCONT);
        pid_ = 0;
    }

private:
    int pid_;
};

// A window of the program and how the surveyor opens it: from its menu, or not at all for
// the main window, which is there from the start.
struct ProgramWindow {
    const char* name;
    std::function<QWidget*()> window;
    std::function<void()> open;
};
inline void PrintTo(const ProgramWindow& w, std::ostream* os) { *os << w.name; }

// Every window of the program whose way of opening the tests know, with the windows the
// program's own windows open (the helmsman view, the translation editor).
inline const std::vector<ProgramWindow>& KnownWindows() {
    static const std::vector<ProgramWindow> all = {
        {"FNav", [] { return static_cast<QWidget*>(FNav); }, [] {}},
        {"Offsets", [] { return static_cast<QWidget*>(Offsets); }, [] { FNav->OffsetsandValues1->trigger(); }},
        {"Navset", [] { return static_cast<QWidget*>(Navset); }, [] { FNav->NavigationSettings1->trigger(); }},
        {"FShape", [] { return static_cast<QWidget*>(FShape); }, [] { FNav->VesselShape1->trigger(); }},
        {"fRealtime", [] { return static_cast<QWidget*>(fRealtime); }, [] { FNav->mRealtimeWindow1->trigger(); }},
        {"fSVP", [] { return static_cast<QWidget*>(fSVP); }, [] { FNav->SoundVelocityProfile1->trigger(); }},
        {"fRunline1", [] { return static_cast<QWidget*>(fRunline1); }, [] { FNav->GenerateRunline1->trigger(); }},
        {"FGPS", [] { return static_cast<QWidget*>(FGPS); }, [] { FNav->Parameters1->trigger(); }},
        {"frmNTRIPSettings", [] { return static_cast<QWidget*>(frmNTRIPSettings); }, [] { FNav->NorvikNTRIPClient1->trigger(); }},
        // Frameless: it draws its own edges, and is shown by the survey, not from a menu.
        {"fWaterfal", [] { return static_cast<QWidget*>(fWaterfal); }, [] { fWaterfal->show(); }},
        {"Helmsman", [] { return static_cast<QWidget*>(FNav->HelmForm); }, [] { FNav->HelsmanWindow1->trigger(); }},
        {"fLatency", [] { return static_cast<QWidget*>(fLatency); }, [] { FNav->LatencyWatchSet1->trigger(); }},
        {"fTheme", [] { return static_cast<QWidget*>(fTheme); }, [] { FNav->themeSelection1->trigger(); }},
        {"formAbout", [] { return static_cast<QWidget*>(formAbout); }, [] { FNav->About1->trigger(); }},
        {"fTranslationEditor", [] { return static_cast<QWidget*>(fTranslationEditor); },
         [] { FNav->TranslationEditor1->trigger(); }},
    };
    return all;
}

inline const ProgramWindow* FindWindow(const std::string& name) {
    for (const ProgramWindow& w : KnownWindows())
        if (name == w.name) return &w;
    return nullptr;
}

inline ProgramWindow Window(const std::string& name) {
    if (const ProgramWindow* w = FindWindow(name)) return *w;
    ADD_FAILURE() << "no window " << name;
    return KnownWindows().front();
}

class ProgramOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("screen");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
        nvs::MessageSink::SetRecording(true);
        nvs::InitSharedDefaults();
        nvs::test::WriteAll(SettingsPath(), "");
        nvs::SettingsFile::Main().Reload();
    }
    void TearDown() override {
        nvs::MessageSink::SetRecording(true);
        Stop();
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }
    QString SettingsPath() const { return root_ + "/config/Norvik/NVS/NorvikVS.ini"; }
    void Start() {
        table_ = nvs::ProgramWindows();
        ASSERT_EQ(nvs::RunStartup(*qApp, table_, nvs::StartupMode::CreateOnly), 0);
        FNav->show();
        ASSERT_TRUE(WaitFor([] { return Framed(FNav) && Framed(Offsets) && Framed(Navset); }, 30000))
            << "main " << Framed(FNav) << " offsets " << Framed(Offsets) << " navset " << Framed(Navset);
        // The battery window shown at start-up hides itself on its first tick without a sounder.
        ASSERT_TRUE(WaitFor([] { return fJoystick == nullptr || !fJoystick->isVisible(); }, 30000));
        QTest::qWait(0);
    }
    void Stop() {
        if (FNav == nullptr) return;
        FNav->close();
        nvs::DestroyWindows(table_);
        nvs::SettingsFile::Main().Reload();
    }
    QString root_;
    std::vector<nvs::WindowCreator> table_;
};

}  // namespace nvs::screen
