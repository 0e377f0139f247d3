/*
 * Builds a small fixed-size box with two centred labels and an OK button, all made in the
 * constructor. OK and Escape each store their own result in ModalResult and then close the box, so
 * a caller can tell how it ended. Showing the box again clears the old result.
 */
#include "tools/TformAbout.h"
#include "tools/ReadableSheet.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "foundation/FormPlacement.h"

TformAbout* formAbout = nullptr;

// CustomizeWindowHint with just the title hint asks for a title bar without the usual close
// button, which leaves OK and Escape as the ways out offered here.
TformAbout::TformAbout(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("formAbout"));
    setWindowTitle(QStringLiteral("About Norvik Vesta Sounder"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);  // the white sheet keeps dark texts in every look
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    // This stretch and the one after the version label share the spare height, so the labels sit
    // midway above the button.
    layout->addStretch();
    lProduct = new QLabel(QStringLiteral("Norvik Vesta Sonda"), this);
    lProduct->setObjectName(QStringLiteral("lProduct"));
    QFont big = lProduct->font();
    big.setPointSize(16);
    big.setBold(true);
    lProduct->setFont(big);
    lProduct->setAlignment(Qt::AlignCenter);
    lVersion = new QLabel(QStringLiteral("Version 07.09.07"), this);
    lVersion->setObjectName(QStringLiteral("lVersion"));
    lVersion->setAlignment(Qt::AlignCenter);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    layout->addWidget(lProduct);
    layout->addWidget(lVersion);
    layout->addStretch();
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    setFixedSize(340, 375);
    // Centred on the main window, which opens it, where that leaves its controls in sight.
    nvs::SetFirstPlacement(this, nvs::FirstPlacement::CentredOnMainWindow);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Set before close(), so the result is already in place while the closing is handled.
        ModalResult = mrOk;
        close();
    });
    // Escape closes it as Cancel would.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        ModalResult = mrCancel;
        close();
    });
    nvs::KeepTextsReadable(this);
}

void TformAbout::FormCreate() {}

void TformAbout::FormShow() {
    // Without this reset the mrOk of an earlier showing would still stand while the box is open
    // again.
    ModalResult = mrNone;
    nvs::RestorePlaceAndSize(this);
}
