#include "navigation/MapImport.h"

#include <charconv>
#include <limits>
#include <utility>

#include "canvas/CanvasModel.h"
#include "canvas/CoordinateLimit.h"
#include "canvas/DrawingFile.h"
#include "canvas/LayerSetAside.h"
#include "canvas/ShapePool.h"
#include "platform/ReleasePages.h"

namespace nvs {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A coordinate the map takes: one that projected (grid (0, 0) is where one that did not is
// left), within the map's limit.
bool Projected(const KmlCoordinate& c) { return !(c.X == 0 && c.Y == 0); }
bool Beyond(const KmlCoordinate& c) { return Projected(c) && !CoordinateLimit::Within(c.X, c.Y); }
bool Placed(const KmlCoordinate& c) { return Projected(c) && !Beyond(c); }

// A sounding's label: its height with two decimals.
std::string_view HeightText(double height, char (&text)[64]) {
    const auto [end, ec] = std::to_chars(text, text + sizeof text, height, std::chars_format::fixed, 2);
    return std::string_view(text, ec == std::errc() ? static_cast<std::size_t>(end - text) : 0);
}

// How every sounding's point and label look on a layer of that colour.
void XyzLooks(const CanvasModel& canvas, TColor color, ShapeLook& pointLook, ShapeLook& labelLook) {
    const std::vector<TNTextStyle>& styles = canvas.TextStyles();
    const TNTextStyle* const style = styles.empty() ? nullptr : &styles.front();
    pointLook.PenColor = color;
    pointLook.PenWidth = 1;
    // Its box stays the one it was made with, as when the size is set on the map.
    pointLook.Size = 1;
    labelLook.HAlign = 1;
    labelLook.VAlign = 1;
    if (style) {
        // The box stays the one of the default size, as AddText leaves it.
        labelLook.FontName = style->FontName;
        labelLook.FontSize = style->Size;
        labelLook.Bold = style->Bold;
        labelLook.Italic = style->Italic;
    }
    labelLook.PenColor = color;
}

// The layer of that name as an import will find it: its id (found, or the next) and, with
// its shapes left out, the size of the map around it, with the layer's record when it is new.
struct Target {
    int layer = 0;
    TNLayer look;
    MapSize size;
};

Target TargetFor(const CanvasModel& canvas, const std::string& name) {
    Target t;
    const int found = canvas.FindLayer(name);
    t.layer = found >= 0 ? found : canvas.NextLayerId();
    if (const TNLayer* l = found >= 0 ? canvas.LayerById(found) : nullptr) t.look = *l;
    t.size = DrawingFile::SizeOf(canvas, false, found);
    if (found < 0) {
        DrawingRecord r;
        r.keyword = DrawingKeyword::Layer;
        r.id = t.layer;
        r.text = name;
        DrawingFile::AddRecordSize(t.size, r);
    }
    return t;
}

}  // namespace

bool MapImport::ReservedLayerName(std::string_view name) {
    static const char* const reserved[] = {
        "Default",          "Norvik Grid",     "track_fix",    "track_float",     "track_nofix",
        "norvik_tempshape", "norvik_usershape", "event_number", "~~Norvik Vessel", "Norvik_Runlines",
        "Norvik_Route",     "Norvik_SelectPoly"};
    for (const char* r : reserved)
        if (EqualNoCase(name, r)) return true;
    // The extra boats' tracks: "track_vessel" and the boat's number.
    constexpr std::string_view kBoatTrack = "track_vessel";
    if (name.size() >= kBoatTrack.size() && EqualNoCase(name.substr(0, kBoatTrack.size()), kBoatTrack) &&
        name.find_first_not_of("0123456789", kBoatTrack.size()) == std::string_view::npos)
        return true;
    return name.substr(0, 2) == "~~" || EqualNoCase(name.substr(0, 5), "_dxf_");
}

const std::vector<MapImport::Format>& MapImport::Formats() {
    static const std::vector<Format> formats = {
        {Kind::Kml, "KML/KMZ Files (*.kml *.kmz)", {".kml", ".kmz"}},
        {Kind::Xyz, "XYZ Files (*.xyz *.txt *.csv)", {".xyz", ".txt", ".csv"}},
        {Kind::Dxf, "AutoCAD 2018 DXF (*.dxf)", {".dxf"}},
    };
    return formats;
}

MapImport::Kind MapImport::KindFor(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return Kind::Dxf;
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const Format& f : Formats())
        for (const std::string& e : f.extensions)
            if (e == ext) return f.kind;
    return Kind::Dxf;
}

std::string MapImport::LayerNameFor(const std::string& path, bool& renamed) {
    std::string name = path;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    renamed = ReservedLayerName(name);
    if (renamed) name = "import_" + name;
    return name;
}

int MapImport::ReplaceLayer(CanvasModel& canvas, const std::string& name) {
    int id = canvas.FindLayer(name);
    if (id < 0)
        id = canvas.AddLayer(name);
    else
        canvas.DeleteLayerShapes(id);
    return id;
}

