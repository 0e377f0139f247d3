#pragma once
// Profile graph editor of the averaged sound-velocity list.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfSVPGraph : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfSVPGraph(QWidget* parent = nullptr);
    void FormCreate();

};

extern TfSVPGraph* fSVPGraph;
