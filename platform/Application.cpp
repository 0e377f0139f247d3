/*
 * Routes every Qt event through one exception barrier and sets up the process around the
 * application object. PrepareProcess has to run before that object is built and
 * AfterApplicationCreated after it. An exception caught in notify passes through ShowException to
 * the message sink, and the event then counts as not handled.
 */
#include "platform/Application.h"

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <exception>

#include "platform/DialogsAbove.h"
#include "platform/Fonts.h"
#include "platform/MessageSink.h"
#include "platform/SilentAbort.h"

namespace nvs {

NvsApplication::NvsApplication(int& argc, char** argv) : QApplication(argc, argv) { DialogsAbove::Install(*this); }

bool NvsApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverReportingErrors([&] { return QApplication::notify(receiver, event); });
}

QString ExceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

void ShowException(std::exception_ptr error) {
    try {
        // An exception_ptr reveals its type only when rethrown; other types fall through to the
        // message below.
        std::rethrow_exception(error);
    } catch (const SilentAbort&) {
        return;
    } catch (...) {
    }
    QString text = ExceptionText(error);
    if (text.isEmpty()) text = QStringLiteral("Unknown error");
    MessageSink::Show(text, MessageKind::Error);
}

bool DeliverReportingErrors(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

void PrepareProcess() {
    std::signal(SIGPIPE, SIG_IGN);
    // A file grown past the size limit gets a failed write (and is cut back), not a killed program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt reads this variable while the application is constructed. xcb is chosen only when DISPLAY
    // is set, since it needs an X server to connect to.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    if (platform.isEmpty() && (session == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty()) &&
        !qgetenv("DISPLAY").isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void AfterApplicationCreated() {
    // On Unix the QApplication constructor adopts the user's locale, so an earlier call would be
    // undone and a decimal comma could return.
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitutions();
}

}  // namespace nvs
