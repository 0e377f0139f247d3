#include "foundation/FormPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "foundation/SettingsFile.h"

namespace nvs {
namespace {

// Frame margins of a window that is on screen, as the window system reports them now; null
// while the window manager has not framed it yet (and always on platforms without frames).
// The widget's own frame geometry is not used: it is updated only when the client area
// moves, and a window manager that frames a window around its client never moves it.
// A hidden window keeps the margins it last had on screen, so a placement saved while it is
// being hidden (closing) still describes its frame.
QMargins KnownFrameMargins(QWidget* form) {
    static const char* const kLastMargins = "nvsFrameMargins";
    if (form->isVisible() && form->windowHandle() != nullptr) {
        const QMargins m = form->windowHandle()->frameMargins();
        if (!m.isNull()) {
            form->setProperty(kLastMargins, QVariant::fromValue(m));
            return m;
        }
    }
    const QVariant last = form->property(kLastMargins);
    return last.isValid() ? last.value<QMargins>() : QMargins();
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

// Once the window manager has framed the window, gives it the stored frame rectangle
// exactly: before that the frame's size is unknown, so the client size cannot be worked out
// from the stored outer size.
class FrameRestore : public QObject {
public:
    FrameRestore(QWidget* form, const QRect& frame, bool withSize)
        : QObject(form), form_(form), frame_(frame), withSize_(withSize) {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                 event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)) {
            const QMargins m = KnownFrameMargins(form_);
            if (!m.isNull()) {
                form_->removeEventFilter(this);
                PlaceFrame(form_, frame_, m, withSize_);
                deleteLater();
            }
        }
        return false;
    }

private:
    QPointer<QWidget> form_;
    QRect frame_;
    bool withSize_;
};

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
    const QRect frame = FrameOf(form, KnownFrameMargins(form));
    SettingsBatch batch;
    IniFile& ini = batch.Ini();
    ini.WriteInteger(section, "WindowState", state);
    ini.WriteInteger(section, "Left", frame.left());
    ini.WriteInteger(section, "Top", frame.top());
    ini.WriteInteger(section, "Width", frame.width());
    ini.WriteInteger(section, "Height", frame.height());
    batch.Commit();
}

void RestoreFormPlacement(QWidget* form, bool withSize) {
    if (form == nullptr) return;
    const std::string section = form->objectName().toStdString();
    const IniFile& ini = SettingsFile::Main().Ini();
    if (ini.ReadInteger(section, "WindowState", 0) == 2) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
        return;
    }
    // Everything below is the frame's rectangle, title bar and border included, as saved.
    const QMargins known = KnownFrameMargins(form);
    const QRect current = FrameOf(form, known);
    QRect frame(ini.ReadInteger(section, "Left", 0), ini.ReadInteger(section, "Top", 0), current.width(),
                current.height());
    if (withSize) {
        const int width = ini.ReadInteger(section, "Width", current.width());
        const int height = ini.ReadInteger(section, "Height", current.height());
        if (width > known.left() + known.right() && height > known.top() + known.bottom()) frame.setSize({width, height});
    }
    // A window that would not fit comes back whole on the screen that holds most of it.
    if (QScreen* screen = ScreenHoldingMost(frame)) frame = FitOnScreen(frame, screen->availableGeometry());
    PlaceFrame(form, frame, known, withSize);
    // Not framed yet: the frame's size is known only once the window manager has framed it.
    if (form->windowHandle() == nullptr || !form->isVisible() || known.isNull()) {
        for (QObject* child : form->children())
            if (auto* old = dynamic_cast<FrameRestore*>(child)) {
                form->removeEventFilter(old);
                old->deleteLater();
            }
        if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
            !form->windowFlags().testFlag(Qt::FramelessWindowHint))
            new FrameRestore(form, frame, withSize);
    }
}

}  // namespace nvs
