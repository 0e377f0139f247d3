#include "tools/TfSVP.h"

#include "foundation/FormPlacement.h"

TfSVP* fSVP = nullptr;

TfSVP::TfSVP(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("fSVP"));
    setWindowTitle(QStringLiteral("Sound Velocity"));
    resize(400, 300);
}

void TfSVP::FormCreate() {}

void TfSVP::FormShow() { nvs::RestoreFormPlacement(this, false); }
