#include "gnss/TfrmNTRIPSettings.h"

TfrmNTRIPSettings* frmNTRIPSettings = nullptr;

TfrmNTRIPSettings::TfrmNTRIPSettings(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmNTRIPSettings"));
    setWindowTitle(QStringLiteral("Norvik NTRIP Client"));
    resize(400, 300);
}

void TfrmNTRIPSettings::FormCreate() {}
