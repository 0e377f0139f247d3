#pragma once
// Every message box of the program goes through here. On screen it is a real QMessageBox;
// in recording mode (tests, headless runs) the message is stored and answered from a
// queue, so nothing ever blocks waiting for a click.
#include <QString>
#include <QStringList>

namespace nvs {

// ConfirmationWithCancel asks Yes/No/Cancel.
enum class MessageKind { Information, Warning, Error, Confirmation, ConfirmationWithCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct RecordedMessage {
    MessageKind kind;
    QString caption;
    QString text;
};

class MessageSink {
public:
    // Shows a message. Confirmation asks Yes/No; the others have one OK button.
    static MessageAnswer Show(const QString& text, MessageKind kind = MessageKind::Information,
                              const QString& caption = QString());
    static void ShowMessage(const QString& text) { Show(text, MessageKind::Information); }
    // Shows a message without waiting for it to be answered (no Confirmation): what realtime
    // events report must never hold up the loop or the Start/Stop button. Recorded like Show.
    static void Notify(const QString& text, MessageKind kind = MessageKind::Warning,
                       const QString& caption = QString());

    // A notice about one lasting condition, named by key (a boat that went silent): at most one
    // box per key stands open; another notice for the same key while it is open changes its
    // text instead of adding a box. Recorded like Show when it opens.
    static void NotifyOnce(const QString& key, const QString& text, MessageKind kind = MessageKind::Warning,
                           const QString& caption = QString());
    // The condition is over: its box, if open, goes.
    static void Withdraw(const QString& key);
    // The texts of the keyed notices open now, in key order (recording mode too).
    static QStringList OpenNotices();
    // The texts of the notice boxes standing now, one per box: on screen all of them; when
    // recording, the keyed notices' boxes, made but not shown, that the user would see.
    static QStringList NoticeBoxes();
    // Recording mode: messages are stored instead of shown.
    static void SetRecording(bool on);
    static bool IsRecording();
    static QList<RecordedMessage> Recorded();
    static QStringList RecordedTexts();
    static void ClearRecorded();
    // The answer given to the next recorded Confirmation (Yes when the queue is empty).
    static void QueueAnswer(MessageAnswer answer);
};

}  // namespace nvs
