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

// Where a window goes the first time it is shown when no placement is stored for it:
// cascaded clear of the main window's controls, of the title bars of the other windows open
// now and, where there is room, of those whole windows (the default);
// centred on the screen's work area or on the main window, unless that covers the main
// window's controls, when it goes where a cascaded one goes; or in the work area's top-left
// corner (the main window itself). Either way its whole frame lies within the work area.
enum class FirstPlacement { Cascade, Centred, CentredOnMainWindow, Corner };
void SetFirstPlacement(QWidget* form, FirstPlacement how);
// The screen rectangles that a window placed for the first time leaves uncovered (the main
// window's title bar, menu and tool bars, status banner, status bar and own boat; global
// coordinates). settled: whether the rectangles are where they stay (the window holding them
// is framed at its place); a first place worked out while they are not is worked out again
// when the window's frame comes. main: the main window, which every other window may cover
// elsewhere and which the centred ones are centred on.
void SetKeepClearAreas(std::function<std::vector<QRect>()> areas, std::function<bool()> settled = {},
                       QWidget* main = nullptr);
// The frame rectangle of the slot-th cascaded window of frameSize: whole on the work area,
// covering none of the keepClear rectangles where there is room for that (else as little of
// them as can be), then as little of the avoid rectangles (other windows) as it can, nearest
// the work area's top-left corner; stepped right and down by one title bar per slot, starting
// over when a step would leave the work area or cover more. titles: the other windows' title
// bars, kept clear before the rest of those windows (a window whose title bar is in sight can
// still be reached).
QRect CascadeFrame(const QSize& frameSize, const QRect& available, const std::vector<QRect>& keepClear, int slot,
                   const std::vector<QRect>& avoid = {}, const std::vector<QRect>& titles = {});
// The frame rectangle a window is being given and has not reached on screen yet (the window
// manager has not framed or moved it so far, or its frame came with margins other than those
// it was placed with and it is still to be placed again); null once it stands there, when a
// move is the user's and stays.
QRect FrameBeingPlaced(QWidget* form);
// Writes the five keys; one write of the settings file. A window that is being placed and not
// framed yet is saved where it is being put. A window not shown in this run keeps the place
// stored for it (only WindowState is written when none is stored, so that it still gets its
// first placement). The write is the writing thread's; a failure is told once it is known.
void SaveFormPlacement(QWidget* form);
// Reads them back. A saved maximised window is maximised and nothing else is applied;
// otherwise the state is left alone, Left and Top and, with withSize, Width and Height
// (default the current size) are applied to the frame, so a window comes back exactly where
// it was left. A window that would not fit is moved onto the screen that holds most of it
// (one larger than that screen shows its top-left corner). A window with no stored Left and
// Top gets its first placement (above). A window closed or hidden earlier in this run comes
// back where it was left then, moved by the user or not, unless the stored placement has
// changed since. Never fails: missing or junk values give defaults.
void RestoreFormPlacement(QWidget* form, bool withSize);
// RestoreFormPlacement with the size for a window the user can size, without it for one of a
// fixed size.
void RestorePlaceAndSize(QWidget* form);
// Saves the placement of these windows, in this order, and then of every other window placed
// in this run, in one batch.
void SaveFormPlacements(const std::vector<QWidget*>& windows);

// The frame rectangle moved to lie within available (its top-left corner within when larger).
QRect FitOnScreen(const QRect& frame, const QRect& available);

}  // namespace nvs
