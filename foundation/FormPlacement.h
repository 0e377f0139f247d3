#pragma once
// Windows remember where they were between runs: a section named after the window's
// component (object) name holds the integers WindowState (0 normal, 1 minimised,
// 2 maximised), Left, Top, Width and Height; the rectangle is the frame's, title bar and
// border included.
class QWidget;

namespace nvs {

// Writes the five keys; one write of the settings file. Throws SettingsWriteError when the
// file cannot be written.
void SaveFormPlacement(QWidget* form);
// Reads them back. A saved maximised window is maximised and nothing else is applied;
// otherwise the state is left alone, Left and Top (default 0) and, with withSize, Width and
// Height (default the current size) are applied. A top-left corner that lies on no screen is
// brought back onto the primary screen. Never fails: missing or junk values give defaults.
void RestoreFormPlacement(QWidget* form, bool withSize);

}  // namespace nvs
