#include "tools/TfLatency.h"

TfLatency* fLatency = nullptr;

TfLatency::TfLatency(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("fLatency"));
    setWindowTitle(QStringLiteral("Latency"));
    resize(400, 300);
}

void TfLatency::FormCreate() {}
