#pragma once
// Reads the placemarks of a KML document, or of the KML inside a KMZ archive, with their
// points, lines and polygons, and hands every geographic coordinate to a projection the
// caller supplies so it also gets grid coordinates.
//
// The document is read by a real XML reader: start tags with attributes
// (<Placemark id="p1">), namespace prefixes (<kml:Placemark>), CDATA sections, character and
// entity references and line breaks inside <coordinates> all read as a person would expect,
// and names come back as UTF-8 with references resolved. Elements are matched by their local
// name in any namespace; geometries may sit directly in the placemark or inside a
// MultiGeometry. A placemark's geometries are kept points first, then lines, then polygons,
// each group in document order; of a polygon only the outer boundary is read.
//
// Limits keep hostile files harmless: the document may not pass MaxDocumentBytes (also
// once unpacked from a KMZ), the whole file may not hold more than MaxCoordinates
// coordinates, entity expansion is bounded by the XML reader ("billion laughs") and nothing
// outside the file is ever fetched (external entities and DTDs are not loaded). A KMZ is
// unpacked in memory; entry names that climb out of the archive or start at the root make
// the whole archive refused. Every refusal is a false result with a reason in LastError.
//
// Coordinates: "longitude,latitude[,altitude]" tuples separated by white space. A tuple
// without a comma, or whose longitude or latitude is not a number, is dropped; a missing or
// unreadable altitude reads as 0; a tuple at exactly (0, 0) is dropped. Plain class, no
// windows or messages of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct KmlCoordinate {
    double Lat = 0;  // signed degrees
    double Lon = 0;  // signed degrees
    double Alt = 0;  // as written, 0 when absent
    double X = 0;    // grid easting from the projection; 0 until it ran
    double Y = 0;    // grid northing
};

struct KmlGeometry {
    enum : std::int32_t { Point = 0, LineString = 1, Polygon = 2 };
    std::int32_t Type = Point;
    std::vector<KmlCoordinate> Coordinates;  // at least one
};

struct KmlPlacemark {
    std::string Name;         // UTF-8, trimmed; empty when missing
    std::string Description;  // UTF-8, trimmed; empty when missing
    std::vector<KmlGeometry> Geometries;  // at least one
};

// Geographic (degrees) to grid (metres). Leaves x and y alone when it cannot convert.
using KmlProjectionCallback = void (*)(void* context, double latitude, double longitude, double* x, double* y);

class KmlReader {
public:
    static constexpr std::size_t DefaultMaxDocumentBytes = std::size_t(256) << 20;
    static constexpr std::size_t DefaultMaxCoordinates = 5'000'000;

    std::string LastError;  // emptied by every load
    KmlProjectionCallback Projection = nullptr;
    void* ProjectionContext = nullptr;
    std::vector<KmlPlacemark> Placemarks;  // of the last load, in document order
    std::size_t MaxDocumentBytes = DefaultMaxDocumentBytes;
    std::size_t MaxCoordinates = DefaultMaxCoordinates;

    // True when at least one placemark with a geometry was read. A path ending in ".kmz"
    // (any case) is read as an archive. path is UTF-8.
    bool LoadFile(const std::string& path);
    // The same for bytes in memory.
    bool LoadBytes(std::string_view bytes, bool kmz);
    // Runs the projection again over every stored coordinate.
    void Reproject();

    std::vector<KmlCoordinate> GetPoints() const;
    // Lines and polygons holding more than one coordinate.
    std::vector<std::vector<KmlCoordinate>> GetPolylines() const;
    std::vector<std::pair<double, double>> GetPointsXY() const;
    std::vector<std::vector<std::pair<double, double>>> GetPolylinesXY() const;

    // The KML document of a KMZ archive: doc.kml at its top, else the first *.kml at its top
    // (names compared without regard to ASCII case). False with LastError set.
    bool ExtractKmz(std::string_view archive, std::string& document);
    bool ParsePlacemarks(std::string_view document);

private:
    std::size_t coordinateCount_ = 0;
};
