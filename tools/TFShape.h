#pragma once
// Vessel shape and its sensor points (VesselSensors).
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TFShape : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TFShape(QWidget* parent = nullptr);
    void FormCreate();

};

extern TFShape* FShape;
