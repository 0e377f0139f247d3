#pragma once
// Navigation display settings of the realtime map: vessel symbol, update rate, background, track lines, shallow-water alert.
// Shown as soon as start-up creates it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TNavset : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TNavset(QWidget* parent = nullptr);
    void FormCreate();

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormHide() override;
};

extern TNavset* Navset;
