#pragma once
// Settings window: receiver and sounder ports, datum and projection, forwarding, UDP input, display and extra-vessel settings.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TFGPS : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TFGPS(QWidget* parent = nullptr);
    void FormCreate();

};

extern TFGPS* FGPS;
