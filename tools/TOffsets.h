#pragma once
// Offsets and tide entered before a survey line is run: the echo-sounder pole's three
// lengths, the single sound velocity, the tide height and the survey's names. Its Realtime
// button is the checked way into realtime (values checked, logged, stored, then Start).
//
// Every numeric edit keeps its last good value (LastGoodNumber), updated on every edit and
// read by the main window's position and depth handlers through Values(): a half-typed
// field never costs a depth row, and a bad field is marked until it is mended. A value that
// will not be applied (not a number; a sound velocity outside 1300-1800 m/s) is refused when
// the user leaves the field or closes the window: a message names what is accepted and the
// field is set back to the value in force, so what is on screen is what is applied. The values
// are loaded from the settings when the window is created, so the depth correction has the
// stored sound velocity and draft from the first sounder line, shown or not.
// Hidden until a menu, tool button or another window shows it. Convention: platform/FormBase.h.
#include <QTimer>
#include <QWidget>

#include "foundation/LastGoodNumber.h"
#include "platform/FormBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TOffsets : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    // Values in force before any is stored: no draft, the velocity the sounder assumes.
    static constexpr double kStartSoundVelocity = 1500.0;
    // Sound velocities of real water; one outside is never applied.
    static constexpr double kLowestSoundVelocity = 1300.0, kHighestSoundVelocity = 1800.0;  // m/s

    explicit TOffsets(QWidget* parent = nullptr);
    void FormCreate();

    // The last good numbers of the four edits the realtime loop uses.
    struct OffsetValues {
        double draft = 0.0;          // OffsetA, metres
        double soundVelocity = kStartSoundVelocity;  // SV, m/s
        double antennaHeight = 0.0;  // OffsetC, metres
        double tideHeight = 0.0;     // TideHt, metres
    };
    OffsetValues Values() const;
    // The stored values read straight from [ECHOSOUNDER_OFFSETS], with the start values for
    // missing or bad texts: for the main window's copies before this window exists.
    static OffsetValues StoredValues();
    // [ECHOSOUNDER_OFFSETS] into the eight edits (and so into Values()). Creation and every
    // show call it; whatever was typed and not stored is replaced.
    void LoadFromSettings();

    // Handlers.
    void Timer1Timer();
    void NumericEditClick(QObject* sender);
    void TextEditClick(QObject* sender);
    void OffsetAExit();
    void OffsetBExit();
    void OffsetCExit();
    void SVExit();
    void TideHtExit();
    void BitBtn1Click();  // "Realtime"
    void BitBtn3Click();  // "Cancel"
    void FormDblClick();
    void bSVPClick();
    void bNTRIPShowClick();

    // Controls.
    QWidget* pSketch = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* OffsetA = nullptr;
    QLineEdit* OffsetB = nullptr;
    QLineEdit* OffsetC = nullptr;
    QLineEdit* SV = nullptr;
    QLineEdit* TideHt = nullptr;
    QLineEdit* Location = nullptr;
    QLineEdit* SurveyBoat = nullptr;
    QLineEdit* Surveyor = nullptr;
    QLabel* time = nullptr;
    QPushButton* bSVP = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* bNTRIPShow = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QTimer Timer1;

    // Whether an edit's text is a usable number now (false: marked, last good value kept).
    bool FieldIsGood(const QLineEdit* edit) const;

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    nvs::LastGoodNumber* NumberOf(const QLineEdit* edit);
    const nvs::LastGoodNumber* NumberOf(const QLineEdit* edit) const;
    void NumericEdited(QLineEdit* edit);
    void CheckOnExit(QLineEdit* edit);
    // Tells the user the field's text is not applied and puts the value in force back.
    void Refuse(QLineEdit* edit);

    nvs::LastGoodNumber draft_{0.0};
    nvs::LastGoodNumber transducerToAntenna_{0.0};
    nvs::LastGoodNumber antennaHeight_{0.0};
    nvs::LastGoodNumber soundVelocity_{kStartSoundVelocity, kLowestSoundVelocity, kHighestSoundVelocity};
    nvs::LastGoodNumber tideHeight_{0.0};
    bool inExitCheck_ = false;
};

extern TOffsets* Offsets;
