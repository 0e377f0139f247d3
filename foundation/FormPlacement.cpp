#include "foundation/FormPlacement.h"

#include <QTimer>
#include <QElapsedTimer>

#include <QEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>

#include "foundation/SettingsFile.h"
#include "platform/WindowSystemGeometry.h"

namespace nvs {
namespace {

// A window that has just opened stands above the windows open before it, but never above a
// dialog the user must answer first: a frame that comes late would otherwise cover its
// buttons.
void RaiseAsOpened(QWidget* form) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != form && !form->isAncestorOf(modal)) return;
    form->raise();
}

// Frame margins of a window that is on screen, as the window system reports them now; null
// while the window manager has not framed it yet (and always on platforms without frames).
// The widget's own frame geometry is not used: it is updated only when the client area
// moves, and a window manager that frames a window around its client never moves it.
// A hidden window keeps the margins it last had on screen, so a placement saved while it is
// being hidden (closing) still describes its frame.
// A window without a frame of its own (the echogram draws its own edges): its frame is its
// client area, whatever margins other windows have.
bool Frameless(const QWidget* form) { return form->windowFlags().testFlag(Qt::FramelessWindowHint); }

constexpr char kLastMargins[] = "nvsFrameMargins";

QMargins KnownFrameMargins(QWidget* form) {
    if (Frameless(form)) return QMargins();
    if (form->isVisible() && form->windowHandle() != nullptr) {
        const QMargins m = form->windowHandle()->frameMargins();
        // While the window manager is still framing a window, the window system can report
        // margins worked out from a frame not there yet; no frame has a negative border.
        if (!m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0) {
            form->setProperty(kLastMargins, QVariant::fromValue(m));
            return m;
        }
    }
    const QVariant last = form->property(kLastMargins);
    return last.isValid() ? last.value<QMargins>() : QMargins();
}

// A window of a fixed size gets a thinner frame (no edge to size it by) than one the user
// can size.
bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

// The best guess of the margins of a window not framed yet: those of another window of the
// program framed now (one window manager frames them alike), of the same kind where there is
// one. None while no window is on screen framed, as at start-up: a guess kept from windows
// gone since could be another window manager's or theme's.
QMargins GuessedFrameMargins(const QWidget* form) {
    QMargins other;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == form || !w->isVisible() || Frameless(w)) continue;
        const QVariant v = w->property(kLastMargins);
        const QMargins m = v.isValid() ? v.value<QMargins>() : QMargins();
        if (m.isNull()) continue;
        if (FixedSize(w) == FixedSize(form)) return m;
        if (other.isNull()) other = m;
    }
    return other;
}

