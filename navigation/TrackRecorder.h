#pragma once
// Decides, tick by tick, whether the own boat's track gets a new segment.
//
// The anchor is the last recorded point. A step shorter than the track distance adds up
// until the boat has moved that far; a step of at least the distance and less than ten
// times it draws a segment from the anchor to the new point and moves the anchor there. A
// longer jump (a reacquired fix after an outage, a changed tracked point) is not drawn, but
// the anchor moves to the new point, so the track goes on from there instead of waiting for
// a boat that will never come back within ten distances. A distance of 0 or less, or one
// that is not a number, never draws. Plain C++, no Qt.
namespace nvs {

enum class TrackFixClass { Fix, Float, NoFix };

// Fix quality 4: fixed RTK; 2, 3 or 5: differential and float; anything else: no fix class.
TrackFixClass FixClassOf(int fixQuality);
const char* TrackLayerName(TrackFixClass c);  // "track_fix", "track_float", "track_nofix"

class TrackRecorder {
public:
    enum class Step { Anchored, TooShort, Segment, Jump };
    // x, y: the tracked point now; sensor: which point is tracked (-1 the antenna).
    Step Next(double x, double y, int sensor, double distance);
    void Restart() { anchorSet_ = false; }
    bool AnchorSet() const { return anchorSet_; }
    double AnchorX() const { return ax_; }
    double AnchorY() const { return ay_; }
    // The anchor before the last Next (the segment's start).
    double FromX() const { return fromX_; }
    double FromY() const { return fromY_; }

private:
    bool anchorSet_ = false;
    double ax_ = 0, ay_ = 0, fromX_ = 0, fromY_ = 0;
    int sensor_ = -1;
};

}  // namespace nvs
