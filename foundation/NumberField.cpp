#include "foundation/NumberField.h"

#include <QLineEdit>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "platform/MessageSink.h"

namespace nvs {

namespace {
constexpr const char* kRuleProperty = "numberField";
}

NumberField::NumberField(QLineEdit* edit, QString name, QString unit, double initial, double lowest, double highest,
                         QObject* parent)
    : QObject(parent), edit_(edit), name_(std::move(name)), unit_(std::move(unit)), number_(initial, lowest, highest) {
    edit_->setProperty(kRuleProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // Marked while typed, applied only when finished.
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        edited_ = true;
        MarkShown();
    });
}

NumberField* NumberField::WholeNumbers() {
    whole_ = true;
    MarkShown();
    return this;
}

NumberField* NumberField::StoredAs(QString key) {
    key_ = std::move(key);
    return this;
}

NumberField* NumberField::OneOf(std::vector<double> values) {
    choices_ = std::move(values);
    MarkShown();
    return this;
}

NumberField* NumberField::FinishedByItsEdit() {
    // Qt signals editingFinished for Enter and for a focus lost with a changed text; a
    // refusal's message box taking the focus cannot finish the field a second time.
    connect(edit_, &QLineEdit::editingFinished, this, [this] { Finish(); });
    return this;
}

NumberField* NumberField::KeepsText() {
    keepsText_ = true;
    inForceText_ = edit_->text().trimmed();
    if (!inForceText_.isEmpty() && Judge(inForceText_) == Fault::None)
        number_.Finish(inForceText_.toStdString());
    else
        inForceText_.clear();
    MarkShown();
    return this;
}

NumberField* NumberField::Of(const QLineEdit* edit) {
    if (edit == nullptr) return nullptr;
    return qobject_cast<NumberField*>(edit->property(kRuleProperty).value<QObject*>());
}

QString NumberField::Text(double value) { return QString::number(value, 'g', 12); }

QString NumberField::InForceText() const { return keepsText_ ? inForceText_ : Text(number_.Value()); }

void NumberField::Hold(double value) {
    number_ = LastGoodNumber(value, number_.Lowest(), number_.Highest());
    if (keepsText_) inForceText_ = Text(number_.Value());
}

NumberField::Fault NumberField::Judge(const QString& text) const {
    switch (LastGoodNumber::Judge(text.toStdString(), number_.Lowest(), number_.Highest())) {
        case LastGoodNumber::Verdict::Empty: return Fault::Empty;
        case LastGoodNumber::Verdict::NotANumber: return Fault::NotANumber;
        case LastGoodNumber::Verdict::OutOfRange: {
            const double v = *LastGoodNumber::Parse(text.toStdString());
            return whole_ && v != std::trunc(v) ? Fault::NotWhole : Fault::OutOfRange;
        }
        case LastGoodNumber::Verdict::Accepted: {
            const double v = *LastGoodNumber::Parse(text.toStdString());
            if (whole_ && v != std::trunc(v)) return Fault::NotWhole;
            if (!choices_.empty() && std::find(choices_.begin(), choices_.end(), v) == choices_.end())
                return Fault::NotAChoice;
            return Fault::None;
        }
    }
    return Fault::NotANumber;
}

bool NumberField::TextIsGood() const { return Judge(edit_->text()) == Fault::None; }

void NumberField::MarkShown() {
    // A field with nothing stored and nothing typed is empty, not wrong.
    const bool good = TextIsGood() || (!HasValue() && edit_->text().trimmed().isEmpty());
    edit_->setProperty("badNumber", !good);
    edit_->setStyleSheet(good ? QString() : QStringLiteral("QLineEdit { background: #ffc8c8; }"));
}

void NumberField::Load(const QString& text) {
    loaded_ = text;
    storedRefused_ = false;
    edit_->setText(text);
    if (Judge(text) == Fault::None) {
        number_.Finish(text.toStdString());
        if (keepsText_) inForceText_ = text.trimmed();
    }
    MarkShown();  // setText signals nothing for an equal text
}

QString NumberField::TextToStore() const { return storedRefused_ ? loaded_ : edit_->text(); }