// Only a window in its normal state (not minimised, maximised or full screen) has a frame
// rectangle of its own to keep or return to.
bool InNormalState(const QWidget* form) {
    return !(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The frame rectangle of a window with those margins around its client area.
QRect FrameOf(const QWidget* form, const QMargins& m) { return form->geometry().marginsAdded(m); }

// Puts the frame at frame.topLeft(); with withSize the frame also gets frame.size().
void PlaceFrame(QWidget* form, const QRect& frame, const QMargins& m, bool withSize) {
    const QPoint client = frame.topLeft() + QPoint(m.left(), m.top());
    const QSize size = withSize ? QSize(frame.width() - m.left() - m.right(), frame.height() - m.top() - m.bottom())
                                : form->size();
    form->setGeometry(QRect(client, size));
}

// Works out a window's frame rectangle from its frame margins.
using FrameFor = std::function<QRect(const QMargins&)>;

constexpr char kPlacing[] = "nvsPlacing";
// Set while a window's frame was last worked out from areas not settled yet.
constexpr char kProvisional[] = "nvsProvisional";

// Once the window manager has framed the window, gives it its frame rectangle exactly:
// before that the frame's size is unknown, so neither the client size nor a placement that
// keeps the whole frame on the screen can be worked out. The first margins seen may still
// be those of a frame being built: for a while after, margins that turn out otherwise
// place the window again.
// The watch lasts until the frame has come, however late (a busy machine may run the window
// manager many seconds late), and a while after; it ends when the window is hidden (showing
// it again places it anew).
class FrameRestore : public QObject {
public:
    // placedWith: the margins the window has just been placed with, its own or guessed: the
    // same margins seen on its frame need no second placing (which would undo a move made
    // since).
    // A window without a frame has no margins to tell: placedFrameless says it was placed.
    FrameRestore(QWidget* form, FrameFor frame, bool withSize, const QMargins& placedWith, bool placedFrameless)
        : QObject(form), form_(form), placed_(placedFrameless || !placedWith.isNull()), used_(placedWith),
          frame_(std::move(frame)),
          withSize_(withSize) {
        form->installEventFilter(this);
        // A window manager may frame the window without moving its client area: the first
        // exposure of the window is then the first sign of the frame.
        window_ = form->windowHandle();
        if (window_ != nullptr) window_->installEventFilter(this);
        // A window manager that frames the window after its last event here would leave it
        // placed with guessed margins: a watch catches the frame whenever it comes.
        watch_ = new QTimer(this);
        QObject::connect(watch_, &QTimer::timeout, this, [this] {
            if (form_.isNull() || !form_->isVisible()) {
                Finish();
                return;
            }
            TryPlace();
            if (finished_) return;
            if (framed_) {
                if (++watchTicks_ >= kWatchTicks) Finish();
            } else if (++unframedTicks_ == kWatchTicks) {
                // No frame for long (a display without a window manager, or one far behind):
                // the watch goes on, more slowly.
                watch_->setInterval(kSlowWatchMs);
            }
        });
        watch_->start(kWatchMs);
    }
    ~FrameRestore() override {
        if (!window_.isNull()) window_->removeEventFilter(this);
    }

    // Stops watching; the object goes once control returns to the event loop. The window is
    // no longer being placed: where it is now is where it is.
    void Finish() {
        if (finished_) return;
        finished_ = true;
        watch_->stop();
        if (!form_.isNull()) {
            form_->removeEventFilter(this);
            form_->setProperty(kPlacing, QVariant());
        }
        if (!window_.isNull()) window_->removeEventFilter(this);
        deleteLater();
    }

    // The frame rectangle the window is being given, while the window manager has not framed
    // it yet (it is not on screen, so no one has moved it since).
    QRect Pending() const { return finished_ || framed_ ? QRect() : target_; }

    // The frame the window has just been given.
    void SetTarget(const QRect& target) {
        target_ = target;
        sincePlaced_.start();
    }

    // Whether the window stands framed where it was put, with the margins it was placed with:
    // the watch places it no more unless its margins change, so a move from now on stays.
    bool Settled() { return finished_ || form_.isNull() || (seenThere_ && SettledWith(KnownFrameMargins(form_))); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool fromForm = watched == form_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                                   event->type() == QEvent::Show ||
                                                   event->type() == QEvent::WindowActivate);
        const bool fromWindow = watched == window_ && event->type() == QEvent::Expose;
        if (fromForm || fromWindow) TryPlace();
        return false;
    }

private:
    // The watch polls every 50 ms; it ends 200 polls (10 s) after the frame came.
    static constexpr int kWatchMs = 50;
    static constexpr int kWatchTicks = 200;
    static constexpr int kSlowWatchMs = 1000;
    static constexpr int kAskAgainMs = 250;

    // Framed at a place worked out from settled areas, with the margins m it was placed with,
    // and as large as it was made where its size is given.
    bool SettledWith(const QMargins& m) const {
        const QRect now = FrameOf(form_, m);
        return framed_ && placed_ && m == used_ && !target_.isNull() && now.topLeft() == target_.topLeft() &&
               (!withSize_ || now.size() == target_.size());
    }

    // Where the window system can be asked, whether it has the window where it was put.
    bool WindowSystemHasItThere(const QMargins& m) const {
        const std::optional<QRect> client = WindowSystemGeometry(form_->windowHandle());
        if (!client) return true;
        const QRect frame = client->marginsAdded(m);
        return frame.topLeft() == target_.topLeft() && (!withSize_ || frame.size() == target_.size());
    }

    void TryPlace() {
        if (finished_ || form_.isNull() || !form_->isVisible() || !InNormalState(form_)) return;
        const QMargins m = KnownFrameMargins(form_);
        if (m.isNull() && !Frameless(form_)) return;
        // Framed: the window system knows the margins and shows the window. Opened, it stands
        // above the windows open before it (a window manager may stack a window it does not
        // give the focus to under the one that has it).
        if (!framed_ && (window_.isNull() || window_->isExposed())) {
            framed_ = true;
            RaiseAsOpened(form_);
        }
        // Seen where it is being put, by the window system and not only by Qt, which takes it
        // to be there as soon as it is put: it is there (a move from now on is the user's).
        if (!seenThere_ && SettledWith(m) && WindowSystemHasItThere(m)) {
            form_->setProperty(kPlacing, QVariant());
            seenThere_ = true;
        }
        if (placed_ && m == used_) {
            // A window manager still busy mapping the window may drop the move that put it
            // there and report it where it was: until it has been seen where it was put, it is
            // put there again, once the window manager has had time to answer the last move.
            if (!seenThere_ && framed_ && !target_.isNull() && sincePlaced_.hasExpired(kAskAgainMs)) {
                sincePlaced_.start();
                PlaceFrame(form_, target_, m, withSize_);
            }
            return;
        }
        form_->setProperty(kProvisional, QVariant());
        const QRect target = frame_(m);
        // Worked out from areas still on their way: worked out again at the next look.
        placed_ = !form_->property(kProvisional).toBool();
        if (target == target_ && m == used_) return;
        used_ = m;
        target_ = target;
        seenThere_ = false;
        sincePlaced_.start();
        form_->setProperty(kPlacing, target_);
        PlaceFrame(form_, target_, m, withSize_);
    }

    QTimer* watch_ = nullptr;
    int watchTicks_ = 0;
    int unframedTicks_ = 0;
    QPointer<QWidget> form_;
    QPointer<QWindow> window_;
    bool placed_;
    bool framed_ = false;
    bool finished_ = false;
    bool seenThere_ = false;      // framed where it was last put
    QElapsedTimer sincePlaced_;   // since it was last put there
    QMargins used_;
    QRect target_;
    FrameFor frame_;
    bool withSize_;
};

// The frame rectangle a window is being given while it is not framed yet; null when none.
QRect PendingFrame(const QWidget* form) {
    for (QObject* child : form->children())
        if (auto* watch = dynamic_cast<FrameRestore*>(child)) {
            const QRect pending = watch->Pending();
            if (!pending.isNull()) return pending;
        }
    return QRect();
}

// The frame rectangle of the window as the user left it: the one it is being given while the
// window manager has not framed it yet (one far behind has it elsewhere for a while).
QRect WhereLeft(QWidget* form) {
    const QRect pending = PendingFrame(form);
    return pending.isNull() ? FrameOf(form, KnownFrameMargins(form)) : pending;
}

// The screen holding most of the rectangle; the primary one when none holds any of it.
QScreen* ScreenHoldingMost(const QRect& r) {
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(r);
        const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best != nullptr ? best : QGuiApplication::primaryScreen();
}

constexpr char kFirstPlacement[] = "nvsFirstPlacement";
constexpr char kPlacedInRun[] = "nvsPlacedInRun";
constexpr char kFirstFrame[] = "nvsFirstFrame";
constexpr char kFirstOthers[] = "nvsFirstOthers";
// The height of a title bar, generously: what is left in sight of a window under another.
constexpr int kTitleBar = 30;
constexpr char kCascadeSlot[] = "nvsCascadeSlot";
constexpr char kLeftFrame[] = "nvsLeftFrame";
constexpr char kLeftStored[] = "nvsLeftStored";

std::function<std::vector<QRect>()>& KeepClearAreas() {
    static std::function<std::vector<QRect>()> areas;
    return areas;
}

std::function<bool()>& KeepClearSettled() {
    static std::function<bool()> settled;
    return settled;
}

QPointer<QWidget>& MainWindow() {
    static QPointer<QWidget> main;
    return main;
}

std::vector<QRect> KeepClear() { return KeepClearAreas() ? KeepClearAreas()() : std::vector<QRect>{}; }

// Whether the window is one of the program's windows a user works in (not a menu, a tool tip
// or the like).
bool WorkWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

// What the settings file holds for the window's corner, as text: compared, not interpreted.
QString StoredCorner(const QWidget* form) {
    const std::string section = form->objectName().toStdString();
    const IniFile& ini = SettingsFile::Main().Ini();
    return QString::fromStdString(ini.ReadString(section, "Left", "\x01") + "," + ini.ReadString(section, "Top", "\x01"));
}

bool HasStoredCorner(const QWidget* form) {
    const std::string section = form->objectName().toStdString();
    const IniFile& ini = SettingsFile::Main().Ini();
    return ini.ReadString(section, "Left", "\x01") != "\x01" || ini.ReadString(section, "Top", "\x01") != "\x01";
}

// Notes where the user left a window when it is closed or hidden, with what the settings
// file held for it then, so that showing it again in this run brings it back there.
class LeftAt : public QObject {
public:
    explicit LeftAt(QWidget* form) : QObject(form), form_(form) {
        setObjectName(QStringLiteral("nvsLeftAt"));
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != form_) return false;
        // A hide event comes only to a window that was shown; a close may come to a hidden one.
        const bool leaving = (event->type() == QEvent::Close && form_->isVisible()) ||
                             (event->type() == QEvent::Hide && !event->spontaneous());
        if (leaving && InNormalState(form_)) {
            form_->setProperty(kLeftFrame, WhereLeft(form_));
            form_->setProperty(kLeftStored, StoredCorner(form_));
        }
        return false;
    }

private:
    QWidget* form_;
};

