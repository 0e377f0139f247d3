// KML/KMZ reader: any bytes, as a document or as an archive (first byte odd), give either
// placemarks that each hold a geometry with finite coordinates in range, or a reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "navigation/KmlReader.h"

namespace {
// Stands in for a real projection: it counts its calls through the context and passes longitude as
// x and latitude as y, so swapped or stale results show up in an exact comparison.
void Project(void* context, double latitude, double longitude, double* x, double* y) {
    ++*static_cast<std::size_t*>(context);
    *x = longitude;
    *y = latitude;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte only picks the mode and is not part of the content: 0x01 loads the rest as an
    // archive, 0x02 as a document.
    const bool kmz = (data[0] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    KmlReader reader;
    reader.MaxDocumentBytes = 1 << 20;
    reader.MaxCoordinates = 10000;
    std::size_t projected = 0;
    reader.Projection = Project;
    reader.ProjectionContext = &projected;
    const bool ok = reader.LoadBytes(bytes, kmz);
    // Success and a non-empty placemark list must go together, in both directions.
    if (ok != !reader.Placemarks.empty()) std::abort();
    if (!ok && reader.LastError.empty()) std::abort();
    std::size_t count = 0;
    for (const KmlPlacemark& p : reader.Placemarks) {
        if (p.Geometries.empty()) std::abort();
        for (const KmlGeometry& g : p.Geometries) {
            if (g.Coordinates.empty() || g.Type < 0 || g.Type > 2) std::abort();
            for (const KmlCoordinate& c : g.Coordinates) {
                if (!std::isfinite(c.Lat) || !std::isfinite(c.Lon) || !std::isfinite(c.Alt)) std::abort();
                if (c.Lat == 0 && c.Lon == 0) std::abort();
                if (c.X != c.Lon || c.Y != c.Lat) std::abort();
                ++count;
            }
        }
    }
    // Each kept coordinate must have been projected exactly once. This holds only for a successful
    // load, since a failed one may have projected points it then discarded.
    if (count > reader.MaxCoordinates || (ok && count != projected)) std::abort();
    return 0;
}
