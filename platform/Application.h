#pragma once
// The application object and the process set-up around it.
//
// Exceptions that escape an event handler or a timer are caught once, in notify(), and shown
// through the message sink; SilentAbort is dropped quietly. Nothing escapes the event loop.
// Dialogs and message boxes stand above every window of the program (DialogsAbove).
#include <QApplication>
#include <QString>
#include <functional>

namespace nvs {

class NvsApplication : public QApplication {
public:
    NvsApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one delivery; an exception is reported through the message sink (SilentAbort
// dropped) and false is returned in its place.
bool DeliverReportingErrors(const std::function<bool()>& deliver);
// The text shown for an exception: its message, or a fixed text for a value of unknown type.
QString ExceptionText(std::exception_ptr error);
// Shows an exception the way the event loop does (SilentAbort dropped).
void ShowException(std::exception_ptr error);

// Before the application object: SIGPIPE ignored (sockets report EPIPE instead), and on a
// Wayland session without an explicit QT_QPA_PLATFORM ask for xcb, because Wayland ignores
// the window positions that placement restores.
void PrepareProcess();
// Right after the application object: C number formats for every sscanf/printf whatever the
// desktop's locale, and the font substitutions.
void AfterApplicationCreated();

}  // namespace nvs