void WatchWhereLeft(QWidget* form) {
    if (form->findChild<LeftAt*>(QStringLiteral("nvsLeftAt"), Qt::FindDirectChildrenOnly) == nullptr) new LeftAt(form);
}

constexpr char kFirstOpen[] = "nvsFirstOpen";

// The program's other windows open when the window first comes, the main window aside, taken
// once: placed again (its margins known) it keeps off the same ones, not off those opened
// since.
void NoteOtherOpenWindows(QWidget* form) {
    QVariantList open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != form && w != MainWindow().data() && w->isVisible() && WorkWindow(w) && InNormalState(w))
            open << QVariant::fromValue(static_cast<QObject*>(w));
    form->setProperty(kFirstOpen, open);
}

// Where those of them still open are (where they are being put while the window manager has
// not framed them yet): a window placed for the first time keeps off them where there is room.
// titles: their title bars (the top of a window that draws its own edges).
std::vector<QRect> OtherOpenWindows(const QWidget* form, std::vector<QRect>* titles = nullptr) {
    // Looked up among the windows there now: a window gone since is not touched.
    const QVariantList open = form->property(kFirstOpen).toList();
    std::vector<QRect> frames;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != form && w->isVisible() && InNormalState(w) && open.contains(QVariant::fromValue(static_cast<QObject*>(w)))) {
            const QRect frame = WhereLeft(w);
            frames.push_back(frame);
            if (titles != nullptr) {
                const int top = KnownFrameMargins(w).top();
                titles->emplace_back(frame.topLeft(), QSize(frame.width(), top > 0 ? top : kTitleBar));
            }
        }
    return frames;
}

