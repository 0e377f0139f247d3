#pragma once
// About box: product name and version; shown modally by the main window, closed by OK.
// Created hidden. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"

class QLabel;
class QPushButton;

class TformAbout : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    enum { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit TformAbout(QWidget* parent = nullptr);
    void FormCreate();

    QLabel* lProduct = nullptr;
    QLabel* lVersion = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    // How the box was last ended (mrOk after OK).
    int ModalResult = mrNone;

protected:
    void FormShow() override;
};

extern TformAbout* formAbout;
