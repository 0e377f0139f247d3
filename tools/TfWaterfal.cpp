#include "tools/TfWaterfal.h"

#include "foundation/FormPlacement.h"

TfWaterfal* fWaterfal = nullptr;

TfWaterfal::TfWaterfal(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("fWaterfal"));
    setWindowTitle(QStringLiteral("Acoustic Waterfall"));
    resize(400, 300);
}

void TfWaterfal::FormCreate() {}

void TfWaterfal::FormShow() { nvs::RestoreFormPlacement(this, true); }

void TfWaterfal::FormCloseQuery(bool& canClose) {
    (void)canClose;
    nvs::SaveFormPlacement(this);
}
