#pragma once
// A sound-velocity cast written by the tests, and the profile column worked out here from its
// numbers, for the tests that build a profile through the sound-velocity window.
#include <vector>

namespace nvs::test {

// 23-character time tokens, then SV,depth: the sound-velocity window's default layout.
inline constexpr char kSoundVelocityCast[] =
    "Time                    SV,Depth\r\n"
    "2026-12-12T10:15:00.000 1500.0,0.2\r\n"
    "2026-12-12T10:15:01.000 1502.0,0.9\r\n"
    "2026-12-12T10:15:02.000 1504.0,1.2\r\n"
    "2026-12-12T10:15:03.000 1506.0,2.0\r\n";

// The cast's column to maxDepth: metre means 1500, 1503, 1506, then the deepest value
// repeated; line d is the mean of metres 0..d.
inline std::vector<double> SoundVelocityCastColumn(int maxDepth) {
    std::vector<double> metre = {1500.0, (1502.0 + 1504.0) / 2, 1506.0};
    while (int(metre.size()) <= maxDepth) metre.push_back(1506.0);
    std::vector<double> column;
    double sum = 0;
    for (size_t d = 0; d < metre.size(); ++d) {
        sum += metre[d];
        column.push_back(sum / double(d + 1));
    }
    return column;
}

}  // namespace nvs::test
