#include "canvas/WideLineRaster.h"

#include <algorithm>
#include <cmath>

namespace nvs {

WideLineRaster::WideLineRaster(std::uint32_t* bits, std::ptrdiff_t wordsPerLine, int width, int height)
    : bits_(bits), stride_(wordsPerLine), width_(width), height_(height) {}

void WideLineRaster::SetPen(double halfWidth, std::uint32_t pixel) {
    r_ = halfWidth;
    pixel_ = pixel;
}

void WideLineRaster::Span(int y, double left, double right) {
    // Columns whose sample point x + SampleOffset lies in [left, right], within the picture.
    const double from = left - SampleOffset, to = right - SampleOffset;
    if (!(from <= to) || to < 0 || from > width_ - 1) return;
    int x0 = 0;
    if (from > 0) {
        x0 = static_cast<int>(from);  // truncation is the floor here
        if (x0 < from) ++x0;
    }
    const int x1 = to >= width_ - 1 ? width_ - 1 : static_cast<int>(to);
    std::uint32_t* row = bits_ + y * stride_;
    for (int x = x0; x <= x1; ++x) row[x] = pixel_;
}

void WideLineRaster::Segment(double ax, double ay, double bx, double by) {
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by)) || !(r_ > 0)) return;
    const double r = r_, r2 = r * r;
    if (std::min(ax, bx) - r > width_ || std::max(ax, bx) + r < 0) return;
    const double yFirst = std::max(0.0, std::ceil(std::min(ay, by) - r - SampleOffset));
    const double yLast = std::min(static_cast<double>(height_ - 1), std::floor(std::max(ay, by) + r - SampleOffset));
    if (!(yFirst <= yLast)) return;
    const double dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
    if (!(length > 0)) return;
    const double ux = dx / length, uy = dy / length;
    // The body of the stroke, along the segment from 0 to its length and across it within r,
    // cut along a row at height e above the first end: x - ax between two bounds from each
    // condition, each bound a + k e. A condition that does not depend on x (the segment
    // along or across the rows) holds for a whole row or for none of it.
    const bool alongFree = ux == 0, acrossFree = uy == 0;
    double alongK = 0, alongLo = 0, alongHi = 0, acrossK = 0, acrossLo = 0, acrossHi = 0;
    if (!alongFree) {
        alongK = -uy / ux;
        alongLo = std::min(0.0, length / ux);
        alongHi = std::max(0.0, length / ux);
    }
    if (!acrossFree) {
        acrossK = ux / uy;
        acrossLo = -std::abs(r / uy);
        acrossHi = std::abs(r / uy);
    }
    for (int y = static_cast<int>(yFirst); y <= static_cast<int>(yLast); ++y) {
        const double sy = y + SampleOffset;
        double left = HUGE_VAL, right = -HUGE_VAL;
        // The round ends: discs about both end points.
        const double ea = sy - ay, eb = sy - by;
        if (ea * ea <= r2) {
            const double half = std::sqrt(r2 - ea * ea);
            left = ax - half;
            right = ax + half;
        }
        if (eb * eb <= r2) {
            const double half = std::sqrt(r2 - eb * eb);
            left = std::min(left, bx - half);
            right = std::max(right, bx + half);
        }
        double from = -HUGE_VAL, to = HUGE_VAL;
        bool in = true;
        if (alongFree) {
            const double t = ea * uy;  // distance along the segment from its first end
            in = t >= 0 && t <= length;
        } else {
            from = alongLo + alongK * ea;
            to = alongHi + alongK * ea;
        }
        if (acrossFree) {
            const double c = ea * ux;  // distance across, left of the direction
            in = in && c >= -r && c <= r;
        } else {
            from = std::max(from, acrossLo + acrossK * ea);
            to = std::min(to, acrossHi + acrossK * ea);
        }
        if (in && from <= to) {
            left = std::min(left, ax + from);
            right = std::max(right, ax + to);
        }
        // The stroke is convex, so the union of the three pieces along a row is one span.
        if (left <= right) Span(y, left, right);
    }
}

}  // namespace nvs
