#pragma once
// Battery window: the battery value the echo sounder reports.
// Shown as soon as start-up creates it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfJoystick : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfJoystick(QWidget* parent = nullptr);
    void FormCreate();

};

extern TfJoystick* fJoystick;