// The frame a window gets the first time it is placed in this run.
QRect FirstFrame(QWidget* form, const QSize& frameSize) {
    const std::vector<QRect> keepClear = KeepClear();
    QRect bars;
    for (const QRect& r : keepClear) bars |= r;
    QScreen* screen = bars.isValid() ? ScreenHoldingMost(bars) : QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    if (available.isEmpty()) return QRect(QPoint(0, 0), frameSize);
    if (!form->property(kFirstOpen).isValid()) NoteOtherOpenWindows(form);
    const int how = form->property(kFirstPlacement).toInt();
    if (how == static_cast<int>(FirstPlacement::Corner)) return FitOnScreen(QRect(available.topLeft(), frameSize), available);
    // Centred where that leaves the main window's controls and the other windows open in
    // sight; else where a cascaded window goes.
    if (how == static_cast<int>(FirstPlacement::Centred) || how == static_cast<int>(FirstPlacement::CentredOnMainWindow)) {
        QWidget* main = MainWindow().data();
        const bool onMain = how == static_cast<int>(FirstPlacement::CentredOnMainWindow) && main != nullptr &&
                            main->isVisible() && main != form;
        QRect r(QPoint(0, 0), frameSize);
        r.moveCenter(onMain ? WhereLeft(main).center() : available.center());
        r = FitOnScreen(r, available);
        bool clear = true;
        for (const QRect& area : keepClear)
            if (r.intersects(area)) clear = false;
        for (const QRect& other : OtherOpenWindows(form))
            if (r.intersects(other)) clear = false;
        if (clear) {
            form->setProperty(kFirstFrame, r);
            if (KeepClearSettled() && !KeepClearSettled()()) form->setProperty(kProvisional, true);
            return r;
        }
    }
    // Clear of the main window's controls and of the windows on screen when it first came,
    // taken once: placed again (its margins known) it keeps clear of the same.
    static std::vector<QPointer<QWidget>> cascaded;
    if (!form->property(kCascadeSlot).isValid()) {
        cascaded.erase(std::remove_if(cascaded.begin(), cascaded.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }),
                       cascaded.end());
        QVariantList others;
        for (const QPointer<QWidget>& w : cascaded)
            if (w != form && w->isVisible()) others << QVariant::fromValue(static_cast<QObject*>(w.data()));
        form->setProperty(kFirstOthers, others);
        form->setProperty(kCascadeSlot, 0);
        cascaded.emplace_back(form);
    }
    // Off the other windows open where there is room, and above all off their title bars, by
    // which the user reaches a window under another.
    std::vector<QRect> titles;
    const std::vector<QRect> avoid = OtherOpenWindows(form, &titles);
    // Worked out from where the main window or another window is on its way to: again once
    // they are there.
    bool provisional = KeepClearSettled() && !KeepClearSettled()();
    const QVariantList others = form->property(kFirstOthers).toList();
    for (const QPointer<QWidget>& w : cascaded)
        if (!w.isNull() && others.contains(QVariant::fromValue(static_cast<QObject*>(w.data()))) && w->isVisible() &&
            w->property(kProvisional).toBool())
            provisional = true;
    const QRect frame = CascadeFrame(frameSize, available, keepClear, 0, avoid, titles);
    form->setProperty(kFirstFrame, frame);
    if (provisional) form->setProperty(kProvisional, true);
    return frame;
}

