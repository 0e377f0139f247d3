#pragma once
// One layer of the map canvas. Names are unique by exact, case-sensitive comparison; layer
// "Default" (id 0) always exists. Colour, pen and brush are given to shapes added to it.
#include <cstdint>
#include <string>

#include "canvas/NPainter.h"

namespace nvs {

struct TNLayer {
    int Id = 0;
    std::string Name;
    bool Visible = true;
    bool Locked = false;  // set by the DXF importer; the canvas does not enforce it
    int Tag = 0;
    TColor Color = 0;
    int PenWidth = 1;
    int PenStyle = 0;
    TColor BrushColor = 0xFFFFFF;
    TColor BackColor = 0xFFFFFF;
    std::uint8_t BrushStyle = 1;  // clear
    int UserData = 0;
    // A live layer (the boat symbol, rebuilt every fix) is painted over the cached picture
    // at every repaint, so changing it never forces a rebuild of the whole map picture.
    bool Live = false;
    // Shapes of this layer are drawn in the colour the user chose for it (a fix class's
    // track), never swapped for one that stands out more against the background.
    bool KeepsColour = false;
};

}  // namespace nvs
