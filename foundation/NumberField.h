#pragma once
// The one rule for every edit that takes a number, in every window: the text is judged only
// when the field is finished (Enter, the on-screen keypad's Enter, leaving the field, its
// window closed, an arrow button or a preset that puts a value in it), never keystroke by
// keystroke, so no prefix of a value being typed ("1" of "1,5", "14" of "1450") is ever in
// force. A finished text that is a number within the field's range (and whole, where the
// field counts something) becomes the value in force and is announced with Accepted; any
// other is refused with a message that names the field, says what was wrong (empty, not a
// number, not a whole number, out of range) and the range, and the field shows the value in
// force again: what is shown is what is applied, except in the field being typed.
//
// The edit carries its rule (NumberField::Of), so whatever walks a window's edits finds
// every number field without knowing its name. The judgement itself is
// LastGoodNumber::Judge (plain C++).
#include <QObject>
#include <QString>
#include <vector>

#include "foundation/LastGoodNumber.h"

class QLineEdit;

namespace nvs {

class NumberField : public QObject {
    Q_OBJECT
public:
    // name: as the message names the field ("Transducer draft (A)"); unit: "m", "m/s", or
    // empty for a count. initial: the value in force until a good one is finished; it must
    // lie within lowest..highest.
    NumberField(QLineEdit* edit, QString name, QString unit, double initial, double lowest, double highest,
                QObject* parent);

    // Only whole numbers count ("2.5" circles is refused). Returns this, for chaining.
    NumberField* WholeNumbers();
    // Only these values count, within the range (stop bits: 1, 1.5 or 2).
    NumberField* OneOf(std::vector<double> values);
    // The field finishes itself when the user presses Enter or leaves it. Windows that decide
    // themselves when a field is finished (the offsets window) call Finish instead.
    NumberField* FinishedByItsEdit();
    // The value in force is kept as the text that gave it (stored or typed), digit for digit,
    // and shown and written back as that text: parameters whose stored texts are compared
    // with what is shown, or carry more digits than a plain number shows, keep them. Such a
    // field may hold no value at all (nothing stored): it shows nothing, and finishing it
    // empty changes nothing and says nothing.
    NumberField* KeepsText();

    // The settings key the field's value is stored under, named when a stored text is refused.
    NumberField* StoredAs(QString key);

    // The rule an edit follows, or null when it is no number field.
    static NumberField* Of(const QLineEdit* edit);

    QLineEdit* Edit() const { return edit_; }
    const QString& Name() const { return name_; }
    const QString& Unit() const { return unit_; }
    bool Whole() const { return whole_; }
    double Lowest() const { return number_.Lowest(); }
    double Highest() const { return number_.Highest(); }
    double Value() const { return number_.Value(); }
    int IntValue() const { return static_cast<int>(number_.Value()); }
    const LastGoodNumber& Number() const { return number_; }
    // The text as it would be judged now would be accepted.
    bool TextIsGood() const;
    // False only for a field that keeps its text and holds no value yet.
    bool HasValue() const { return !keepsText_ || !inForceText_.isEmpty(); }

    // A stored value: shown as stored, and in force when it would be accepted.
    void Load(const QString& text);
    const QString& LoadedText() const { return loaded_; }
    // The last stored text was refused and no value has been finished in the field since: the
    // settings file keeps what it holds (a window saving the field writes LoadedText back).
    bool StoredRefused() const { return storedRefused_; }
    // What a window saving the field writes: the refused stored text while StoredRefused, else
    // the field's text.
    QString TextToStore() const;
    // A stored value read at start or at a show: in force and shown when it would be
    // accepted. A stored text that would be refused is not put in force: the value in force
    // stays and is shown, and the user is told once, naming the stored text and the range;
    // the settings file keeps the stored text until a value is finished in the field. The same
    // refused text read again (the window shown again) is not said again. An
    // empty or missing value shows the value in force without a word (a field that keeps its
    // text and is stored empty holds no value). Announces nothing.
    // quiet: the caller says what the refused stored value means instead.
    bool LoadStored(const QString& text, bool quiet = false);
    // Judges the shown text; false when it was refused (and said). emptyIsSaid: an empty field
    // is refused with a message; otherwise it shows the value in force without a word.
    bool Finish(bool emptyIsSaid = true);
    // A value the program puts in the field (an arrow button, a preset): shown, then finished
    // as typed text is.
    bool Put(const QString& text);
    // The refusal message for a text that this field would not accept.
    QString RefusalText(const QString& text) const;
    // The value in force as the field shows it.
    QString InForceText() const;
    // The value in force set by the window that owns the field (a value that waits for another
    // field to agree with it is not in force); the text stays as it stands.
    void Hold(double value);

    static QString Text(double value);

signals:
    // A finished text was accepted: value is now in force. Not raised again for a field
    // finished once more without a change since.
    void Accepted(double value);
    // A finished text was refused and said; the value in force stays.
    void Refused();

private:
    enum class Fault { None, Empty, NotANumber, NotWhole, OutOfRange, NotAChoice };
    Fault Judge(const QString& text) const;
    QString RangeText() const;
    void MarkShown();

    QLineEdit* edit_;
    QString name_;
    QString unit_;
    LastGoodNumber number_;
    QString loaded_;
    QString key_;
    bool storedRefused_ = false;
    QString saidStored_;  // the refused stored text last said
    bool whole_ = false;
    std::vector<double> choices_;  // empty: every value in range
    bool keepsText_ = false;
    QString inForceText_;  // KeepsText: the text of the value in force, empty when none
    bool finishing_ = false;
    bool edited_ = false;  // the text changed since the field was last finished or loaded
};

}  // namespace nvs
