#pragma once
// Puts what the map import read into a layer of the map: the layer's name for a file, the
// names the program keeps for its own layers, and the shapes made of XYZ points and KML
// placemarks. The import window reads the whole file first and comes here only with
// something to add, so a failed import never empties a layer. Plain C++, no Qt.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/KmlReader.h"
#include "navigation/XyzReader.h"

namespace nvs {

class CanvasModel;

class MapImport {
public:
    // The kinds of file File > Import reads, each with its entry of the open dialog's list
    // and its extensions (lower case, with the dot). The dialog lists them in this order and
    // then "All Files"; a file of any other extension is read as DXF.
    enum class Kind { Kml, Xyz, Dxf };
    struct Format {
        Kind kind;
        std::string filter;  // "Name (*.a *.b)"
        std::vector<std::string> extensions;
    };
    static const std::vector<Format>& Formats();
    // The kind for a path, by its extension compared without regard to ASCII case.
    static Kind KindFor(const std::string& path);

    // The program's own layers (grid, tracks of the own and the extra boats, user and
    // temporary shapes, event marks, the vessel, runlines, the route, the selection polygon,
    // "Default") and names it treats specially ("~~" live layers, "_dxf_" imports),
    // compared without regard to ASCII case.
    static bool ReservedLayerName(std::string_view name);
    // The file's name without folder and extension; a reserved one gets "import_" in front
    // (renamed is then true) so an import never lands in a layer of the program.
    static std::string LayerNameFor(const std::string& path, bool& renamed);

    // Finds the layer (it stays as current as it was) or adds it (it becomes current) and
    // empties it. Returns its id.
    static int ReplaceLayer(CanvasModel& canvas, const std::string& name);

    // Each point as a point of size 1 with its height (two decimals) centred on it. going,
    // when given, is asked after every kXyzBatch points with the number added so far; false
    // stops there and returns -1, leaving what was added. firstNumber receives the number of
    // the first shape added (-1 when none).
    static constexpr std::size_t kXyzBatch = 16384;
    static int AddXyzPoints(CanvasModel& canvas, int layerId, const std::vector<XyzPoint>& points,
                            const std::function<bool(std::size_t done)>& going = {}, int* firstNumber = nullptr);
    // The same with a list nobody reads afterwards, taken over: the points already on the
    // map leave memory as it goes on (a million soundings hold 23 MiB beside the map's
    // 200), and the list is empty on return, whether the import went through or stopped.
    static int AddXyzPoints(CanvasModel& canvas, int layerId, std::vector<XyzPoint>&& points,
                            const std::function<bool(std::size_t done)>& going = {}, int* firstNumber = nullptr);
    // The points into the layer of that name (found, or added and made current), in place
    // of its earlier shapes, which are set aside while the points go in (LayerSetAside): the
    // map never holds both. When going says stop, the import is taken back and the map
    // holds exactly what it held before; returns -1 then, else the
    // number of points added. The list is taken over as by AddXyzPoints.
    static int ReplaceWithXyzPoints(CanvasModel& canvas, const std::string& name, std::vector<XyzPoint>&& points,
                                    const std::function<bool(std::size_t done)>& going);

    // Empty when the map's limits (canvas/MapLimits.h) take the map with the points, or the
    // placemarks, in the layer of that name in place of its shapes, counted as saving would
    // count them; otherwise why not, naming the limit. Asked before anything is added.
    static std::string XyzRefusal(const CanvasModel& canvas, const std::string& name, const std::vector<XyzPoint>& points);
    static std::string KmlRefusal(const CanvasModel& canvas, const std::string& name,
                                  const std::vector<KmlPlacemark>& placemarks);

    struct KmlCounts {
        int points = 0, polylines = 0, labels = 0;
        // Coordinates that projected beyond the map's limit (CoordinateLimit), left out, and
        // the name of the placemark of the first.
        int beyond = 0;
        std::string firstBeyond;
        int Total() const { return points + polylines + labels; }
    };
    // What AddPlacemarks would add, without adding it.
    static KmlCounts CountPlacemarks(const std::vector<KmlPlacemark>& placemarks);
    // Points, open polylines (lines and polygon rings alike) and one name label at the first
    // coordinate of every geometry of a named placemark; coordinates at grid (0, 0), which
    // did not project, and coordinates beyond the map's limit are left out.
    static KmlCounts AddPlacemarks(CanvasModel& canvas, int layerId, const std::vector<KmlPlacemark>& placemarks);

private:
    // AddXyzPoints; letGo gives the pages of the points already added back as it goes.
    static int AddXyz(CanvasModel& canvas, int layerId, const std::vector<XyzPoint>& points,
                      const std::function<bool(std::size_t done)>& going, int* firstNumber, bool letGo);
};

}  // namespace nvs
