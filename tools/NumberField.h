#pragma once
// A typed number that the survey applies (the offsets window's draft, transducer-antenna
// offset, antenna height, sound velocity and tide): judged only when the field is finished
// (Enter, the on-screen keypad's Enter, leaving the field, its window closed), never keystroke
// by keystroke, so no prefix of a value being typed ("1" of "1,5", "14" of "1450") is ever in
// force. A finished text that is a number within the field's range becomes the value in force;
// any other is refused with a message that names the field, says what was wrong (empty, not a
// number, out of range) and the range, and the field shows the value in force again: what is
// shown is what is applied. The judgement itself is LastGoodNumber::Judge (plain C++).
#include <QObject>
#include <QString>

#include "foundation/LastGoodNumber.h"

class QLineEdit;

namespace nvs {

class NumberField : public QObject {
    Q_OBJECT
public:
    // name: as the message names the field ("Transducer draft (A)"); unit: "m", "m/s".
    NumberField(QLineEdit* edit, QString name, QString unit, double initial, double lowest, double highest,
                QObject* parent);

    QLineEdit* Edit() const { return edit_; }
    double Value() const { return number_.Value(); }
    const LastGoodNumber& Number() const { return number_; }
    // The text as it would be judged now would be accepted.
    bool TextIsGood() const;

    // A stored value: shown as stored, and in force when it would be accepted.
    void Load(const QString& text);
    const QString& LoadedText() const { return loaded_; }
    // Judges the shown text; false when it was refused (and said). emptyIsSaid: an empty field
    // is refused with a message; otherwise it shows the value in force without a word.
    bool Finish(bool emptyIsSaid = true);
    // The refusal message for a text that this field would not accept.
    QString RefusalText(const QString& text) const;
    // The value in force as the field shows it.
    QString InForceText() const;
    // The value in force set by the window that owns the field (a value that waits for another
    // field to agree with it is not in force); the text stays as it stands.
    void Hold(double value);

    static QString Text(double value);

private:
    void MarkShown();

    QLineEdit* edit_;
    QString name_;
    QString unit_;
    LastGoodNumber number_;
    QString loaded_;
};

}  // namespace nvs
