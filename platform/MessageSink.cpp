#include "platform/MessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QQueue>
#include <mutex>

namespace nvs {
namespace {
std::mutex g_mutex;
bool g_recording = false;
QList<RecordedMessage> g_recorded;
QQueue<MessageAnswer> g_answers;
}  // namespace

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
    switch (kind) {
        case MessageKind::Confirmation:
            return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No) ==
                           QMessageBox::Yes
                       ? MessageAnswer::Yes
                       : MessageAnswer::No;
        case MessageKind::ConfirmationWithCancel: {
            const auto answer = QMessageBox::question(nullptr, title, text,
                                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer == QMessageBox::Yes) return MessageAnswer::Yes;
            if (answer == QMessageBox::No) return MessageAnswer::No;
            return MessageAnswer::Cancel;
        }
        case MessageKind::Warning: QMessageBox::warning(nullptr, title, text); break;
        case MessageKind::Error: QMessageBox::critical(nullptr, title, text); break;
        case MessageKind::Information: QMessageBox::information(nullptr, title, text); break;
    }
    return MessageAnswer::Ok;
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
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recorded.clear();
    g_answers.clear();
}
void MessageSink::QueueAnswer(MessageAnswer answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answers.enqueue(answer);
}

}  // namespace nvs
