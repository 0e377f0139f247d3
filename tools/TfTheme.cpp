#include "tools/TfTheme.h"

TfTheme* fTheme = nullptr;

TfTheme::TfTheme(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("fTheme"));
    setWindowTitle(QStringLiteral("Theme Selection"));
    resize(400, 300);
}

void TfTheme::FormCreate() {}
