#pragma once
// Windows remember where they were between runs: a section named after the window's
// component (object) name holds the integers WindowState (0 normal, 1 minimised,
// 2 maximised), Left, Top, Width and Height; the rectangle is the frame's, title bar and
// border included.
#include <QRect>
#include <functional>
#include <vector>

class QWidget;

namespace nvs {

// Where a window goes the first time it is shown in a run when no placement is stored for it:
// cascaded clear of the main window's controls and of the title bars of the windows shown
// at their first places (the default), centred on the screen's work area, or in its top-left
// corner (the main window itself). Either way its whole frame lies within the work area.
enum class FirstPlacement { Cascade, Centred, Corner };
void SetFirstPlacement(QWidget* form, FirstPlacement how);
// The screen rectangles that a window placed for the first time leaves uncovered (the main
// window's title bar, menu and tool bars, status banner and status bar; global coordinates).
// settled: whether the rectangles are where they stay (the window holding them is framed at
// its place); a first place worked out while they are not is worked out again when the
// window's frame comes.
void SetKeepClearAreas(std::function<std::vector<QRect>()> areas, std::function<bool()> settled = {});
// The frame rectangle of the slot-th cascaded window of frameSize: whole on the work area,
// covering none of the keepClear rectangles where there is room for that (else as little of
// them as can be), nearest the work area's top-left corner; stepped right and down by one
// title bar per slot, starting over when a step would leave the work area or cover more.
QRect CascadeFrame(const QSize& frameSize, const QRect& available, const std::vector<QRect>& keepClear, int slot);
// The frame rectangle a window is being given and has not reached on screen yet (the window
// manager has not framed or moved it so far, or its frame came with margins other than those
// it was placed with and it is still to be placed again); null once it stands there, when a
// move is the user's and stays.
QRect FrameBeingPlaced(QWidget* form);
// Puts a window that keeps no placement of its own where a first placement goes the first
// time; later it stays where it was left (KeepOnScreen). Called when the window is shown.
void PlaceWithoutStoredPlacement(QWidget* form);
// Keeps a window where it is, moved only as far as needed for its whole frame to lie within
// the work area of the screen that holds most of it.
void KeepOnScreen(QWidget* form);

// Writes the five keys; one write of the settings file. A window that is being placed and not
// framed yet is saved where it is being put. A window not shown in this run keeps the place
// stored for it (only WindowState is written when none is stored, so that it still gets its
// first placement). Throws SettingsWriteError when the file cannot be written.
void SaveFormPlacement(QWidget* form);
// Reads them back. A saved maximised window is maximised and nothing else is applied;
// otherwise the state is left alone, Left and Top and, with withSize, Width and Height
// (default the current size) are applied to the frame, so a window comes back exactly where
// it was left. A window that would not fit is moved onto the screen that holds most of it
// (one larger than that screen shows its top-left corner). A window with no stored Left and
// Top gets its first placement (above). A window closed or hidden earlier in this run comes
// back where it was left then, unless the stored placement has changed since. Never fails:
// missing or junk values give defaults.
void RestoreFormPlacement(QWidget* form, bool withSize);

// The frame rectangle moved to lie within available (its top-left corner within when larger).
QRect FitOnScreen(const QRect& frame, const QRect& available);

}  // namespace nvs
