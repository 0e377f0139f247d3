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
// Values(), from the next depth on, whether the window is open or not.
//
// The pole's three lengths are in force together, only while A + C agrees with B as the
// Realtime button demands: a finished A, B or C that breaks the agreement waits, marked and
// said in the window, until the others are finished to agree with it (a new draft and antenna
// height typed one after the other), while the lengths in force stay. Closing the window
// judges what the Realtime button judges: a pole that still does not agree is said and not put
// in force, and the fields show the lengths in force again.
//
// The values are loaded from the settings when the window is created, so the depth correction
// has the stored sound velocity and draft from the first sounder line, shown or not; showing
// the window again shows what is in force. Hidden until a menu, tool button or another window
// shows it. Convention: platform/FormBase.h.
#include <QMap>
#include <QString>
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
    // Sound velocities of real water, as the Realtime button checks them; one outside is never
    // applied.
    static constexpr double kLowestSoundVelocity = 1300.0, kHighestSoundVelocity = 1700.0;  // m/s
    // What a survey boat's sounder pole can measure, in metres: the transducer is under water
    // and the antenna above it; the tide is the water level on the survey's datum.
    static constexpr double kHighestDraft = 25.0;
    static constexpr double kHighestTransducerToAntenna = 50.0;
    static constexpr double kHighestAntennaHeight = 50.0;
    static constexpr double kLowestTide = -20.0, kHighestTide = 20.0;

    explicit TOffsets(QWidget* parent = nullptr);
    void FormCreate();

    // The values in force of the four edits the realtime loop uses.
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
    // [ECHOSOUNDER_OFFSETS] into the eight edits and in force (what was stored was checked by
    // the Realtime button). Creation calls it.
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
    // Says which pole lengths wait for the others to agree; empty when none waits.
    QLabel* lPole = nullptr;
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
    // The pole as its three fields stand finished (a field whose text is no number gives the
    // length in force) put in force when it agrees; otherwise the lengths in force stay and the
    // fields that differ are marked as waiting. True when it agrees.
    bool JudgePole();
    struct PoleLengths {
        double a, b, c;
    };
    PoleLengths PoleAsTyped() const;
    // The pole fields show the lengths in force again; nothing waits.
    void ShowPoleInForce();
    // The field shows its value in force, unless it is empty.
    void ShowInForce(nvs::NumberField* field);
    bool IsPoleField(const nvs::NumberField* field) const;

    nvs::NumberField* draft_ = nullptr;
    nvs::NumberField* transducerToAntenna_ = nullptr;
    nvs::NumberField* antennaHeight_ = nullptr;
    nvs::NumberField* soundVelocity_ = nullptr;
    nvs::NumberField* tideHeight_ = nullptr;
    bool inExitCheck_ = false;
    // The pole lengths in force, metres.
    double poleA_ = 0.0, poleB_ = 0.0, poleC_ = 0.0;
    // Stored values that were refused when read, each with what was said of it, until a value
    // is finished in the field: the cause Realtime names when it refuses to start.
    QMap<const nvs::NumberField*, QString> refusedStored_;
};

extern TOffsets* Offsets;
