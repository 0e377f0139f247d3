#pragma once
// Echogram window.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfWaterfal : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfWaterfal(QWidget* parent = nullptr);
    void FormCreate();

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
};

extern TfWaterfal* fWaterfal;
