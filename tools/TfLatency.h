#pragma once
// Latency window: time the map timer takes per tick.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfLatency : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfLatency(QWidget* parent = nullptr);
    void FormCreate();

};

extern TfLatency* fLatency;
