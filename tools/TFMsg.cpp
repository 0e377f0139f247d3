/*
 * Collects text notes in a read-only memo whose window closes by timer, which keeps the text, or
 * by a click, which does not.
 */
#include "tools/TFMsg.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "foundation/FormPlacement.h"

TFMsg* FMsg = nullptr;

TFMsg::TFMsg(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FMsg"));
    setWindowTitle(QStringLiteral("Message Window"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Msg = new QPlainTextEdit(this);
    Msg->setObjectName(QStringLiteral("Msg"));
    Msg->setReadOnly(true);
    // A text edit receives its mouse events on the viewport, so the filter has to sit there and
    // not on Msg.
    Msg->viewport()->installEventFilter(this);
    layout->addWidget(Msg);
    resize(413, 192);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(kHideAfterMs);
    connect(&Timer1, &QTimer::timeout, this, &TFMsg::Timer1Timer);
    Timer1.start();
}

void TFMsg::FormCreate() {}

// Enabling a running timer does not restart it.
void TFMsg::FormShow() {
    nvs::RestorePlaceAndSize(this);
    if (!Timer1.isActive()) Timer1.start();
}

void TFMsg::FormHide() { Timer1.stop(); }

void TFMsg::Timer1Timer() { hide(); }

void TFMsg::MsgClick() {
    hide();
    Msg->clear();
}

void TFMsg::AddLine(const QString& line, bool show) {
    // The line is kept even without show, and is there to read when the window next appears.
    Msg->appendPlainText(line);
    if (show) this->show();
}

bool TFMsg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Msg->viewport() && event->type() == QEvent::MouseButtonRelease) {
        MsgClick();
        // Returning true ends the event here, so the memo does not handle this release itself.
        return true;
    }
    return nvs::FormBase<QWidget>::eventFilter(watched, event);
}
