#include "tools/TFShape.h"

TFShape* FShape = nullptr;

TFShape::TFShape(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("FShape"));
    setWindowTitle(QStringLiteral("Vessel Geometry"));
    resize(400, 300);
}

void TFShape::FormCreate() {}
