#pragma once
// Realtime panel: live fix, speed, satellites, antenna height, tide and depths in large labels.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfRealtime : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfRealtime(QWidget* parent = nullptr);
    void FormCreate();

protected:
    void FormShow() override;
};

extern TfRealtime* fRealtime;
