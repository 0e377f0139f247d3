#pragma once
// Text that came from outside (a sounder line, a receiver's message) made fit for a label:
// control bytes shown as '.', and cut to a length a window can show. A corrupt or binary
// line then costs one short label, never the window's size.
#include <QString>

namespace nvs {

// Status bar panels: longer than any sentence a sounder sends.
constexpr int kStatusTextMax = 96;

// The text with every control character replaced by '.', cut to maxChars characters (the
// last one then "…").
QString ShownText(const QString& raw, int maxChars);

}  // namespace nvs
