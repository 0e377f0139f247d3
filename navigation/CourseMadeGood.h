#pragma once
// The course a boat makes good, from its successive fixes, for a boat that sends no heading
// and no course of its own (GGA only).
//
// Fixes closer together than a couple of metres say nothing about a direction: a moored
// boat's fixes wander by decimetres in every direction. So a course is taken only once the
// boat has moved kMinBaseline metres from the fix the last course was taken at, and only
// when it got there at kMinSpeed or faster. A boat that does not get that far within
// kMaxWait seconds is taken to lie still: it has no course until it moves again.
// Plain C++; one instance per boat.
#include <cstddef>
#include <optional>

namespace nvs {

class CourseMadeGood {
public:
    static constexpr double kMinSpeed = 0.25;    // m/s, about half a knot
    static constexpr double kMinBaseline = 2.0;  // metres
    static constexpr double kMaxWait = 10.0;     // seconds

    // One fix: grid position in metres and its UTC time of day in seconds. A day boundary
    // between two fixes is allowed; a time that goes back starts over from this fix.
    void Add(double easting, double northing, double secondsOfDay);
    // Degrees clockwise from grid north, 0 to 360; empty while the boat lies still or has
    // not moved far enough yet.
    std::optional<double> Bearing() const { return bearing_; }
    void Reset();

private:
    bool anchored_ = false;
    double anchorEasting_ = 0, anchorNorthing_ = 0, anchorTime_ = 0;
    std::optional<double> bearing_;
};

// Seconds of the day from an NMEA time field "hhmmss" or "hhmmss.sss"; empty when it is not
// such a time.
std::optional<double> NmeaSecondsOfDay(const char* field, std::size_t length);

}  // namespace nvs
