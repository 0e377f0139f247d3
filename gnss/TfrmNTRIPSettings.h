#pragma once
// NTRIP client window: caster profiles, connection and correction output.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfrmNTRIPSettings : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfrmNTRIPSettings(QWidget* parent = nullptr);
    void FormCreate();

};

extern TfrmNTRIPSettings* frmNTRIPSettings;
