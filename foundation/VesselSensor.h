#pragma once
// One sensor point of the vessel shape (a transducer, a second antenna ...), placed by its
// offsets from the main antenna. The vessel shape window fills the list; the settings window
// and the main window read it.
#include <string>

namespace nvs {

// A sensor point lies on the boat or on a towed body behind it: a few hundred metres from
// the antenna at most. A larger offset is a typing slip (1e6 for 1.6) that would put every
// forwarded and logged position of the point off the chart.
constexpr double kLargestSensorOffset = 500.0;

struct VesselSensor {
    std::string Name;
    double OffsetX = 0;  // metres, starboard positive
    double OffsetY = 0;  // metres, bow positive
    unsigned Color = 0xFF0000;  // 0x00BBGGRR, blue
    bool Visible = true;
    int MarkerSize = 6;  // marker circle diameter in metres
};

}  // namespace nvs
