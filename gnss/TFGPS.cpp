#include "gnss/TFGPS.h"

TFGPS* FGPS = nullptr;

TFGPS::TFGPS(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("FGPS"));
    setWindowTitle(QStringLiteral("Settings"));
    resize(400, 300);
}

void TFGPS::FormCreate() {}
