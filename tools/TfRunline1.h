#pragma once
// Runline generator: survey lines from a route drawn on the main map, either cross lines
// perpendicular to the route at a fixed spacing or lines parallel to it at multiples of the
// spacing on both sides (tools/RunlineGeometry). The lines go onto the map layer
// "Norvik_Runlines", the route onto "Norvik_Route".
// Hidden until a menu, tool button or another window shows it. The main map is reached
// through NavigationHooks::MainMap. Convention: platform/FormBase.h.
#include <QWidget>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
#include "platform/FormBase.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfRunline1 : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfRunline1(QWidget* parent = nullptr);
    void FormCreate();

    QGroupBox* GroupBox1 = nullptr;  // "Step 1: Draw Route"
    QGroupBox* GroupBox2 = nullptr;  // "Step 2: Spacing (meters)"
    QGroupBox* GroupBox3 = nullptr;  // "Step 3: Line Type"
    QGroupBox* GroupBox4 = nullptr;  // "Actions"
    QLabel* lRouteStatus = nullptr;
    QPushButton* bDrawRoute = nullptr;
    QLineEdit* eSpacing = nullptr;
    QLineEdit* eLength = nullptr;
    QRadioButton* rbPerpendicular = nullptr;
    QRadioButton* rbParallel = nullptr;
    QPushButton* bGenerate = nullptr;
    QPushButton* bClear = nullptr;
    QPushButton* bClose = nullptr;

    void bDrawRouteClick();
    // The route the user finished drawing (grid metres, in drawing order).
    void SetRoute(const std::vector<nvs::TNPoint2>& route);
    void GenerateRunlines();
    void ClearRunlines();
    void bGenerateClick();
    void eSpacingChange();
    void eLengthChange();
    void rbPerpendicularClick();
    void rbParallelClick();
    void bClearClick();

    const std::vector<nvs::TNPoint2>& Route() const { return route_; }
    bool RouteReady() const { return routeReady_; }
    int RunlineLayer() const { return runlineLayer_; }

protected:
    void FormShow() override;

private:
    void SetStatus(const QString& text, unsigned color);

    std::vector<nvs::TNPoint2> route_;
    bool routeReady_ = false;
    int runlineLayer_ = -1;
};

extern TfRunline1* fRunline1;
