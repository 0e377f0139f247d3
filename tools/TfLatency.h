#pragma once
// Latency window: how long the map timer takes per tick, its running mean, and a tolerance
// the user sets ([LATENCY] eLatencyTol, stored at every change). The group turns green while
// the current time is below the tolerance, red otherwise. A tolerance text that is not a
// whole number (empty, or while being retyped) keeps the last good tolerance, so the
// colouring never fails at tick rate. Created hidden. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class QGroupBox;
class QLineEdit;

class TfLatency : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfLatency(QWidget* parent = nullptr);
    void FormCreate();

protected:
    void FormShow() override;

public:

    QGroupBox* gLatency = nullptr;
    QLineEdit* eCurrentLatency = nullptr;
    QLineEdit* eLatencyAveraged = nullptr;
    QLineEdit* eLatencyTol = nullptr;

    void eLatencyTolChange();
    void eCurrentLatencyChange();

    // The map timer's report of one tick, in milliseconds: the current value and the running
    // mean since the first report, written while the window is visible.
    void ShowTickTime(long milliseconds);
    long Tolerance() const { return tolerance_; }
    unsigned GroupColor() const { return groupColor_; }
    double Average() const { return samples_ ? sum_ / samples_ : 0.0; }

private:
    long tolerance_ = 500;
    long current_ = 0;
    unsigned groupColor_ = 0;
    double sum_ = 0;
    long samples_ = 0;
};

extern TfLatency* fLatency;
