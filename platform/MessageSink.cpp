#include "platform/MessageSink.h"

#include <QApplication>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>
#include <mutex>
#include <utility>

namespace nvs {
namespace {
std::mutex g_mutex;
bool g_recording = false;
QList<RecordedMessage> g_recorded;
QQueue<MessageAnswer> g_answers;
// Keyed notices open now: their texts (under the mutex) and, on screen, their boxes (GUI thread).
QMap<QString, QString> g_openNotices;
QMap<QString, QPointer<QMessageBox>> g_noticeBoxes;

// A box belongs to the window that raised it; it stands above every window of the program,
// the windows that stay on top included, by the application's rule (DialogsAbove).
QWidget* RaisingWindow() {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr) w = QApplication::activeWindow();
    return w;
}

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Confirmation:
        case MessageKind::ConfirmationWithCancel: return QMessageBox::Question;
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Error: return QMessageBox::Critical;
        case MessageKind::Information: break;
    }
    return QMessageBox::Information;
}

bool Record(const QString& text, MessageKind kind, const QString& caption) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_recording || qApp == nullptr || QApplication::platformName() == QLatin1String("offscreen")) {
        g_recorded.append({kind, caption, text});
        return true;
    }
    return false;
}

// A notice stays on screen beside the work: it does not block, and it goes when closed.
QMessageBox* NewNoticeBox(const QString& text, MessageKind kind, const QString& caption) {
    const QString title = caption.isEmpty() ? QStringLiteral("Norvik VS") : caption;
    auto* box = new QMessageBox(IconOf(kind), title, text, QMessageBox::Ok, RaisingWindow());
    box->setObjectName(QStringLiteral("NotifyBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    return box;
}
// The program takes a notice's box down as its OK button would: a close request would be
// refused by a box never shown (it has not yet picked the button that closing stands for).
void Dismiss(QMessageBox* box) { box->done(QMessageBox::Ok); }
}  // namespace

void MessageSink::Notify(const QString& text, MessageKind kind, const QString& caption) {
    if (kind == MessageKind::Confirmation) kind = MessageKind::Information;
    if (Record(text, kind, caption)) return;
    QMessageBox* box = NewNoticeBox(text, kind, caption);
    box->show();
}

void MessageSink::NotifyOnce(const QString& key, const QString& text, MessageKind kind, const QString& caption) {
    if (kind == MessageKind::Confirmation || kind == MessageKind::ConfirmationWithCancel) kind = MessageKind::Information;
    bool open = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        open = g_openNotices.contains(key);
        g_openNotices.insert(key, text);
    }
    if (open) {
        if (QMessageBox* box = g_noticeBoxes.value(key)) box->setText(text);
        return;
    }
    const bool recorded = Record(text, kind, caption);
    // Without widgets (a headless run) the notice is only recorded.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    // Recorded or not, the box is made and kept the same way; only showing it is left out when
    // recording, so what is counted is what the user would see.
    QMessageBox* box = NewNoticeBox(text, kind, caption);
    // Closed by the user: the condition may be reported again.
    QObject::connect(box, &QObject::destroyed, [key] {
        // A newer box for the same key keeps the notice open.
        if (!g_noticeBoxes.value(key).isNull()) return;
        g_noticeBoxes.remove(key);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_openNotices.remove(key);
    });
    g_noticeBoxes.insert(key, box);
    if (!recorded) box->show();
}

void MessageSink::Withdraw(const QString& key) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_openNotices.contains(key)) return;
        g_openNotices.remove(key);
    }
    if (QPointer<QMessageBox> box = g_noticeBoxes.take(key)) Dismiss(box);
}

QStringList MessageSink::OpenNotices() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_openNotices.values();
}

QStringList MessageSink::NoticeBoxes() {
    QStringList out;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A closed box waits for its deletion without the delete-on-close mark (Qt takes it off
        // as it closes the box): it is no longer seen.
        if (box != nullptr && box->objectName() == QLatin1String("NotifyBox") && box->testAttribute(Qt::WA_DeleteOnClose))
            out << box->text();
    }
    return out;
}

MessageAnswer MessageSink::Show(const QString& text, MessageKind kind, const QString& caption) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_recording || qApp == nullptr || QApplication::platformName() == QLatin1String("offscreen")) {
            g_recorded.append({kind, caption, text});
            if (kind != MessageKind::Confirmation && kind != MessageKind::ConfirmationWithCancel)
                return MessageAnswer::Ok;
            return g_answers.isEmpty() ? MessageAnswer::Yes : g_answers.dequeue();
        }
    }
    const QString title = caption.isEmpty() ? QStringLiteral("Norvik VS") : caption;
    const bool ask = kind == MessageKind::Confirmation || kind == MessageKind::ConfirmationWithCancel;
    const QMessageBox::StandardButtons buttons =
        kind == MessageKind::Confirmation             ? QMessageBox::Yes | QMessageBox::No
        : kind == MessageKind::ConfirmationWithCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                                      : QMessageBox::Ok;
    QMessageBox box(IconOf(kind), title, text, buttons, RaisingWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    const int answer = box.exec();
    if (!ask) return MessageAnswer::Ok;
    if (answer == QMessageBox::Yes) return MessageAnswer::Yes;
    if (answer == QMessageBox::No) return MessageAnswer::No;
    return MessageAnswer::Cancel;
}

void MessageSink::SetRecording(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recording = on;
}
bool MessageSink::IsRecording() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_recording;
}
QList<RecordedMessage> MessageSink::Recorded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_recorded;
}
QStringList MessageSink::RecordedTexts() {
    std::lock_guard<std::mutex> lock(g_mutex);
    QStringList out;
    for (const auto& m : g_recorded) out << m.text;
    return out;
}
void MessageSink::ClearRecorded() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_recorded.clear();
        g_answers.clear();
        g_openNotices.clear();
    }
    // The keyed notices are forgotten, so are their boxes.
    const QMap<QString, QPointer<QMessageBox>> boxes = std::exchange(g_noticeBoxes, {});
    for (const QPointer<QMessageBox>& box : boxes)
        if (box) Dismiss(box);
}
void MessageSink::QueueAnswer(MessageAnswer answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answers.enqueue(answer);
}

}  // namespace nvs
