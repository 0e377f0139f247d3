#pragma once
// One sensor point of the vessel shape (a transducer, a second antenna ...), placed by its
// offsets from the main antenna. The vessel shape window fills the list; the settings window
// and the main window read it.
#include <string>

namespace nvs {

struct VesselSensor {
    std::string Name;
    double OffsetX = 0;  // metres, starboard positive
    double OffsetY = 0;  // metres, bow positive
    unsigned Color = 0xFF0000;  // 0x00BBGGRR, blue
    bool Visible = true;
    int MarkerSize = 6;  // marker circle diameter in metres
};

}  // namespace nvs
