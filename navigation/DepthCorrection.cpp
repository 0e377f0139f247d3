/*
 * Scales a raw depth by the ratio of the water's velocity to the sounder's, then adds the draft.
 * The pair overload corrects both frequencies independently with the same inputs and then picks
 * one velocity for the survey row.
 */
#include "navigation/DepthCorrection.h"

#include <cmath>

namespace nvs {

double DepthCorrection::ProfileVelocity(const std::vector<double>& column, double raw,
                                        bool* beyond) {
    const double line = std::floor(raw + 0.5);
    const bool past = !(line < static_cast<double>(column.size()));
    if (beyond) *beyond = past;
    if (past) return column.back();
    return column[line > 0 ? static_cast<size_t>(line) : 0];
}

DepthCorrection::Depth DepthCorrection::Correct(double raw, double soundVelocity, double draft,
                                                const std::vector<double>* column) {
    Depth d;
    // Written as a negated test so that NaN also counts as no depth.
    if (!(raw > kNoDepthLimit) || !std::isfinite(raw)) return d;
    d.corrected = true;
    d.fromProfile = column && !column->empty();
    d.velocity = d.fromProfile ? ProfileVelocity(*column, raw, &d.beyondProfile) : soundVelocity;
    d.trueDepth = raw * d.velocity / kSounderVelocity + draft;
    if (!std::isfinite(d.trueDepth) || d.trueDepth > kDeepestDepth) {
        // 1e308 m overflows to infinity here; 1e300 m would be written with 300 digits.
        d = Depth{};
        d.impossible = true;
    }
    return d;
}

DepthCorrection::Result DepthCorrection::Correct(double rawHigh, double rawLow,
                                                 double soundVelocity, double draft,
                                                 const std::vector<double>* column) {
    Result r;
    r.high = Correct(rawHigh, soundVelocity, draft, column);
    r.low = Correct(rawLow, soundVelocity, draft, column);
    if (r.low.corrected && r.low.fromProfile) r.rowVelocity = r.low.velocity;
    else if (r.high.corrected) r.rowVelocity = r.high.velocity;
    else r.rowVelocity = soundVelocity;
    return r;
}

}  // namespace nvs
