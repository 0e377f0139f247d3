/*
 * Sorts positions into track steps by measuring each one from a stored anchor. A step returned by
 * Next is read together with the From and Anchor values it leaves behind.
 */
#include "navigation/TrackRecorder.h"

#include <cmath>

namespace nvs {

TrackFixClass FixClassOf(int q) {
    if (q == 4) return TrackFixClass::Fix;
    if (q == 2 || q == 3 || q == 5) return TrackFixClass::Float;
    return TrackFixClass::NoFix;
}

const char* TrackLayerName(TrackFixClass c) {
    switch (c) {
    case TrackFixClass::Fix: return "track_fix";
    case TrackFixClass::Float: return "track_float";
    default: return "track_nofix";
    }
}

TrackRecorder::Step TrackRecorder::Next(double x, double y, int sensor, double distance) {
    // Kept before the anchor can move, so after a Segment both ends can be read.
    fromX_ = ax_;
    fromY_ = ay_;
    if (sensor != sensor_) {
        // Another point is tracked now: go on from it without a connecting segment.
        sensor_ = sensor;
        anchorSet_ = false;
    }
    if (!anchorSet_) {
        ax_ = x;
        ay_ = y;
        anchorSet_ = true;
        return Step::Anchored;
    }
    const double s = std::hypot(x - ax_, y - ay_);
    if (!(distance > 0) || s < distance) return Step::TooShort;
    ax_ = x;
    ay_ = y;
    // With distance 2, 19.9 is a Segment and 20 a Jump.
    return s >= 10.0 * distance ? Step::Jump : Step::Segment;
}

}  // namespace nvs
