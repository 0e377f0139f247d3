#pragma once
// Corrects raw sounder depths for sound velocity and transducer draft.
//
//   true depth = raw depth x sound velocity / 1500 + draft        (1500 m/s: the velocity the
//                                                                  sounder assumes)
// A raw depth at or below 0.0001 m is "no depth": true depth 0, nothing corrected. The sound
// velocity is the single value of the offsets window, or, with the profile in use, the
// sound-velocity column's value on the line of the raw depth rounded half up to a whole metre
// (line d = mean velocity of the water from the surface down to d metres).
//
// A depth deeper than the column reaches takes the column's last line (the mean of the whole
// profiled water column) and is flagged, so the depth handler can say so once; an empty
// column falls back to the single velocity. Never throws. Plain C++, no Qt.
#include <vector>

namespace nvs {

class DepthCorrection {
public:
    static constexpr double kNoDepthLimit = 0.0001;  // metres
    static constexpr double kSounderVelocity = 1500.0;  // m/s
    // Deeper than any ocean (the deepest sounding known is about 10,935 m): no instrument
    // gives such a depth, so a line that does is corrupt.
    static constexpr double kDeepestDepth = 12000.0;  // metres

    struct Depth {
        bool corrected = false;      // false: no depth (true depth 0)
        double trueDepth = 0.0;
        double velocity = 0.0;       // the velocity used (only when corrected)
        bool fromProfile = false;
        bool beyondProfile = false;  // deeper than the column: its last line was used
        // The corrected depth is not a finite number or lies below kDeepestDepth: not
        // corrected, and the line it came from is corrupt.
        bool impossible = false;
    };
    struct Result {
        Depth high;
        Depth low;
        // The survey row's "Sound Velocity": the low depth's when it was corrected with the
        // profile, else the high depth's, else the single velocity.
        double rowVelocity = 0.0;
        bool Impossible() const { return high.impossible || low.impossible; }
    };

    // column: the profile's per-metre velocities (line 0 = surface), or nullptr / empty when
    // the single velocity is in use.
    static Depth Correct(double raw, double soundVelocity, double draft,
                         const std::vector<double>* column);
    static Result Correct(double rawHigh, double rawLow, double soundVelocity, double draft,
                          const std::vector<double>* column);
    // The column line for a raw depth: trunc(raw + 0.5), clamped to the last line.
    static double ProfileVelocity(const std::vector<double>& column, double raw, bool* beyond);
};

}  // namespace nvs