bool NumberField::LoadStored(const QString& text, bool quiet) {
    loaded_ = text;
    const Fault fault = Judge(text);
    storedRefused_ = fault != Fault::None && fault != Fault::Empty;
    if (!storedRefused_) saidStored_.clear();
    if (fault == Fault::None) {
        number_.Finish(text.toStdString());
        if (keepsText_) inForceText_ = text.trimmed();
    } else if (fault == Fault::Empty && keepsText_) {
        // Stored empty: kept as it is stored, no value.
        inForceText_.clear();
    } else if (fault != Fault::Empty && !quiet && text != saidStored_) {
        saidStored_ = text;
        const QString where = key_.isEmpty() ? QStringLiteral("for %1").arg(name_)
                                             : QStringLiteral("under \"%1\" for %2").arg(key_, name_);
        MessageSink::Notify(QStringLiteral("The settings file holds %1 %2, which is refused: %3")
                                .arg(text.trimmed(), where, RefusalText(text)),
                            MessageKind::Warning);
    }
    edit_->setText(fault == Fault::None && !keepsText_ ? text : InForceText());
    MarkShown();
    edited_ = false;
    return fault == Fault::None;
}

QString NumberField::RangeText() const {
    const QString range = QStringLiteral("from %1 to %2").arg(Text(number_.Lowest()), Text(number_.Highest()));
    return unit_.isEmpty() ? range : range + QLatin1Char(' ') + unit_;
}

QString NumberField::RefusalText(const QString& text) const {
    const QString kind = whole_ ? QStringLiteral("a whole number") : QStringLiteral("a number");
    const QString range = RangeText();
    const QString inForce = unit_.isEmpty() ? InForceText() : InForceText() + QLatin1Char(' ') + unit_;
    const QString kept = HasValue() ? QStringLiteral("%1 stays in force.").arg(inForce)
                                    : QStringLiteral("The field holds no value yet.");
    switch (Judge(text)) {
        case Fault::Empty:
            return QStringLiteral("%1: the field is empty; it takes %2 %3. %4").arg(name_, kind, range, kept);
        case Fault::NotANumber:
            return QStringLiteral("%1: '%2' is not a number; it takes %3 %4, with '.' as the decimal point. %5")
                .arg(name_, text, kind, range, kept);
        case Fault::NotWhole:
            return QStringLiteral("%1: %2 is not a whole number; it takes %3 %4. %5")
                .arg(name_, text.trimmed(), kind, range, kept);
        case Fault::OutOfRange: {
            const QString shown = unit_.isEmpty() ? text.trimmed() : text.trimmed() + QLatin1Char(' ') + unit_;
            return QStringLiteral("%1: %2 is out of range; it takes %3 %4. %5").arg(name_, shown, kind, range, kept);
        }
        case Fault::NotAChoice: {
            QString list;
            for (size_t i = 0; i < choices_.size(); ++i)
                list += (i == 0 ? QString() : i + 1 == choices_.size() ? QStringLiteral(" or ") : QStringLiteral(", ")) +
                        Text(choices_[i]);
            return QStringLiteral("%1: %2 is not %3; it takes %4 %5. %6")
                .arg(name_, text.trimmed(), list, kind, range, kept);
        }
        case Fault::None:
            break;
    }
    return QString();
}

bool NumberField::Finish(bool emptyIsSaid) {
    if (finishing_) return false;
    finishing_ = true;
    const QString text = edit_->text();
    const Fault fault = Judge(text);
    if (fault == Fault::Empty && !HasValue()) {
        // Nothing was in force and nothing is given: no change.
        edited_ = false;
        MarkShown();
        finishing_ = false;
        return false;
    }
    if (fault == Fault::None) {
        const double before = number_.Value();
        const QString textBefore = inForceText_;
        number_.Finish(text.toStdString());
        if (keepsText_) inForceText_ = text.trimmed();
        // A count typed as "1e3" or "+7" is shown, and so stored, in its plain form, which every
        // reader of a whole number takes.
        if (whole_ && text.trimmed() != InForceText()) edit_->setText(InForceText());
        // A kept text is shown as it is kept (and stored): without the blanks around it.
        if (keepsText_ && text != inForceText_) edit_->setText(inForceText_);
        MarkShown();
        finishing_ = false;
        // A field finished again as it stands (leaving it once more, a window finishing all its
        // fields before it saves) changes nothing and announces nothing.
        const bool changed = edited_ || number_.Value() != before || inForceText_ != textBefore;
        edited_ = false;
        // A value finished by the user takes the place of a refused stored one.
        if (changed) storedRefused_ = false;
        if (changed) emit Accepted(number_.Value());
        return true;
    }
    // The field shows the value in force before the message is up: a message box on screen
    // takes the focus, and the edit must not be finished again with the refused text.
    edit_->setText(InForceText());
    edited_ = false;
    if (fault != Fault::Empty || emptyIsSaid) MessageSink::Show(RefusalText(text), MessageKind::Error);
    finishing_ = false;
    emit Refused();
    return false;
}

bool NumberField::Put(const QString& text) {
    edit_->setText(text);
    return Finish();
}

}  // namespace nvs
