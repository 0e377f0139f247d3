#pragma once
// A text colour a window picks for its meaning (grey for a quiet note, green for a live count,
// red for a fault) shown in a shade that reads on the look's background: on a dark look the
// colour is lightened, on a light one darkened, only as far as it takes, and again whenever
// the look changes.
class QColor;
class QWidget;

namespace nvs {

// The contrast ratio of two colours, 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// `wanted` itself when it stands out from `background` by at least 4.5:1, else the shade of it
// nearest to it, towards white or black, that does with a margin for the edges of thin strokes.
QColor ReadableOn(const QColor& wanted, const QColor& background);

// Shows the text of a label or a button in the readable shade of `wanted` on the control's
// own background (a label's window, a button's face), now and after every change of look.
void SetReadableTextColour(QWidget* control, const QColor& wanted);

}  // namespace nvs
