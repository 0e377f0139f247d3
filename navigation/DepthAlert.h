#pragma once
// The depth alert colours the whole map red while the boat is at or above the alert depth.
// It acts only while realtime runs with the position receiver connected (the Start button
// shown held down); a missing high-frequency depth counts as 0 m, so it alerts for any
// threshold of 0 or more. Corrupt lines never reach it. Plain C++, no Qt.

namespace nvs {

enum class MapBackground { Unchanged, Alert, Normal };

class DepthAlert {
public:
    static MapBackground Decide(bool startHeldDown, double trueDepthHigh, double alertLevel) {
        if (!startHeldDown) return MapBackground::Unchanged;
        return trueDepthHigh <= alertLevel ? MapBackground::Alert : MapBackground::Normal;
    }
};

}  // namespace nvs
