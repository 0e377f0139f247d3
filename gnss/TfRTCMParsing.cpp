/*
 * Collects a text report line by line in a read-only memo and writes it to a file when its save
 * button is pressed. AddLine fills the memo and counts, ClearReport resets both, and Lines reads
 * the text back for btnCloseClick, which closes the window only after a successful save or when
 * there is nothing to save. The global pointer names the window in use.
 */
#include "gnss/TfRTCMParsing.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "foundation/FormPlacement.h"
#include "gnss/RtcmReport.h"
#include "platform/AppPaths.h"
#include "platform/MessageSink.h"

TfRTCMParsing* fRTCMParsing = nullptr;

TfRTCMParsing::TfRTCMParsing(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fRTCMParsing"));
    setWindowTitle(QStringLiteral("RTCM Message Parser"));
    setFont(QFont(QStringLiteral("Segoe UI")));

    MemoRTCM = new QPlainTextEdit(this);
    MemoRTCM->setObjectName(QStringLiteral("MemoRTCM"));
    MemoRTCM->setReadOnly(true);
    MemoRTCM->setFont(QFont(QStringLiteral("Consolas")));
    MemoRTCM->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoRTCM->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoRTCM->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    // The doubled sign shows as a single &; one alone would mark a keyboard shortcut.
    btnClose = new QPushButton(QStringLiteral("Save && Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClear);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemoRTCM, 1);
    layout->addLayout(buttons);
    resize(624, 441);

    connect(btnClear, &QPushButton::clicked, this, &TfRTCMParsing::btnClearClick);
    connect(btnClose, &QPushButton::clicked, this, &TfRTCMParsing::btnCloseClick);
}

TfRTCMParsing::~TfRTCMParsing() {
    // The test keeps the destruction of another instance from clearing a pointer that names a
    // window still in use.
    if (fRTCMParsing == this) fRTCMParsing = nullptr;
}

void TfRTCMParsing::FormCreate() {}

void TfRTCMParsing::AddLine(const std::string& text) {
    MemoRTCM->appendPlainText(QString::fromStdString(text));
    ++lineCount_;
}

void TfRTCMParsing::ClearReport() {
    MemoRTCM->clear();
    lineCount_ = 0;
}

void TfRTCMParsing::btnClearClick() { ClearReport(); }

std::vector<std::string> TfRTCMParsing::Lines() const {
    std::vector<std::string> lines;
    // Splitting an empty text gives one empty line. The count tells a report with nothing added
    // from one that holds a single blank line, and btnCloseClick writes no file for the first.
    if (lineCount_ == 0) return lines;
    for (const QString& l : MemoRTCM->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
    return lines;
}

void TfRTCMParsing::btnCloseClick() {
    const std::vector<std::string> lines = Lines();
    if (!lines.empty()) {
        const std::string path = nvs::RtcmReportPath(nvs::DataRoot().toStdString());
        std::string error;
        if (!nvs::SaveRtcmReport(lines, path, &error)) {
            nvs::MessageSink::Show(QString::fromStdString("Cannot write " + path + ": " + error + "."), nvs::MessageKind::Error);
            return;
        }
    }
    close();
}

// It keeps no placement: first shown clear of the main window's bars and of the other
// windows' first places, then where it was left.
void TfRTCMParsing::FormShow() { nvs::RestorePlaceAndSize(this); }
