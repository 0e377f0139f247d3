#include "tools/TOffsets.h"

#include "foundation/FormPlacement.h"

TOffsets* Offsets = nullptr;

TOffsets::TOffsets(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("Offsets"));
    setWindowTitle(QStringLiteral("Offsets Essential for Post Processing / Recovery"));
    resize(400, 300);
}

void TOffsets::FormCreate() {}

void TOffsets::FormShow() { nvs::RestoreFormPlacement(this, false); }

void TOffsets::FormCloseQuery(bool& canClose) {
    (void)canClose;
    nvs::RestoreFormPlacement(this, false);
}
