#pragma once
// Theme selection: the visual style of the whole program.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfTheme : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfTheme(QWidget* parent = nullptr);
    void FormCreate();

};

extern TfTheme* fTheme;
