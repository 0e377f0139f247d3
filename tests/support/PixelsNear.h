// Whether a picture shows something near a point: the pixel tests of the maps look for a
// colour within a few pixels of where a shape must be painted, not at one exact pixel.
#pragma once

#include <QImage>
#include <QPointF>

#include <cmath>

namespace nvs::test {

// Whether any pixel within r of p passes the test.
template <class Test>
bool Near(const QImage& image, QPointF p, int r, Test test) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int x = static_cast<int>(std::lround(p.x())) + dx, y = static_cast<int>(std::lround(p.y())) + dy;
            if (image.rect().contains(x, y) && test(image.pixel(x, y))) return true;
        }
    return false;
}

}  // namespace nvs::test
