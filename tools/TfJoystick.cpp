/*
 * Keeps a battery reading in a small stay-on-top window that manages its own visibility: each new
 * reading brings it up, and a one-second check hides it unless the sounder uses the SMT format and
 * its port is open.
 */
#include "tools/TfJoystick.h"

#include <QLabel>

#include "foundation/DecimalText.h"
#include "foundation/FormPlacement.h"
#include "tools/RealtimeHooks.h"

TfJoystick* fJoystick = nullptr;

TfJoystick::TfJoystick(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("fJoystick"));
    setWindowTitle(QStringLiteral("Battery"));
    setFixedSize(131, 42);
    pBattery = new QLabel(this);
    pBattery->setObjectName(QStringLiteral("pBattery"));
    pBattery->setGeometry(0, 0, 131, 41);
    pBattery->setAlignment(Qt::AlignCenter);
    pBattery->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QFont font = pBattery->font();
    font.setBold(true);
    font.setPixelSize(20);
    pBattery->setFont(font);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TfJoystick::Timer1Timer);
    Timer1.start();
}

void TfJoystick::FormCreate() {}

void TfJoystick::FormShow() { nvs::RestorePlaceAndSize(this); }

void TfJoystick::Timer1Timer() {
    // An unset hook counts as a failed condition, so the window hides rather than calling an empty
    // hook.
    const bool smt = nvs::RealtimeHooks::SounderFormat && nvs::RealtimeHooks::SounderFormat() == kSmtFormat;
    const bool open = nvs::RealtimeHooks::SounderPortOpen && nvs::RealtimeHooks::SounderPortOpen();
    if (!(smt && open)) hide();
}

// The text is set before showing, so the window never opens on an old reading; with the port
// closed, the next tick hides it again.
void TfJoystick::ShowBatteryValue(double value) {
    pBattery->setText(QString::fromStdString(nvs::FixedText(value, 2)));
    if (isHidden()) show();
}
