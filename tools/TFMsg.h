#pragma once
// Message window: transient notes of the receivers and of realtime start.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TFMsg : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TFMsg(QWidget* parent = nullptr);
    void FormCreate();

};

extern TFMsg* FMsg;
