#pragma once
// About box: product name and version.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TformAbout : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TformAbout(QWidget* parent = nullptr);
    void FormCreate();

};

extern TformAbout* formAbout;
