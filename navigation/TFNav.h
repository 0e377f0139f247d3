#pragma once
// The main window: the map with its tool bars, main menu and status bar; owner of the
// position receiver ZGPS1, the echo-sounder receiver ZSENSOR, one receiver per extra boat and
// the map canvas fcad. Created first at start-up, so its creation handler runs while every
// other window's pointer is still empty. Closing it ends the program.
// Convention: platform/FormBase.h.
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/FormBase.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;
class TNorvikSerialGPS;  // the receiver component
class TNorvikCanvas;     // the map control

class TFNav : public nvs::FormBase<QMainWindow> {
    Q_OBJECT
public:
    static constexpr int kStatusPanelCount = 7;

    explicit TFNav(QWidget* parent = nullptr);
    void FormCreate();

    void Exit1Click();
    void About1Click();

    // Receivers and canvas. They are made by the creation handler once their units are part
    // of the program; until then they stay null and every user tests them first.
    TNorvikSerialGPS* ZGPS1 = nullptr;
    TNorvikSerialGPS* ZSENSOR = nullptr;
    TNorvikCanvas* fcad = nullptr;
    // One receiver per entry of ExtraVessels, same index (null until the receiver unit is in).
    std::vector<TNorvikSerialGPS*> ExtraGPS;

    // Received sentences are echoed into the settings window's monitors only while true.
    bool MonitorLive = false;
    // The datum parameter text the map timer captures on its first tick.
    std::string DatumParameters;
    // Settings read by the creation handler for the map, applied to fcad when it exists.
    bool SatelliteMapVisible = false;
    unsigned MapBackgroundColor = 0xFFFFFF;  // 0x00BBGGRR
    // [SETTINGS] Language as read at creation ("en" when missing).
    std::string LanguageCode = "en";

    // Designed components later work hangs off.
    QWidget* Panel4 = nullptr;      // hosts the map
    QWidget* pRealtime = nullptr;   // bottom panel with the status bar
    QStatusBar* sStatusBar = nullptr;
    QToolBar* tRealtime = nullptr;
    QToolBar* tDraw = nullptr;
    QToolBar* tShape = nullptr;
    QToolButton* bRealtime = nullptr;
    QAction* Exit1 = nullptr;
    QAction* About1 = nullptr;
    QTimer tMap;         // 200 ms, disabled until realtime
    QTimer tEchogram;    // 200 ms
    QTimer tScreenshot;  // 30000 ms until the first showing sets it

    // The text of a status bar panel (0 to 6).
    QString StatusPanelText(int index) const;
    void SetStatusPanelText(int index, const QString& text);
    QLabel* StatusPanel(int index) const;

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose() override;

private:
    void CreateDataFolders();
    std::vector<QLabel*> panels_;
};

extern TFNav* FNav;
