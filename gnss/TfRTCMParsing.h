#pragma once
// RTCM 3 report of the correction stream.
// Hidden until a menu, tool button or another window shows it.
// Its controls arrive with the window's own work; until then it is an empty form. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class TfRTCMParsing : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfRTCMParsing(QWidget* parent = nullptr);
    void FormCreate();

};

extern TfRTCMParsing* fRTCMParsing;
