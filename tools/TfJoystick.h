#pragma once
// Battery window: the battery value the "Norvik SMT" echo sounder reports. Once a second
// it hides itself unless that sounder format is chosen and the sounder port is open; the
// depth handler shows it with each SMT sentence that carries a battery value
// (ShowBatteryValue). Shown as soon as start-up creates it. Convention: platform/FormBase.h.
#include <QTimer>
#include <QWidget>

#include "platform/FormBase.h"

class QLabel;

class TfJoystick : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kSmtFormat = "Norvik SMT";

    explicit TfJoystick(QWidget* parent = nullptr);
    void FormCreate();

protected:
    void FormShow() override;

public:

    void Timer1Timer();
    // The depth handler: writes the value (2 decimals) and shows the window when hidden.
    void ShowBatteryValue(double value);

    QLabel* pBattery = nullptr;
    QTimer Timer1;
};

extern TfJoystick* fJoystick;
