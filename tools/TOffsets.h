#pragma once
// Offsets and tide entered before a survey line is run.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TOffsets : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TOffsets(QWidget* parent = nullptr);
    void FormCreate();

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
};

extern TOffsets* Offsets;
