#pragma once
// Message window: transient notes of the receivers and of realtime start in the memo Msg.
// It hides itself one Timer1 period (4000 ms) after the timer was last started: the timer
// runs from creation, starts again only when the hidden window is shown, and stops when
// the window hides, so a window shown twice within the period hides one period after the
// first show. A click on the memo hides the window and empties the memo.
// Created hidden. Convention: platform/FormBase.h.
#include <QTimer>
#include <QWidget>

#include "platform/FormBase.h"

class QPlainTextEdit;

class TFMsg : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    static constexpr int kHideAfterMs = 4000;

    explicit TFMsg(QWidget* parent = nullptr);
    void FormCreate();

    QPlainTextEdit* Msg = nullptr;
    QTimer Timer1;

    void Timer1Timer();
    void MsgClick();
    // Adds one line to the memo and, with show, shows the window.
    void AddLine(const QString& line, bool show);

protected:
    void FormShow() override;
    void FormHide() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TFMsg* FMsg;
