#pragma once
// Sound-velocity profiles: cast loading, SV column, depth correction switch.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfSVP : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfSVP(QWidget* parent = nullptr);
    void FormCreate();

protected:
    void FormShow() override;
};

extern TfSVP* fSVP;
