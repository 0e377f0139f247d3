#pragma once
// RTCM 3 report window: shows the report the NTRIP client window builds from the last
// received correction bytes, and saves it to the day's LOG folder on "Save & Close".
// Hidden until the NTRIP client window's "RTCM Parsing" button shows it; made again on
// demand when its pointer is empty. Convention: platform/FormBase.h.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/FormBase.h"

class TfRTCMParsing : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfRTCMParsing(QWidget* parent = nullptr);
    ~TfRTCMParsing() override;
    void FormCreate();

    QPlainTextEdit* MemoRTCM;
    QPushButton* btnClear;
    QPushButton* btnClose;

    void AddLine(const std::string& text);
    void ClearReport();
    // The report's lines; empty when nothing has been added.
    std::vector<std::string> Lines() const;

    void btnClearClick();
    // Saves the report (when there is one) and hides the window; a failed save keeps it open.
    void btnCloseClick();

protected:
    void FormShow() override;

private:
    int lineCount_ = 0;
};

extern TfRTCMParsing* fRTCMParsing;
