#pragma once
// Navigation display settings of the realtime map: vessel symbol colour and width, the map
// timer's update rate, the map background, track line colours, width, spacing and style, and
// the shallow-water alert depth. The controls are the settings: they are loaded from
// [NAVIGATION_SETTINGS] at creation and at every show and stored at every close; width, colour and rate
// changes reach the maps and the map timer at once through NavigationHooks.
//
// The numeric fields follow the one rule of foundation/NumberField.h: a value is applied when
// the field is finished and accepted, never while it is typed; the readers take the value in
// force (TrackWidthValue() ...), so a half-typed field never reaches the map or the depth
// handler.
// Shown as soon as start-up creates it. Convention: platform/FormBase.h.
#include <QWidget>
#include <vector>
#include <string>

#include "platform/FormBase.h"

class ColorBox;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class UpDown;
namespace nvs {
class NumberField;
}

class TNavset : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TNavset(QWidget* parent = nullptr);
    void FormCreate();

    ColorBox* VesselColor = nullptr;
    QLineEdit* VesselWidth = nullptr;
    UpDown* UpDown1 = nullptr;
    QLineEdit* eVesselUpdateRate = nullptr;
    UpDown* UpDown4 = nullptr;
    ColorBox* fcadColor = nullptr;
    ColorBox* ColorTracklines1 = nullptr;
    ColorBox* ColorTracklines0 = nullptr;
    QLineEdit* TrackWidth = nullptr;
    UpDown* UpDown2 = nullptr;
    QLineEdit* TrackDistance = nullptr;
    UpDown* UpDown3 = nullptr;
    QCheckBox* cLineOrDot = nullptr;
    QLineEdit* edDepthAlert1 = nullptr;

    void fcadColorChange();
    void TrackWidthChange();
    void ColorTracklines1Change();
    void ColorTracklines0Change();
    void VesselWidthChange();
    void VesselColorChange();
    void edDepthAlert1Change();
    void TrackDistanceChange();
    void eVesselUpdateRateChange();

    // The last good values of the numeric fields, for the map timer and the depth handler.
    int VesselWidthValue() const;
    int TrackWidthValue() const;
    double TrackDistanceValue() const;
    double DepthAlertValue() const;
    // The period last given to the map timer (0 before the field was first changed).
    int MapTimerInterval() const { return mapInterval_; }

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormHide() override;

private:
    void LoadFromSettings();
    nvs::NumberField* vesselWidth_ = nullptr;
    nvs::NumberField* trackWidth_ = nullptr;
    nvs::NumberField* trackDistance_ = nullptr;
    nvs::NumberField* depthAlert_ = nullptr;
    nvs::NumberField* updateRate_ = nullptr;
    int mapInterval_ = 0;
    // Colour boxes whose colour was stored or chosen by the user; only these are written at
    // close, so a first start never stores colours nobody picked.
    std::vector<ColorBox*> chosenColours_;
};

extern TNavset* Navset;
