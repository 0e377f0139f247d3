#pragma once
// Realtime panel: live fix, speed, satellites, antenna height, tide and the two depths in
// large labels, which the main window writes; a tool bar for bare map mode, zoom, the day
// folder and the offsets window; and the low-frequency depth frame, shown only for sounder
// formats that have such a depth.
//
// Timer1 fires once, 10 s after creation, and brings the low-frequency frame into line with
// the sounder format chosen in the settings window. It only looks at the format's name: it
// never writes the format's pattern, so a pattern the user typed for "OTHER" and stored is
// kept. Created hidden. Convention: platform/FormBase.h.
#include <QTimer>
#include <QWidget>

#include "platform/FormBase.h"

class QGroupBox;
class QLabel;
class QToolBar;
class QToolButton;

class TfRealtime : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    static constexpr int kFrameCheckDelayMs = 10000;
    static constexpr int kHeightWithLowFrequency = 387;
    static constexpr int kHeightWithoutLowFrequency = 289;
    static constexpr int kHeightWithoutDepthFrames = 191;

    explicit TfRealtime(QWidget* parent = nullptr);
    void FormCreate();

    QToolBar* ToolBar1 = nullptr;
    QToolButton* btHide = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* btOpenLogFolder = nullptr;
    QToolButton* btShowOffsets = nullptr;
    QGroupBox* GPSGroupBox = nullptr;
    QLabel* Fixed = nullptr;
    QLabel* Speed = nullptr;
    QLabel* SatelliteLabel = nullptr;
    QLabel* LAntennaH = nullptr;
    QLabel* LTideHt = nullptr;
    QGroupBox* DepthFrameHi = nullptr;
    QLabel* lDepthHi = nullptr;
    QGroupBox* DepthFrameLo = nullptr;
    QLabel* lDepthLo = nullptr;
    QTimer Timer1;

    // The mode flag: 0 the main window in its normal form, 1 bare map mode. The main
    // window's map double click and Esc key test it too.
    int btHideImageIndex = 0;

    void Timer1Timer();
    void ShowLowFrequencyDepth();
    void HideLowFrequencyDepth();
    void btHideClick();
    void ToolButton2Click();
    void ToolButton3Click();
    void btShowOffsetsClick();
    void btOpenLogFolderClick();

    // Colours a group (frames and the GPS status group), 0x00BBGGRR.
    static void SetGroupColor(QGroupBox* group, unsigned color);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // As tall as the depth frames shown need, whoever shows or hides them: no blank band
    // where a frame was, and the same size each time it opens showing the same frames.
    void FitHeightToDepthFrames();
};

extern TfRealtime* fRealtime;
