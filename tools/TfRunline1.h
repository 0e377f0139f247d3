#pragma once
// Runline generator: survey lines from a route drawn on the map.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfRunline1 : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfRunline1(QWidget* parent = nullptr);
    void FormCreate();

protected:
    void FormShow() override;
};

extern TfRunline1* fRunline1;
