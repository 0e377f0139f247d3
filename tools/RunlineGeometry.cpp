/*
 * Plans survey lines in memory from a route, either as cross lines on each segment or as offset
 * copies of the whole route. PlanRunlines rejects unusable input, then follows one of two separate
 * branches. The cross-line branch runs over the segments twice, first to count and then to build,
 * and both passes rely on CrossLineCount so that the total and the lines made agree. The parallel
 * branch works out one normal per vertex first and reuses it for every offset distance.
 */
#include "tools/RunlineGeometry.h"

#include <algorithm>
#include <cmath>

namespace nvs {

namespace {

constexpr double kShortest = 0.001;

// Turns the direction of travel a quarter turn to the left: from (0, 0) to (10, 0), due east, the
// result is (0, 1), north. Too short a step gives (0, 0) instead of a division by almost nothing.
TNPoint2 LeftNormal(const TNPoint2& a, const TNPoint2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len <= kShortest) return {0, 0};
    return {-dy / len, dx / len};
}

// How many cross lines a segment of this length gets: i * s <= len for i = 0 .. count-1.
// The tiny allowance keeps a whole multiple (95 m is not, 90 m is) from losing its last
// line to the rounding of i * s.
std::size_t CrossLineCount(double len, double spacing) {
    // With 30 m spacing, 90 m gives floor(3) + 1 = 4 lines, at 0, 30, 60 and 90; 95 m also gives
    // 4.
    const double n = std::floor(len / spacing * (1.0 + 1e-12) + 1e-9);
    // Written as a negation so that NaN ends here too. The limit below comes before the cast
    // because converting a double too large for size_t is undefined.
    if (!(n >= 0)) return 0;
    if (n > 1e15) return static_cast<std::size_t>(1e15);
    return static_cast<std::size_t>(n) + 1;
}

}  // namespace

RunlinePlan PlanRunlines(const std::vector<TNPoint2>& route, double spacing, double length, bool perpendicular,
                         std::size_t maxLines) {
    RunlinePlan plan;
    // The negated comparisons also catch NaN. Past this point the route has at least one segment,
    // which the end normals further down depend on.
    if (route.size() < 2 || !(spacing > 0) || !(length > 0) || !std::isfinite(spacing) || !std::isfinite(length))
        return plan;
    if (perpendicular) {
        for (std::size_t k = 0; k + 1 < route.size(); ++k) {
            const TNPoint2 p = route[k], q = route[k + 1];
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double len = std::hypot(dx, dy);
            if (len < kShortest) continue;
            // Summed over the whole route before a line is made, so wanted stays the full demand
            // even when building stops at maxLines.
            plan.wanted += CrossLineCount(len, spacing);
        }
        plan.capped = plan.wanted > maxLines;
        plan.lines.reserve(plan.capped ? maxLines : plan.wanted);
        for (std::size_t k = 0; k + 1 < route.size() && plan.lines.size() < maxLines; ++k) {
            const TNPoint2 p = route[k], q = route[k + 1];
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double len = std::hypot(dx, dy);
            if (len < kShortest) continue;
            const double ux = dx / len, uy = dy / len;
            const double nx = -uy, ny = ux;
            const std::size_t count = CrossLineCount(len, spacing);
            for (std::size_t i = 0; i < count && plan.lines.size() < maxLines; ++i) {
                const double t = static_cast<double>(i) * spacing;
                const double cx = p.x + ux * t, cy = p.y + uy * t;
                plan.lines.push_back({{cx + length * nx, cy + length * ny}, {cx - length * nx, cy - length * ny}});
            }
        }
        return plan;
    }

    const double ratio = length / spacing;
    const double offsets = ratio >= 1 ? std::trunc(ratio) : 0;
    // Length 25 at spacing 10 gives trunc(2.5) = 2 offsets, hence 4 lines. A tiny spacing can push
    // the ratio to infinity, so the limit is tested before the cast.
    plan.wanted = offsets > 1e15 ? static_cast<std::size_t>(2e15) : static_cast<std::size_t>(offsets) * 2;
    plan.capped = plan.wanted > maxLines;
    const std::size_t count = route.size();
    std::vector<TNPoint2> normals(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0) {
            normals[i] = LeftNormal(route[0], route[1]);
        } else if (i == count - 1) {
            normals[i] = LeftNormal(route[count - 2], route[count - 1]);
        } else {
            const TNPoint2 a = LeftNormal(route[i - 1], route[i]), b = LeftNormal(route[i], route[i + 1]);
            // East then north: normals (0, 1) and (-1, 0) average to (-0.5, 0.5), scaled to about
            // (-0.71, 0.71). Where the route doubles back the average is near zero, and dividing
            // by its length would blow up rounding noise.
            TNPoint2 u{(a.x + b.x) / 2, (a.y + b.y) / 2};
            const double len = std::hypot(u.x, u.y);
            if (len > kShortest) u = {u.x / len, u.y / len};
            normals[i] = u;
        }
    }
    // Whole pairs only: with maxLines 5 and 6 lines wanted, 2 pairs or 4 lines are made, so no
    // left line lacks its right one.
    const std::size_t pairs = std::min(plan.wanted, maxLines) / 2;
    plan.lines.reserve(pairs * 2);
    for (std::size_t j = 1; j <= pairs; ++j) {
        const double e = static_cast<double>(j) * spacing;
        std::vector<TNPoint2> left(count), right(count);
        for (std::size_t i = 0; i < count; ++i) {
            left[i] = {route[i].x + e * normals[i].x, route[i].y + e * normals[i].y};
            right[i] = {route[i].x - e * normals[i].x, route[i].y - e * normals[i].y};
        }
        plan.lines.push_back(std::move(left));
        plan.lines.push_back(std::move(right));
    }
    return plan;
}

}  // namespace nvs
