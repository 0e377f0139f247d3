#pragma once
// How long a receiver's fix stays current.
//
// A fix is current from the GGA that brought it for max(1 s, 2.5 x the receiver's GGA
// interval), never longer than the receiver's idle interval. Past that bound the position is
// no longer where the boat is: rows, the display, forwarding and the caster treat it as absent,
// whether or not other sentences (RMC, VTG, HDT, GSV) still arrive.
//
// The interval is measured from the arrival of the receiver's GGA sentences (with or without a
// fix): the median of the last kIntervalsKept gaps, so an outage (one long gap) or a burst of
// sentences read together (gaps near 0) does not move it. Until one gap has been seen the bound
// is the shortest, 1 s.
//
// Times are milliseconds of a monotonic clock (platform/TickCount), passed in by the caller, so
// the rule runs the same on a replayed clock. Plain C++; one object per receiver; GUI thread.
#include <array>
#include <cstdint>

namespace nvs {

class FixAge {
public:
    static constexpr std::int64_t kShortestMs = 1000;
    static constexpr std::int64_t kDefaultIdleMs = 10000;
    static constexpr int kIntervalsKept = 9;

    // The receiver's idle interval (ms); below 1 means the default 10 s.
    void SetIdleMs(std::int64_t ms);
    std::int64_t IdleMs() const { return idleMs_; }

    // A GGA arrived at nowMs; fix: it carried a usable position.
    void NoteGga(std::int64_t nowMs, bool fix);
    // The fix ends now (the receiver went idle or its port was lost); the interval is kept.
    void Lose() { hasFix_ = false; }
    // Everything forgotten, the measured interval too (a new run, perhaps another receiver).
    void Reset();

    // The fix of the last GGA is still current at nowMs.
    bool Current(std::int64_t nowMs) const { return hasFix_ && nowMs - fixMs_ < CurrentForMs(); }
    // The tick from which the fix is no longer current; 0 without a fix.
    std::int64_t CurrentUntil() const { return hasFix_ ? fixMs_ + CurrentForMs() : 0; }
    // How long a fix stays current, with the interval measured so far.
    std::int64_t CurrentForMs() const;
    // The measured GGA interval; 0 while none is known.
    std::int64_t IntervalMs() const;

private:
    std::int64_t idleMs_ = kDefaultIdleMs;
    std::array<std::int64_t, kIntervalsKept> gaps_{};
    int gapCount_ = 0;  // filled entries of gaps_, at most kIntervalsKept
    int nextGap_ = 0;
    bool hasGga_ = false;
    std::int64_t lastGgaMs_ = 0;
    bool hasFix_ = false;
    std::int64_t fixMs_ = 0;
};

}  // namespace nvs
