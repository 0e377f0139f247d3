#include "tools/TformAbout.h"

TformAbout* formAbout = nullptr;

TformAbout::TformAbout(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("formAbout"));
    setWindowTitle(QStringLiteral("About Norvik Vesta Sounder"));
    resize(400, 300);
}

void TformAbout::FormCreate() {}
