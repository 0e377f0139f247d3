#include "tools/TNavset.h"

#include "foundation/FormPlacement.h"

TNavset* Navset = nullptr;

TNavset::TNavset(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("Navset"));
    setWindowTitle(QStringLiteral("Navigation Settings"));
    resize(400, 300);
}

void TNavset::FormCreate() {}

void TNavset::FormShow() { nvs::RestoreFormPlacement(this, false); }

void TNavset::FormCloseQuery(bool& canClose) {
    (void)canClose;
    nvs::SaveFormPlacement(this);
}

void TNavset::FormHide() { nvs::SaveFormPlacement(this); }
