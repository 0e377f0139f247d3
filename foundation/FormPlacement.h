#pragma once
// Windows remember where they were between runs: a section named after the window's
// component (object) name holds the integers WindowState (0 normal, 1 minimised,
// 2 maximised), Left, Top, Width and Height; the rectangle is the frame's, title bar and
// border included.
#include <QRect>

class QWidget;

namespace nvs {

// Writes the five keys; one write of the settings file. Throws SettingsWriteError when the
// file cannot be written.
void SaveFormPlacement(QWidget* form);
// Reads them back. A saved maximised window is maximised and nothing else is applied;
// otherwise the state is left alone, Left and Top (default 0) and, with withSize, Width and
// Height (default the current size) are applied to the frame, so a window comes back exactly
// where it was left. A window that would not fit is moved onto the screen that holds most of
// it (one larger than that screen shows its top-left corner). Never fails: missing or junk values give
// defaults.
void RestoreFormPlacement(QWidget* form, bool withSize);

// The frame rectangle moved to lie within available (its top-left corner within when larger).
QRect FitOnScreen(const QRect& frame, const QRect& available);

}  // namespace nvs
