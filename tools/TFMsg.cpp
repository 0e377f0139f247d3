#include "tools/TFMsg.h"

TFMsg* FMsg = nullptr;

TFMsg::TFMsg(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("FMsg"));
    setWindowTitle(QStringLiteral("Message Window"));
    resize(400, 300);
}

void TFMsg::FormCreate() {}
