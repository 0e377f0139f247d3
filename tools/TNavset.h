#pragma once
// Navigation display settings of the realtime map: vessel symbol colour and width, the map
// timer's update rate, the map background, track line colours, width, spacing and style, and
// the shallow-water alert depth. The controls are the settings: they are loaded from
// [NAVIGATION_SETTINGS] at creation and at every show and stored at every close; width, colour and rate
// changes reach the maps and the map timer at once through NavigationHooks.
//
// The numeric fields are checked as they are typed: the readers take the last good value
// (TrackWidthValue() ...), so a half-typed field never stops the map timer or the depth
// handler. A field left with a bad text is reported once and gets its last good value back.
// Shown as soon as start-up creates it. Convention: platform/FormBase.h.
#include <QWidget>
#include <vector>
#include <string>

#include "foundation/LastGoodNumber.h"
#include "platform/FormBase.h"

class ColorBox;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class UpDown;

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
    int VesselWidthValue() const { return vesselWidth_; }
    int TrackWidthValue() const { return trackWidth_; }
    double TrackDistanceValue() const { return trackDistance_.Value(); }
    double DepthAlertValue() const { return depthAlert_.Value(); }
    // The period last given to the map timer (0 before the field was first changed).
    int MapTimerInterval() const { return mapInterval_; }

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormHide() override;

private:
    void LoadFromSettings();
    // A field whose text is not a number when the user leaves it: one message, then the
    // last good value's text back.
    void CheckFieldLeft(QLineEdit* edit, bool good, const QString& goodText);
    void MarkField(QLineEdit* edit, bool good);
    int vesselWidth_ = 2;
    int trackWidth_ = 2;
    nvs::LastGoodNumber trackDistance_{20.0};
    nvs::LastGoodNumber depthAlert_{0.5};
    int mapInterval_ = 0;
    // Colour boxes whose colour was stored or chosen by the user; only these are written at
    // close, so a first start never stores colours nobody picked.
    std::vector<ColorBox*> chosenColours_;
};

extern TNavset* Navset;
