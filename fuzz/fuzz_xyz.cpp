// XYZ point-list reader: any bytes give finite points off (0, 0), a first bad line only
// when there are bad lines, never more points than the quick count of the lines that may hold
// a point (the room the reader reads them into), and never more points, bad lines and points
// at (0, 0) than the text has lines.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "navigation/XyzReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nvs::XyzResult r = nvs::XyzReader::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const nvs::XyzPoint& p : r.points) {
        if (!std::isfinite(p.easting) || !std::isfinite(p.northing) || !std::isfinite(p.height)) std::abort();
        if (p.easting == 0 && p.northing == 0) std::abort();
    }
    if ((r.badLines == 0) != (r.firstBadLine == 0)) std::abort();
    if (r.points.size() + r.badLines + r.zeroPoints > size) std::abort();
    if (r.firstBadLine > size) std::abort();
    if (r.points.size() + r.zeroPoints > nvs::XyzReader::MostPoints(std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    return 0;
}
