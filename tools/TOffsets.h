#pragma once
// Offsets and tide entered before a survey line is run: the echo-sounder pole's three
// lengths, the single sound velocity, the tide height and the survey's names. Its Realtime
// button is the checked way into realtime (values checked, logged, stored, then Start).
//
// Every numeric edit is a NumberField: judged when it is finished (Enter, leaving it, the
// window closed), never keystroke by keystroke, and bounded to what a boat can have. A
// finished value that will not be applied (empty, not a number, out of its range) is refused
// with a message that says what was wrong, and the field shows the value in force again, so
// what is on screen is what is applied; the depth handlers read the values in force through
// Values(). The values are loaded from the settings when the window is created, so the depth
// correction has the stored sound velocity and draft from the first sounder line, shown or not.
// Hidden until a menu, tool button or another window shows it. Convention: platform/FormBase.h.
#include <QTimer>
#include <QWidget>

#include "platform/FormBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace nvs {
class NumberField;
}

class TOffsets : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    // Values in force before any is stored: no draft, the velocity the sounder assumes.
    static constexpr double kStartSoundVelocity = 1500.0;
    // Sound velocities of real water; one outside is never applied.
    static constexpr double kLowestSoundVelocity = 1300.0, kHighestSoundVelocity = 1800.0;  // m/s
    // What a survey boat's sounder pole can measure, in metres: the transducer is under water
    // and the antenna above it; the tide is the water level on the survey's datum.
    static constexpr double kHighestDraft = 25.0;
    static constexpr double kHighestTransducerToAntenna = 50.0;
    static constexpr double kHighestAntennaHeight = 50.0;
    static constexpr double kLowestTide = -20.0, kHighestTide = 20.0;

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

    // The numeric field of an edit (null for the name edits).
    nvs::NumberField* NumberOf(const QLineEdit* edit) const;

private:
    // The field finished by the user: judged; a refused one keeps the focus for a new value.
    void CheckOnExit(QLineEdit* edit);

    nvs::NumberField* draft_ = nullptr;
    nvs::NumberField* transducerToAntenna_ = nullptr;
    nvs::NumberField* antennaHeight_ = nullptr;
    nvs::NumberField* soundVelocity_ = nullptr;
    nvs::NumberField* tideHeight_ = nullptr;
    bool inExitCheck_ = false;
};

extern TOffsets* Offsets;
