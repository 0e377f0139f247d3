#pragma once
// How much the map holds: one rule for everything that fills it or reads it back. Saving a
// project refuses beyond it, opening one refuses beyond it, and the importers (XYZ, DXF) count
// what a file would make and refuse beyond it, so whatever the program saves it opens again.
//
// Sized by memory, measured on the map as it is (x86-64, shapes with their store entry, before
// the spatial index is built for a close view): a point or a line costs about 180 bytes, a depth
// text about 210. A sounding imported from XYZ makes a point and its depth text, about 420 bytes
// for the two (bench_mapfiles, bytes_per_sounding). kMaxShapes shapes of that mix take about
// 3.4 GB, which a survey laptop of 8 GB still holds with the program's other needs; a day of
// soundings is the floor (24 h at 10 Hz makes 1.7 million shapes, at 50 Hz 8.6 million). Polyline vertices cost 8 bytes each in the map and about 32
// in the drawing text. The drawing text of a project is built whole in memory before it is
// compressed (and inflated whole when it is opened), so it has a ceiling of its own.
//
// Every way into the map (a project opened or merged, DXF, KML, KMZ, XYZ and grid text) asks
// Refusal with what the map would hold afterwards, counted as saving would write it
// (DrawingFile::SizeOf), before it adds anything: what the map takes, it can save.
#include <cstddef>
#include <string>

namespace nvs {

// What a map holds, as its drawing file would hold it: shapes, polyline vertices and the
// bytes of drawing text they take (at most; a real may be counted a byte long).
struct MapSize {
    long long shapes = 0;
    long long vertices = 0;
    long long textBytes = 0;

    MapSize& operator+=(const MapSize& o) {
        shapes += o.shapes;
        vertices += o.vertices;
        textBytes += o.textBytes;
        return *this;
    }
};

struct MapLimits {
    static constexpr long long kMaxShapes = 16'000'000;
    static constexpr long long kMaxVertices = 64'000'000;
    static constexpr std::size_t kMaxDrawingTextBytes = std::size_t(1) << 30;

    // The most bytes a file imported into the map (XYZ, DXF) may hold; it is read whole
    // before a shape is made. A file that makes the most shapes the map holds takes about
    // 120 bytes of DXF a shape, or a sounding's line of some 40 bytes of XYZ with its
    // further columns; a larger one could not fit, and a device that gives bytes without end
    // is cut off here at the latest.
    static constexpr std::size_t kMaxFileBytes = std::size_t(2) << 30;

    // The largest easting, northing or height (in magnitude) a shape may have. Zoom to
    // extents, the spatial index and the picture leave out whatever lies beyond, and a height written with two
    // decimals beyond it would show digits the double does not hold. A position beyond it is
    // no survey position; every importer skips it, counts it and says so, and zoom to extents
    // shows whatever lies within it (CoordinateLimit holds a shape to it).
    static constexpr double kMaxCoordinate = 1e15;

    long long maxShapes = kMaxShapes;
    long long maxVertices = kMaxVertices;
    std::size_t maxDrawingTextBytes = kMaxDrawingTextBytes;
    std::size_t maxFileBytes = kMaxFileBytes;

    // Empty when a map of `shapes` shapes holding `vertices` polyline vertices in all fits;
    // otherwise why not, naming the limit it passes ("... more than 16000000 shapes ...").
    std::string Refusal(long long shapes, long long vertices) const {
        if (shapes > maxShapes)
            return "The map would hold " + std::to_string(shapes) + " shapes, more than its limit of " +
                   std::to_string(maxShapes) + " shapes.";
        if (vertices > maxVertices)
            return "The map would hold " + std::to_string(vertices) + " polyline vertices, more than its limit of " +
                   std::to_string(maxVertices) + " vertices.";
        return {};
    }
    // The same for the whole rule: shapes, then vertices, then drawing text.
    std::string Refusal(const MapSize& size) const {
        if (std::string why = Refusal(size.shapes, size.vertices); !why.empty()) return why;
        return TextRefusal(size.textBytes < 0 ? 0 : static_cast<std::size_t>(size.textBytes));
    }
    // The same for the size of a project's drawing text.
    std::string TextRefusal(std::size_t bytes) const {
        if (bytes <= maxDrawingTextBytes) return {};
        return "The project's drawing text would take " + std::to_string(bytes) + " bytes, more than its limit of " +
               std::to_string(maxDrawingTextBytes) + " bytes.";
    }
};

}  // namespace nvs
