#pragma once
// Builds the KML 2.2 document of the map: the shapes in drawing order (points, texts, lines
// and the vertex lists of polylines, polygons, splines and arcs; the vessel symbol and the
// grid left out), then the sounding labels, then the vessel's last position. Tracks are
// styled by their fix-class layer. Grid coordinates go back to WGS-84 through the
// conversion the caller gives (the projection the map is drawn in); a point whose
// conversion fails is left out, and so is a line left with fewer than two vertices.
//
// The text is UTF-8 with a byte-order mark and CR LF line ends; names are XML-escaped and
// characters XML 1.0 does not allow become blanks, so any XML reader takes the file. Plain
// C++, no Qt: the export window writes the text (or its KMZ archive) and tests read it.
#include <functional>
#include <string>
#include <string_view>

namespace nvs {

class CanvasModel;

class KmlWriter {
public:
    // Easting, northing (metres) -> latitude, longitude (degrees); false when it cannot.
    using GridToGeodetic = std::function<bool(double easting, double northing, double& latitude, double& longitude)>;

    struct Result {
        std::string text;
        int tracks = 0;       // points, lines and polylines written (the placemark counter)
        int depthPoints = 0;  // sounding labels written
        int skipped = 0;      // shapes left out because a coordinate did not convert
    };

    // fixEasting/fixNorthing: the vessel's last grid position; (0, 0) writes no vessel.
    // threadSafe: toGeodetic may run on several threads at once, so a large map's
    // coordinates are converted in parallel (the text is the same either way).
    static Result Build(const CanvasModel& canvas, const std::string& documentName, const GridToGeodetic& toGeodetic,
                        double fixEasting, double fixNorthing, bool threadSafe = false);

    // UTF-8 text as XML character data: & < > " ' escaped, bytes that are not UTF-8 read as
    // Windows-1254, characters XML forbids replaced by a blank.
    static std::string EscapeXml(std::string_view text);
};

}  // namespace nvs