// Places the frame now (sized with the margins of another window framed now while its own are
// unknown: one window manager frames them alike) and, where the window is not framed yet,
// once more when it is.
void Place(QWidget* form, const FrameFor& frameFor, bool withSize) {
    form->setProperty(kPlacedInRun, true);
    const QMargins known = KnownFrameMargins(form);
    const QMargins sizing = known.isNull() && !Frameless(form) ? GuessedFrameMargins(form) : known;
    form->setProperty(kProvisional, QVariant());
    const QRect target = frameFor(sizing);
    const bool provisional = form->property(kProvisional).toBool();
    // This placement replaces any still watching the window's frame.
    for (QObject* child : form->children())
        if (auto* old = dynamic_cast<FrameRestore*>(child)) old->Finish();
    form->setProperty(kPlacing, target);
    PlaceFrame(form, target, sizing, withSize);
    // Margins read from a window just shown may still be those of a frame being built, so
    // the frame is watched for a while even when they were known. A window without a frame is
    // watched too: a window manager busy mapping it may drop the move, and a place worked out
    // from areas not settled yet (the main window still on its way) is worked out again.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const bool placed = form->windowHandle() != nullptr && form->isVisible() && !provisional;
        auto* watch = new FrameRestore(form, frameFor, withSize, placed ? sizing : QMargins(), placed && Frameless(form));
        watch->SetTarget(target);
    } else {
        form->setProperty(kPlacing, QVariant());
        // Opened, it stands above the windows open before it.
        if (form->isVisible()) RaiseAsOpened(form);
    }
}

}  // namespace

QRect FitOnScreen(const QRect& frame, const QRect& available) {
    QRect r = frame;
    if (available.isEmpty()) return r;
    // The size is kept; a window larger than the screen shows its top-left part (title bar
    // and menu reachable).
    if (r.right() > available.right()) r.moveRight(available.right());
    if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
    if (r.left() < available.left()) r.moveLeft(available.left());
    if (r.top() < available.top()) r.moveTop(available.top());
    return r;
}

