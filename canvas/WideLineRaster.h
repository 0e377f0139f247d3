#pragma once
// Wide solid lines with round ends, filled straight into a picture of 32-bit pixels. A pixel
// takes the colour when its sample point lies within half the pen width of the segment; the
// sample point is a hair above and left of the pixel's centre, so that a pixel whose centre
// lies exactly on the lower or right edge is in and one on the upper or left edge is out, as
// the painter's own fills have it. Segments drawn one after another in one pen make a
// polyline with round joins.
//
// The painter's stroker makes nearly the same pixels: it flattens the round ends into short
// straight pieces, so a few pixels on the rim differ. It costs many times more, above all
// under a rotation, and a head-up map draws thousands of wide segments at every tick.
#include <cstddef>
#include <cstdint>

namespace nvs {

class WideLineRaster {
public:
    // bits: the first pixel of the top row; wordsPerLine: pixels from one row to the next.
    WideLineRaster(std::uint32_t* bits, std::ptrdiff_t wordsPerLine, int width, int height);

    // halfWidth in pixels; pixel: the 32-bit value written.
    void SetPen(double halfWidth, std::uint32_t pixel);
    // A segment between two points in pixel coordinates (0, 0 is the top-left corner of the
    // top-left pixel). Any part outside the picture is left out. A segment of no length draws
    // nothing, as with the painter; nor does one with a coordinate that is not a finite number.
    void Segment(double ax, double ay, double bx, double by);

    // Where a pixel's sample point lies within it.
    static constexpr double SampleOffset = 0.5 - 1.0 / 1048576.0;

private:
    void Span(int y, double left, double right);
    std::uint32_t* bits_;
    std::ptrdiff_t stride_;
    int width_, height_;
    double r_ = 0.5;
    std::uint32_t pixel_ = 0xFF000000u;
};

}  // namespace nvs