int MapImport::AddXyzPoints(CanvasModel& canvas, int layerId, const std::vector<XyzPoint>& points,
                            const std::function<bool(std::size_t done)>& going, int* firstNumber) {
    return AddXyz(canvas, layerId, points, going, firstNumber, false);
}

int MapImport::AddXyzPoints(CanvasModel& canvas, int layerId, std::vector<XyzPoint>&& points,
                            const std::function<bool(std::size_t done)>& going, int* firstNumber) {
    // Held here, so the list goes when the import ends, stopped or not, and nobody is left
    // with points whose pages were given back.
    const std::vector<XyzPoint> list = std::move(points);
    return AddXyz(canvas, layerId, list, going, firstNumber, true);
}

int MapImport::AddXyz(CanvasModel& canvas, int layerId, const std::vector<XyzPoint>& points,
                      const std::function<bool(std::size_t done)>& going, int* firstNumber, bool letGo) {
    if (firstNumber) *firstNumber = -1;
    if (points.empty()) return 0;
    canvas.ReserveShapes(points.size() * 2);
    const ShapeRoom<TNPoint> pointRoom(points.size());
    const ShapeRoom<TNText> labelRoom(points.size());
    // The shapes are made whole, with what AddPoint and AddText would give them and the
    // size and alignment set afterwards, and then handed to the map: a million soundings
    // would otherwise look each shape up again for every setting. Every point looks like
    // every other, and so does every label: each kind shares one record.
    const int layer = canvas.LayerById(layerId) ? layerId : canvas.AddLayer("Default");
    ShapeLook pointLook, labelLook;
    XyzLooks(canvas, canvas.GetLayerColor(layer), pointLook, labelLook);
    const SharedLook pointRecord = SharedLook::Of(pointLook), labelRecord = SharedLook::Of(labelLook);
    int count = 0;
    char text[64];
    // Where the points not yet given back begin: those before are never read again.
    const void* kept = points.data();
    for (const XyzPoint& p : points) {
        auto point = std::make_unique<TNPoint>(p.easting, p.northing, layer);
        point->ShareLook(pointRecord);
        const int number = canvas.TakeShape(std::move(point));
        if (firstNumber && *firstNumber < 0) *firstNumber = number;

        auto label = std::make_unique<TNText>(p.easting, p.northing, HeightText(p.height, text), 0, layer);
        label->ShareLook(labelRecord);
        canvas.TakeShape(std::move(label));
        ++count;
        if (letGo && static_cast<std::size_t>(count) % kXyzBatch == 0) kept = ReleaseConsumedPages(kept, &p + 1);
        if (going && static_cast<std::size_t>(count) % kXyzBatch == 0 && !going(static_cast<std::size_t>(count))) return -1;
    }
    return count;
}

int MapImport::ReplaceWithXyzPoints(CanvasModel& canvas, const std::string& name, std::vector<XyzPoint>&& points,
                                    const std::function<bool(std::size_t done)>& going) {
    const int wasCurrent = canvas.CurrentLayer;
    int layer = canvas.FindLayer(name);
    const bool made = layer < 0;
    if (made) layer = canvas.AddLayer(name);
    // The earlier import is set aside, held small, while the list goes in: held as shapes
    // beside the new ones it would double what the map takes, and drawn with them.
    LayerSetAside earlier;
    if (!made && !points.empty()) earlier.Take(canvas, layer);
    int first = -1;
    const int count = AddXyzPoints(canvas, layer, std::move(points), going, &first);
    if (count < 0) {
        // Taken back: the points added so far go, the earlier import comes back where it
        // was, and the layer goes too when it was made for them.
        if (first >= 0) canvas.DeleteLayerShapesNumbered(layer, first, std::numeric_limits<int>::max());
        earlier.PutBack(canvas);
        if (made && canvas.RemoveEmptyLayer(layer)) canvas.CurrentLayer = wasCurrent;
        return -1;
    }
    return count;
}

std::string MapImport::XyzRefusal(const CanvasModel& canvas, const std::string& name,
                                  const std::vector<XyzPoint>& points) {
    Target t = TargetFor(canvas, name);
    ShapeLook pointLook, labelLook;
    XyzLooks(canvas, t.look.Color, pointLook, labelLook);
    TNPoint point(0, 0, t.layer);
    point.SetLook(pointLook);
    TNText label(0, 0, std::string_view(), 0, t.layer);
    label.SetLook(labelLook);
    DrawingRecord pointRecord, labelRecord;
    DrawingFile::RecordOf(point, pointRecord);
    DrawingFile::RecordOf(label, labelRecord);
    char text[64];
    for (const XyzPoint& p : points) {
        pointRecord.g[0] = labelRecord.g[0] = p.easting;
        pointRecord.g[1] = labelRecord.g[1] = p.northing;
        labelRecord.text.assign(HeightText(p.height, text));
        DrawingFile::AddRecordSize(t.size, pointRecord);
        DrawingFile::AddRecordSize(t.size, labelRecord);
    }
    return canvas.Limits.Refusal(t.size);
}

