#include "tools/TfRealtime.h"

#include "foundation/FormPlacement.h"

TfRealtime* fRealtime = nullptr;

TfRealtime::TfRealtime(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("fRealtime"));
    setWindowTitle(QStringLiteral("Realtime Data"));
    resize(400, 300);
}

void TfRealtime::FormCreate() {}

void TfRealtime::FormShow() { nvs::RestoreFormPlacement(this, false); }
