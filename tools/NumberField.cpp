/*
 * Ties a line edit to the last accepted number: typing only recolours the field, while Finish and
 * Load put a new number in force. A refused text leaves the earlier number standing, and Finish
 * then writes that number back into the edit. Marking, judging and the refusal message all use the
 * same Judge with the same limits, so they agree on what is acceptable.
 */
#include "tools/NumberField.h"

#include <QLineEdit>

#include "platform/MessageSink.h"

namespace nvs {

NumberField::NumberField(QLineEdit* edit, QString name, QString unit, double initial, double lowest, double highest,
                         QObject* parent)
    : QObject(parent), edit_(edit), name_(std::move(name)), unit_(std::move(unit)), number_(initial, lowest, highest) {
    // Marked while typed, applied only when finished.
    connect(edit_, &QLineEdit::textChanged, this, [this] { MarkShown(); });
}

// Twelve significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, and 1450.0 as 1450. The
// decimal point is '.' in every locale.
QString NumberField::Text(double value) { return QString::number(value, 'g', 12); }

QString NumberField::InForceText() const { return Text(number_.Value()); }

void NumberField::Hold(double value) { number_ = LastGoodNumber(value, number_.Lowest(), number_.Highest()); }

bool NumberField::TextIsGood() const {
    return LastGoodNumber::Judge(edit_->text().toStdString(), number_.Lowest(), number_.Highest()) ==
           LastGoodNumber::Verdict::Accepted;
}

// An empty field is marked too, since its verdict is not Accepted. The style sheet is replaced
// whole, so one set on the edit from elsewhere would be lost here.
void NumberField::MarkShown() {
    const bool good = TextIsGood();
    edit_->setProperty("badNumber", !good);
    edit_->setStyleSheet(good ? QString() : QStringLiteral("QLineEdit { background: #ffc8c8; }"));
}

// A stored text that is refused stays visible and marked, while the number in force before the
// call remains.
void NumberField::Load(const QString& text) {
    loaded_ = text;
    edit_->setText(text);
    number_.Finish(text.toStdString());
    MarkShown();  // setText signals nothing for an equal text
}

QString NumberField::RefusalText(const QString& text) const {
    const QString range = QStringLiteral("from %1 to %2 %3").arg(Text(number_.Lowest()), Text(number_.Highest()), unit_);
    const QString kept = QStringLiteral("%1 %2 stays in force.").arg(InForceText(), unit_);
    switch (LastGoodNumber::Judge(text.toStdString(), number_.Lowest(), number_.Highest())) {
        case LastGoodNumber::Verdict::Empty:
            return QStringLiteral("%1: the field is empty; it takes a number %2. %3").arg(name_, range, kept);
        // All four texts go into one arg call: with chained calls a typed '%1' would itself be
        // taken for a place marker.
        case LastGoodNumber::Verdict::NotANumber:
            return QStringLiteral("%1: '%2' is not a number; it takes a number %3, with '.' as the decimal point. %4")
                .arg(name_, text, range, kept);
        case LastGoodNumber::Verdict::OutOfRange:
            return QStringLiteral("%1: %2 %3 is out of range; it takes a number %4. %5")
                .arg(name_, text.trimmed(), unit_, range, kept);
        case LastGoodNumber::Verdict::Accepted:
            break;
    }
    return QString();
}

bool NumberField::Finish(bool emptyIsSaid) {
    const QString text = edit_->text();
    const LastGoodNumber::Verdict verdict = number_.Finish(text.toStdString());
    if (verdict == LastGoodNumber::Verdict::Accepted) {
        MarkShown();
        return true;
    }
    if (verdict != LastGoodNumber::Verdict::Empty || emptyIsSaid)
        MessageSink::Show(RefusalText(text), MessageKind::Error);
    // Changing the text fires textChanged, so MarkShown runs again without a call here.
    edit_->setText(InForceText());
    return false;
}

}  // namespace nvs