std::string MapImport::KmlRefusal(const CanvasModel& canvas, const std::string& name,
                                  const std::vector<KmlPlacemark>& placemarks) {
    Target t = TargetFor(canvas, name);
    // The shapes as AddPoint, AddPolyline and AddText make them on that layer.
    ShapeLook look;
    look.PenColor = t.look.Color;
    look.PenWidth = t.look.PenWidth;
    TNPoint point(0, 0, t.layer);
    point.SetLook(look);
    TNPolyline line(t.layer, 0);
    line.SetLook(look);
    TNText label(0, 0, std::string_view(), 0, t.layer);
    ShapeLook labelLook = label.Look();
    if (!canvas.TextStyles().empty()) {
        const TNTextStyle& st = canvas.TextStyles().front();
        labelLook.FontName = st.FontName;
        labelLook.FontSize = st.Size;
        labelLook.Bold = st.Bold;
        labelLook.Italic = st.Italic;
    }
    labelLook.PenColor = t.look.Color;
    label.SetLook(labelLook);
    DrawingRecord pointRecord, lineRecord, labelRecord;
    DrawingFile::RecordOf(point, pointRecord);
    DrawingFile::RecordOf(line, lineRecord);
    DrawingFile::RecordOf(label, labelRecord);
    for (const KmlPlacemark& p : placemarks)
        for (const KmlGeometry& g : p.Geometries) {
            if (g.Type == KmlGeometry::Point) {
                for (const KmlCoordinate& c : g.Coordinates)
                    if (Placed(c)) {
                        pointRecord.g[0] = c.X;
                        pointRecord.g[1] = c.Y;
                        DrawingFile::AddRecordSize(t.size, pointRecord);
                    }
            } else if (g.Coordinates.size() > 1) {
                lineRecord.vertices.clear();
                for (const KmlCoordinate& c : g.Coordinates)
                    if (Placed(c)) lineRecord.vertices.push_back({c.X, c.Y});
                if (lineRecord.vertices.size() >= 2) DrawingFile::AddRecordSize(t.size, lineRecord);
            }
            if (!p.Name.empty() && Placed(g.Coordinates.front())) {
                labelRecord.g[0] = g.Coordinates.front().X;
                labelRecord.g[1] = g.Coordinates.front().Y;
                labelRecord.text = p.Name;
                DrawingFile::AddRecordSize(t.size, labelRecord);
            }
        }
    return canvas.Limits.Refusal(t.size);
}

MapImport::KmlCounts MapImport::CountPlacemarks(const std::vector<KmlPlacemark>& placemarks) {
    KmlCounts n;
    for (const KmlPlacemark& p : placemarks)
        for (const KmlGeometry& g : p.Geometries) {
            for (const KmlCoordinate& c : g.Coordinates)
                if (Beyond(c) && n.beyond++ == 0) n.firstBeyond = p.Name;
            if (g.Type == KmlGeometry::Point) {
                for (const KmlCoordinate& c : g.Coordinates) n.points += Placed(c);
            } else if (g.Coordinates.size() > 1) {
                int placed = 0;
                for (const KmlCoordinate& c : g.Coordinates) placed += Placed(c);
                n.polylines += placed >= 2;
            }
            if (!p.Name.empty() && Placed(g.Coordinates.front())) ++n.labels;
        }
    return n;
}

MapImport::KmlCounts MapImport::AddPlacemarks(CanvasModel& canvas, int layerId,
                                              const std::vector<KmlPlacemark>& placemarks) {
    KmlCounts n;
    // Points first, then lines, then labels, as the map has always stacked them.
    for (const KmlPlacemark& p : placemarks)
        for (const KmlGeometry& g : p.Geometries)
            if (g.Type == KmlGeometry::Point)
                for (const KmlCoordinate& c : g.Coordinates)
                    if (Placed(c) && canvas.AddPoint(c.X, c.Y, layerId) >= 1) ++n.points;
    std::vector<TNPoint2> vertices;
    for (const KmlPlacemark& p : placemarks)
        for (const KmlGeometry& g : p.Geometries) {
            if (g.Type == KmlGeometry::Point || g.Coordinates.size() < 2) continue;
            vertices.clear();
            for (const KmlCoordinate& c : g.Coordinates)
                if (Placed(c)) vertices.push_back({c.X, c.Y});
            if (vertices.size() >= 2 && canvas.AddPolyline(vertices, layerId, 0) >= 1) ++n.polylines;
        }
    for (const KmlPlacemark& p : placemarks) {
        if (p.Name.empty()) continue;
        for (const KmlGeometry& g : p.Geometries) {
            const KmlCoordinate& c = g.Coordinates.front();
            if (Placed(c) && canvas.AddText(layerId, p.Name, c.X, c.Y, 0) >= 1) ++n.labels;
        }
    }
    return n;
}

}  // namespace nvs