void SaveFormPlacement(QWidget* form) {
    if (form == nullptr) return;
    const std::string section = form->objectName().toStdString();
    const Qt::WindowStates states = form->windowState();
    const int state = states.testFlag(Qt::WindowMaximized) ? 2 : states.testFlag(Qt::WindowMinimized) ? 1 : 0;
    // A window not shown in this run has not left a place of its own: the place stored for it
    // stays, and one without a stored place keeps getting its first placement.
    const bool placed = form->property(kPlacedInRun).toBool() || form->isVisible() || form->testAttribute(Qt::WA_Moved);
    if (!placed && HasStoredCorner(form)) return;
    const QRect frame = WhereLeft(form);
    SettingsBatch batch;
    IniFile& ini = batch.Ini();
    ini.WriteInteger(section, "WindowState", state);
    if (!placed) return;
    ini.WriteInteger(section, "Left", frame.left());
    ini.WriteInteger(section, "Top", frame.top());
    ini.WriteInteger(section, "Width", frame.width());
    ini.WriteInteger(section, "Height", frame.height());
    // The batch's end hands the file to the writing thread: a window hidden or closed does
    // not wait for the disk, and a failure is told when it is known.
}

void RestoreFormPlacement(QWidget* form, bool withSize) {
    if (form == nullptr) return;
    WatchWhereLeft(form);
    const std::string section = form->objectName().toStdString();
    const IniFile& ini = SettingsFile::Main().Ini();
    if (ini.ReadInteger(section, "WindowState", 0) == 2) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
        return;
    }
    QPointer<QWidget> guard(form);
    const QVariant left = form->property(kLeftFrame);
    const bool noStoredCorner = !HasStoredCorner(form);
    if (left.isValid() && form->property(kLeftStored).toString() == StoredCorner(form)) {
        // Back where it was left in this run, whether the user moved it there or the program
        // put it there: a window the survey hides and shows again (the echogram at Stop and
        // Start) does not wander about the screen by itself.
        const QRect where = left.toRect();
        // One the user never moved has no size of the user's either: it keeps its own (a look
        // chosen since may need it larger).
        const bool usersSize = withSize && !(noStoredCorner && where == form->property(kFirstFrame).toRect());
        Place(form, [guard, where, usersSize](const QMargins& m) {
            const QSize size = usersSize || guard.isNull() ? where.size() : guard->size().grownBy(m);
            const QRect frame(where.topLeft(), size);
            QScreen* screen = ScreenHoldingMost(frame);
            return screen ? FitOnScreen(frame, screen->availableGeometry()) : frame;
        }, withSize);
        return;
    }
    if (noStoredCorner) {
        Place(form, [guard](const QMargins& m) {
            return guard.isNull() ? QRect() : FirstFrame(guard, guard->size().grownBy(m));
        }, false);
        return;
    }
    // Everything below is the frame's rectangle, title bar and border included, as saved.
    const QMargins known = KnownFrameMargins(form);
    const QPoint corner(ini.ReadInteger(section, "Left", 0), ini.ReadInteger(section, "Top", 0));
    QSize stored;
    if (withSize) {
        const QSize current = FrameOf(form, known).size();
        stored = QSize(ini.ReadInteger(section, "Width", current.width()), ini.ReadInteger(section, "Height", current.height()));
    }
    Place(form, [guard, corner, stored, withSize](const QMargins& m) {
        QRect frame(corner, guard.isNull() ? QSize() : guard->size().grownBy(m));
        if (withSize && stored.width() > m.left() + m.right() && stored.height() > m.top() + m.bottom())
            frame.setSize(stored);
        // A window that would not fit comes back whole on the screen that holds most of it.
        if (QScreen* screen = ScreenHoldingMost(frame)) frame = FitOnScreen(frame, screen->availableGeometry());
        return frame;
    }, withSize);
}

QRect FrameBeingPlaced(QWidget* form) {
    if (form == nullptr) return {};
    const QRect target = form->property(kPlacing).toRect();
    if (target.isNull()) return {};
    // A watch still to place the window again (its margins have just come, or its first place
    // was worked out from areas not settled yet): it is not where it stays.
    for (QObject* child : form->children())
        if (auto* watch = dynamic_cast<FrameRestore*>(child); watch != nullptr && !watch->Settled()) return target;
    const QMargins m = form->windowHandle() != nullptr ? form->windowHandle()->frameMargins() : QMargins();
    if (!m.isNull() && form->isVisible() && FrameOf(form, m).topLeft() == target.topLeft()) {
        form->setProperty(kPlacing, QVariant());
        return {};
    }
    return target;
}

void SetFirstPlacement(QWidget* form, FirstPlacement how) {
    if (form != nullptr) form->setProperty(kFirstPlacement, static_cast<int>(how));
}

