#include "tools/TfRunline1.h"

#include "foundation/FormPlacement.h"

TfRunline1* fRunline1 = nullptr;

TfRunline1::TfRunline1(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("fRunline1"));
    setWindowTitle(QStringLiteral("Runline Generator"));
    resize(400, 300);
}

void TfRunline1::FormCreate() {}

void TfRunline1::FormShow() { nvs::RestoreFormPlacement(this, false); }
