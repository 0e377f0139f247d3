#pragma once
// Vessel geometry: the vessel symbol's sizes ([VESSEL_SHAPE]) with a runline-spacing preset,
// and the sensor points (VesselSensors, ShowSensorLabels, ActiveTrackingSensor; stored in
// [VESSEL_SENSORS] and SENSOR_<i>). Loaded by the creation handler; edits change the list at
// once (the map and the position handler use it from their next tick or sentence); the
// settings file changes only with "Save && Hide". The geometry itself (offsets to grid
// positions, the symbol's lines and circles) is in tools/VesselGeometry.h, the file form in
// tools/SensorStore.h. Created hidden. Convention: platform/FormBase.h.
#include <QWidget>

#include "platform/FormBase.h"
#include "tools/VesselGeometry.h"

class ColorBox;
namespace nvs {
class NumberField;
}
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFShape : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TFShape(QWidget* parent = nullptr);
    void FormCreate();

    QLineEdit* edAmount = nullptr;
    QLineEdit* edRadious = nullptr;
    QLineEdit* edInterval = nullptr;
    QLineEdit* edLArrow = nullptr;
    QLineEdit* edBArrow = nullptr;
    QComboBox* cRunlineSpacing = nullptr;
    QLineEdit* edSensorName = nullptr;
    QLineEdit* edSensorX = nullptr;
    QLineEdit* edSensorY = nullptr;
    ColorBox* cbSensorColor = nullptr;
    QCheckBox* cbSensorVisible = nullptr;
    QPushButton* btnAddSensor = nullptr;
    QPushButton* btnUpdateSensor = nullptr;
    QPushButton* btnDeleteSensor = nullptr;
    QListWidget* lbSensors = nullptr;
    QCheckBox* cbShowSensorLabels = nullptr;
    QPushButton* bDefault = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Save && Hide"

    void LoadSensors();
    void SaveSensors();
    void RefreshSensorList();

    void btnAddSensorClick();
    void btnUpdateSensorClick();
    void btnDeleteSensorClick();
    void lbSensorsClick();
    void cbSensorVisibleClick();
    void cbShowSensorLabelsClick();
    void cRunlineSpacingChange();
    void bDefaultClick();
    void BitBtn1Click();

    // The symbol's sizes in force: each field's value as last finished and accepted, so a
    // half-typed or refused field never reaches the map or the helmsman view.
    nvs::VesselSymbolSizes SymbolSizes() const { return sizes_; }

protected:
    void FormShow() override;

private:
    int SelectedIndex() const;
    void ReadSizeFields();
    nvs::VesselSensor PointFromFields() const;
    // Finishes the two offset fields before a point is added or updated: false when one was
    // refused (now or when it was left), so no point takes an offset the user did not mean.
    bool SensorOffsetsAccepted();
    nvs::VesselSymbolSizes sizes_;
    nvs::NumberField* amount_ = nullptr;
    nvs::NumberField* radius_ = nullptr;
    nvs::NumberField* interval_ = nullptr;
    nvs::NumberField* sideArrow_ = nullptr;
    nvs::NumberField* bowArrow_ = nullptr;
    nvs::NumberField* spacing_ = nullptr;
    nvs::NumberField* sensorX_ = nullptr;
    nvs::NumberField* sensorY_ = nullptr;
    bool offsetRefused_ = false;
};

extern TFShape* FShape;