void SetKeepClearAreas(std::function<std::vector<QRect>()> areas, std::function<bool()> settled, QWidget* main) {
    KeepClearAreas() = std::move(areas);
    KeepClearSettled() = std::move(settled);
    MainWindow() = main;
}

namespace {

// How much of the areas a frame would cover (overlapping areas counted each).
long long CoveredArea(const QRect& frame, const std::vector<QRect>& areas) {
    long long covered = 0;
    for (const QRect& r : areas) {
        const QRect common = frame.intersected(r);
        if (!common.isEmpty()) covered += static_cast<long long>(common.width()) * common.height();
    }
    return covered;
}

}  // namespace

QRect CascadeFrame(const QSize& frameSize, const QRect& available, const std::vector<QRect>& keepClear, int slot,
                   const std::vector<QRect>& avoid, const std::vector<QRect>& titles) {
    // One title bar's height per step, so that every cascaded title stays in sight.
    constexpr int kStep = 30;
    if (available.isEmpty()) return QRect(QPoint(0, 0), frameSize);
    std::vector<QRect> areas, others, bars;
    for (const QRect& r : keepClear)
        if (r.isValid() && r.intersects(available)) areas.push_back(r);
    for (const QRect& r : avoid)
        if (r.isValid() && r.intersects(available)) others.push_back(r);
    for (const QRect& r : titles)
        if (r.isValid() && r.intersects(available)) bars.push_back(r);
    // The places worth trying: the frame against an edge of the work area or of a rectangle to
    // keep off, on either side of it.
    std::vector<int> xs = {available.left(), available.right() + 1 - frameSize.width()};
    std::vector<int> ys = {available.top(), available.bottom() + 1 - frameSize.height()};
    for (const std::vector<QRect>* list : {&areas, &others, &bars})
        for (const QRect& r : *list) {
            xs.insert(xs.end(), {r.right() + 1, r.left() - frameSize.width()});
            ys.insert(ys.end(), {r.bottom() + 1, r.top() - frameSize.height()});
        }
    // The place whole on the work area that covers least of the areas (none where there is
    // room), then least of the other windows' title bars, then least of the other windows,
    // nearest the work area's top-left corner, higher first.
    QRect base;
    long long baseCovered = 0, baseBars = 0, baseOthers = 0;
    int baseDistance = 0;
    for (const int x : xs)
        for (const int y : ys) {
            const QRect r = FitOnScreen(QRect(QPoint(x, y), frameSize), available);
            const long long covered = CoveredArea(r, areas);
            const long long onBars = CoveredArea(r, bars);
            const long long onOthers = CoveredArea(r, others);
            const int distance = (r.left() - available.left()) + (r.top() - available.top());
            const bool better =
                base.isNull() || covered < baseCovered ||
                (covered == baseCovered &&
                 (onBars < baseBars ||
                  (onBars == baseBars &&
                   (onOthers < baseOthers ||
                    (onOthers == baseOthers &&
                     (distance < baseDistance || (distance == baseDistance && r.top() < base.top())))))));
            if (better) {
                base = r;
                baseCovered = covered;
                baseBars = onBars;
                baseOthers = onOthers;
                baseDistance = distance;
            }
        }
    // Later slots step right and down from there while the frame stays whole on the work area
    // and covers no more; then they start over.
    int places = 1;
    while (places < 1000) {
        const QRect next = base.translated(places * kStep, places * kStep);
        if (!available.contains(next) || CoveredArea(next, areas) > baseCovered || CoveredArea(next, bars) > baseBars ||
            CoveredArea(next, others) > baseOthers)
            break;
        ++places;
    }
    const int k = std::max(0, slot) % places;
    return base.translated(k * kStep, k * kStep);
}

void RestorePlaceAndSize(QWidget* form) {
    if (form != nullptr) RestoreFormPlacement(form, !FixedSize(form));
}

void SaveFormPlacements(const std::vector<QWidget*>& windows) {
    SettingsBatch batch;
    for (QWidget* w : windows)
        if (w != nullptr) SaveFormPlacement(w);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->property(kPlacedInRun).toBool() && !w->objectName().isEmpty() &&
            std::find(windows.begin(), windows.end(), w) == windows.end())
            SaveFormPlacement(w);
}

}  // namespace nvs
