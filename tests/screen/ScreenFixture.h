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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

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

// Whether the server answers a request on probe within ms: not while another client (a
// window manager taking on a window) holds it grabbed.
inline bool ServerAnswers(xcb_connection_t* probe, int ms) {
    if (probe == nullptr || xcb_connection_has_error(probe)) return false;
    const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(probe);
    xcb_flush(probe);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(probe, asked.sequence, &reply, &error) != 0) {
            std::free(reply);
            std::free(error);
            return true;
        }
        pollfd fd{xcb_get_file_descriptor(probe), POLLIN, 0};
        ::poll(&fd, 1, 10);
    }
    xcb_discard_reply(probe, asked.sequence);
    return false;
}

// A connection to the server of the test program's own, apart from Qt's: opened once, before any
// window manager is held (a connection is not set up while another client holds the server).
inline xcb_connection_t* OtherClient() {
    static xcb_connection_t* const connection = xcb_connect(nullptr, nullptr);
    return connection;
}

// Holds the window manager up, as a machine too busy to run it does, until Resume or the end
// of the scope: windows shown meanwhile are mapped and framed only afterwards, so their
// frames' margins come late. Needs the window manager's process from run-on-display.sh.
// A window manager grabs the server while it takes on or lets go of a window; stopped then, it
// would leave every other client, this test too, waiting on the server for good. So it is held
// only once it has stopped with the server answering others; else it goes on a moment and is
// held again.
class WindowManagerHeld {
public:
    WindowManagerHeld() : WindowManagerHeld(qEnvironmentVariableIntValue("NVS_TEST_WM_PID")) {}
    explicit WindowManagerHeld(int windowManager) : pid_(windowManager) {
        if (pid_ <= 0) return;
        xcb_connection_t* const probe = OtherClient();
        const bool canAsk = probe != nullptr && !xcb_connection_has_error(probe);
        QElapsedTimer trying;
        trying.start();
        for (;;) {
            ::kill(static_cast<pid_t>(pid_), SIGSTOP);
            if (Stopped() && (!canAsk || ServerAnswers(probe, 1000))) break;
            ::kill(static_cast<pid_t>(pid_), SIGCONT);
            if (trying.elapsed() > 20000) {
                pid_ = 0;  // never idle: not held, which Holding() tells
                break;
            }
            ::usleep(20000);
        }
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
    // Whether the window manager's process has stopped (a signal is taken at its next turn).
    bool Stopped() const {
        const std::string stat = "/proc/" + std::to_string(pid_) + "/stat";
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 2000) {
            char text[512] = {};
            if (FILE* f = std::fopen(stat.c_str(), "r")) {
                const size_t n = std::fread(text, 1, sizeof text - 1, f);
                std::fclose(f);
                text[n] = 0;
                const char* close = std::strrchr(text, ')');
                if (close != nullptr && (close[2] == 'T' || close[2] == 't')) return true;
            }
            ::usleep(1000);
        }
        return false;
    }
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
