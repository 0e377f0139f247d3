#include "navigation/FixAge.h"

#include <algorithm>

namespace nvs {

void FixAge::SetIdleMs(std::int64_t ms) { idleMs_ = ms < 1 ? kDefaultIdleMs : ms; }

void FixAge::NoteGga(std::int64_t nowMs, bool fix) {
    if (hasGga_ && nowMs >= lastGgaMs_) {
        gaps_[static_cast<size_t>(nextGap_)] = nowMs - lastGgaMs_;
        nextGap_ = (nextGap_ + 1) % kIntervalsKept;
        gapCount_ = std::min(gapCount_ + 1, kIntervalsKept);
    }
    hasGga_ = true;
    lastGgaMs_ = nowMs;
    hasFix_ = fix;
    if (fix) fixMs_ = nowMs;
}

void FixAge::Reset() {
    const std::int64_t idle = idleMs_;
    *this = FixAge();
    idleMs_ = idle;
}

std::int64_t FixAge::IntervalMs() const {
    if (gapCount_ == 0) return 0;
    std::array<std::int64_t, kIntervalsKept> sorted = gaps_;
    const auto end = sorted.begin() + gapCount_;
    std::sort(sorted.begin(), end);
    // The lower median of an even count: an outage never lengthens the bound by a tie.
    return sorted[static_cast<size_t>((gapCount_ - 1) / 2)];
}

std::int64_t FixAge::CurrentForMs() const {
    // 2.5 intervals, in whole milliseconds rounded down.
    const std::int64_t byInterval = IntervalMs() * 5 / 2;
    return std::min(std::max(kShortestMs, byInterval), idleMs_);
}

}  // namespace nvs
