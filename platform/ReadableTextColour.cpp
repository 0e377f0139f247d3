#include "platform/ReadableTextColour.h"

#include <QColor>
#include <QEvent>
#include <QWidget>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace nvs {
namespace {

constexpr double kLeastContrast = 4.5;
// A shade made to read aims a little higher: the thin strokes of a small text are drawn with
// edge pixels between the text's colour and the background.
constexpr double kShadeContrast = 5.5;
constexpr const char* kWantedProperty = "nvsWantedTextColour";
constexpr const char* kShownProperty = "nvsShownTextColour";

double Luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

void Apply(QWidget* label) {
    const QColor wanted = label->property(kWantedProperty).value<QColor>();
    if (!wanted.isValid()) return;
    // The background as the look gives it, read from the parent: the control's own palette is
    // its sheet's, made under the look in force when the sheet was last applied.
    const QWidget* from = label->parentWidget() != nullptr ? label->parentWidget() : label;
    const QColor shown = ReadableOn(wanted, from->palette().color(label->backgroundRole()));
    // Setting the sheet polishes the label again, which comes back here: only a new shade
    // is set, so that ends at once.
    if (label->property(kShownProperty).value<QColor>() == shown) return;
    label->setProperty(kShownProperty, shown);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(shown.name()));
}

// One watcher for every such label: a change of look reaches each label as a palette or
// style change.
class LookWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::Show)
            if (auto* control = qobject_cast<QWidget*>(watched)) Apply(control);
        return false;
    }
};

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background) {
    if (ContrastRatio(wanted, background) >= kLeastContrast) return wanted;
    // Towards whichever of white and black stands out more from the background.
    const QColor end = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background) ? QColor(Qt::white)
                                                                                                    : QColor(Qt::black);
    for (int step = 1; step < 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(static_cast<float>(wanted.redF() + (end.redF() - wanted.redF()) * t),
                                              static_cast<float>(wanted.greenF() + (end.greenF() - wanted.greenF()) * t),
                                              static_cast<float>(wanted.blueF() + (end.blueF() - wanted.blueF()) * t));
        if (ContrastRatio(mixed, background) >= kShadeContrast) return mixed.toRgb();
    }
    return end;
}

void SetReadableTextColour(QWidget* label, const QColor& wanted) {
    static LookWatcher* const watcher = new LookWatcher;
    if (!label->property(kWantedProperty).isValid()) label->installEventFilter(watcher);
    label->setProperty(kWantedProperty, wanted);
    Apply(label);
}

}  // namespace nvs
