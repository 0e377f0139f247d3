/*
 * Turns KML bytes, read from a file, passed in memory or unpacked from a KMZ, into a list of
 * placemarks. LoadFile hands its bytes to LoadBytes, which unpacks an archive through ExtractKmz
 * when asked and ends in ParsePlacemarks. That one walks the XML token by token, tracking element
 * depth, and passes coordinate text to Parser, which filters, counts and projects the tuples. The
 * getters copy coordinates out of Placemarks as flat points or as lines. Limits have to be set
 * before loading; a projection set later takes effect through Reproject.
 */
#include "navigation/KmlReader.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>

#include "platform/MappedFile.h"
#include "platform/TextDecode.h"
#include "platform/ZipArchive.h"

namespace {

// Only ASCII letters are folded, by hand, so the answer does not depend on the locale. The bytes
// of other UTF-8 characters must match exactly.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = text[text.size() - tail.size() + i];
        char b = tail[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The shift drops the remainder: 256 << 20 bytes prints as "256 MB", and anything below 1,048,576
// bytes as "0 MB".
std::string MegaBytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

std::string TrimControls(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() <= 32) ++start;
    while (end > start && text[end - 1].unicode() <= 32) --end;
    return text.mid(start, end - start).toStdString();
}

// The whole field has to be one finite number: "12m" is refused although its start parses, and so
// are "inf" and "nan", which from_chars accepts. value may have been written even when the answer
// is false, as 12 is for "12m".
bool ParseNumber(std::string_view field, double& value) {
    while (!field.empty() && static_cast<unsigned char>(field.front()) <= 32) field.remove_prefix(1);
    while (!field.empty() && static_cast<unsigned char>(field.back()) <= 32) field.remove_suffix(1);
    // from_chars takes a minus sign but no plus sign, so a leading plus is dropped first; a field
    // holding only "+" is then empty and refused.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return false;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

// Whether the XML declaration names an encoding (then the XML reader decodes it).
bool DeclaresEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return false;
    // The search ends at the closing "?>", so the word encoding further down in the document does
    // not count.
    const std::size_t end = bytes.find("?>");
    return end != std::string_view::npos && bytes.substr(0, end).find("encoding") != std::string_view::npos;
}

}  // namespace

bool KmlReader::LoadFile(const std::string& path) {
    // Cleared before the file is opened, so a refused file does not leave the placemarks of the
    // load before it.
    Placemarks.clear();
    LastError.clear();
    // Only a regular file, and no more of it than a document may be.
    nvs::MappedFile file;
    if (!file.Open(path, MaxDocumentBytes, nvs::MappedFile::Empty::Refused)) {
        LastError = file.SystemError() == ENOENT ? "File not found: " + path + " (" + std::strerror(ENOENT) + ")"
                                                 : "Cannot read the file " + path + ": " + file.Failure();
        return false;
    }
    // LoadBytes takes a view and not a copy, so file has to stay alive until it returns.
    // Placemarks holds strings and numbers of its own.
    return LoadBytes(file.Bytes(), EndsWithNoCase(path, ".kmz"));
}

bool KmlReader::LoadBytes(std::string_view bytes, bool kmz) {
    Placemarks.clear();
    LastError.clear();
    if (!kmz) {
        // ParsePlacemarks does not look at the size, so the limit is applied before it; for a KMZ,
        // ExtractKmz applies it to the unpacked document.
        if (bytes.size() > MaxDocumentBytes) {
            LastError = "The KML document is larger than " + MegaBytes(MaxDocumentBytes);
            return false;
        }
        return ParsePlacemarks(bytes);
    }
    std::string document;
    if (!ExtractKmz(bytes, document)) return false;
    return ParsePlacemarks(document);
}

bool KmlReader::ExtractKmz(std::string_view archive, std::string& document) {
    document.clear();
    nvs::ZipArchive zip;
    if (!zip.Open(archive)) {
        LastError = "The KMZ file is not a readable archive: " + zip.Error();
        return false;
    }
    const nvs::ZipArchive::Entry* chosen = nullptr;
    const nvs::ZipArchive::Entry* firstKml = nullptr;
    // The loop does not stop at doc.kml: the names of folders and of files that would be passed
    // over are checked too, before anything is unpacked.
    for (const nvs::ZipArchive::Entry& e : zip.Entries()) {
        if (nvs::ZipArchive::UnsafeName(e.name)) {
            LastError = "The KMZ archive holds an unsafe entry name: " + e.name;
            return false;
        }
        if (e.directory || e.name.find('/') != std::string::npos || e.name.find('\\') != std::string::npos) continue;
        if (EndsWithNoCase(e.name, ".kml")) {
            // A seven-character name ending in "doc.kml" is exactly that name, so "mydoc.kml"
            // counts as an ordinary .kml file. If two entries differ only in case, the later one
            // is chosen, while firstKml keeps the earliest.
            if (e.name.size() == 7 && EndsWithNoCase(e.name, "doc.kml")) chosen = &e;
            if (firstKml == nullptr) firstKml = &e;
        }
    }
    if (chosen == nullptr) chosen = firstKml;
    if (chosen == nullptr) {
        LastError = "No KML file found in KMZ archive";
        return false;
    }
    if (!zip.Read(*chosen, MaxDocumentBytes, document)) {
        LastError = "Failed to read the KML file in the KMZ archive: " + zip.Error();
        return false;
    }
    return true;
}

namespace {

// count refers to the reader's coordinateCount_, so the cap runs across the geometries of the
// whole document and not per call. tuple is a member so that its buffer is reused.
struct Parser {
    KmlReader& reader;
    std::size_t& count;
    std::string tuple;

    // Reads the tuples of one <coordinates> text; false when the coordinate cap is passed.
    bool Coordinates(QStringView text, std::vector<KmlCoordinate>& out) {
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            while (i < n && text[i].isSpace()) ++i;
            const qsizetype start = i;
            while (i < n && !text[i].isSpace()) ++i;
            if (i == start) break;
            tuple.clear();
            bool ascii = true;
            for (qsizetype k = start; k < i; ++k) {
                const char16_t c = text[k].unicode();
                // A tuple with any non-ASCII character is dropped whole. Narrowing it to char
                // could make a digit of it: U+0131 would become 0x31, the digit 1.
                if (c > 127) {
                    ascii = false;
                    break;
                }
                tuple.push_back(static_cast<char>(c));
            }
            if (!ascii) continue;
            const std::size_t comma1 = tuple.find(',');
            if (comma1 == std::string::npos) continue;
            const std::size_t comma2 = tuple.find(',', comma1 + 1);
            const std::string_view all(tuple);
            // Longitude comes first: "29.5,41.2,7" has its commas at 4 and 9 and gives Lon 29.5,
            // Lat 41.2 and Alt 7.
            const std::string_view lonText = all.substr(0, comma1);
            const std::string_view latText = comma2 == std::string::npos ? all.substr(comma1 + 1)
                                                                         : all.substr(comma1 + 1, comma2 - comma1 - 1);
            KmlCoordinate c;
            if (!ParseNumber(lonText, c.Lon) || !ParseNumber(latText, c.Lat)) continue;
            // The reset is needed because ParseNumber may write before it fails: "7m" would
            // otherwise leave 7 in Alt.
            if (comma2 != std::string::npos && !ParseNumber(all.substr(comma2 + 1), c.Alt)) c.Alt = 0;
            if (c.Lon == 0 && c.Lat == 0) continue;
            // Only tuples that are kept are counted, and exactly MaxCoordinates of them still
            // pass.
            if (++count > reader.MaxCoordinates) {
                reader.LastError = "The KML file holds more than " + std::to_string(reader.MaxCoordinates) +
                                   " coordinates";
                return false;
            }
            if (reader.Projection) reader.Projection(reader.ProjectionContext, c.Lat, c.Lon, &c.X, &c.Y);
            out.push_back(c);
        }
        return true;
    }
};

}  // namespace

bool KmlReader::ParsePlacemarks(std::string_view document) {
    Placemarks.clear();
    LastError.clear();
    coordinateCount_ = 0;
    if (document.empty()) {
        LastError = "Empty KML content";
        return false;
    }
    // Bytes that are not UTF-8 and name no encoding of their own are taken as the 8-bit
    // code page of older files.
    std::string converted;
    // A UTF-16 byte order mark, in either byte order. Such bytes are not valid UTF-8 and would
    // otherwise be converted as 8-bit text; the XML reader recognises the mark itself.
    const bool bom = document.size() >= 2 && ((static_cast<unsigned char>(document[0]) == 0xFF &&
                                               static_cast<unsigned char>(document[1]) == 0xFE) ||
                                              (static_cast<unsigned char>(document[0]) == 0xFE &&
                                               static_cast<unsigned char>(document[1]) == 0xFF));
    if (!bom && !DeclaresEncoding(document) && !nvs::IsValidUtf8(document)) {
        converted = nvs::Windows1254ToUtf8(document);
        document = converted;
    }

    // fromRawData does not copy, so the bytes behind document have to outlive xml. converted is
    // declared earlier and so is destroyed later.
    QXmlStreamReader xml(QByteArray::fromRawData(document.data(), static_cast<qsizetype>(document.size())));
    xml.setNamespaceProcessing(true);
    Parser parser{*this, coordinateCount_, {}};

    bool inPlacemark = false;
    int placemarkDepth = 0;  // element depth of the open placemark
    int depth = 0;
    KmlPlacemark current;
    bool directName = false, directDescription = false;
    std::vector<KmlGeometry> points, lines, polygons;
    // The geometry being read: its type, and whether its coordinates were taken already.
    int geometryDepth = 0;
    // -1 stands for no open geometry, since 0 is already KmlGeometry::Point.
    std::int32_t geometryType = -1;
    bool geometryRead = false;

    // Runs at the placemark's end tag. A placemark without a geometry is dropped together with its
    // name. current is assigned afresh because it may have been moved from.
    auto finishPlacemark = [&] {
        for (auto* group : {&points, &lines, &polygons})
            for (KmlGeometry& g : *group) current.Geometries.push_back(std::move(g));
        if (!current.Geometries.empty()) Placemarks.push_back(std::move(current));
        current = KmlPlacemark();
        points.clear();
        lines.clear();
        polygons.clear();
        directName = directDescription = false;
        inPlacemark = false;
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            // Outside a placemark only a Placemark start tag matters, so the names of folders and
            // of the document are passed over. A Placemark tag inside an open one does not start
            // another.
            if (!inPlacemark) {
                if (name == u"Placemark") {
                    inPlacemark = true;
                    placemarkDepth = depth;
                }
                continue;
            }
            // With kml at depth 1, Document at 2 and Placemark at 3, the placemark's own name is
            // at 4. Without the decrement after readElementText the next sibling would count as 5,
            // and the placemark's end tag would no longer match placemarkDepth.
            const bool direct = depth == placemarkDepth + 1;
            if (name == u"name" || name == u"description") {
                const bool isName = name == u"name";
                bool& haveDirect = isName ? directName : directDescription;
                std::string& target = isName ? current.Name : current.Description;
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;  // readElementText consumed the end tag
                if (xml.hasError()) break;
                // The placemark's own element wins over one nested deeper (in extended data).
                if (direct && !haveDirect) {
                    target = TrimControls(text);
                    // Set even when the text is empty, so an empty direct element still keeps
                    // nested ones out. A second direct one is ignored.
                    haveDirect = true;
                } else if (!haveDirect && target.empty()) {
                    target = TrimControls(text);
                }
                continue;
            }
            // MultiGeometry needs no branch: it only adds a level of depth, and its children open
            // here one after another.
            if (geometryType < 0 && (name == u"Point" || name == u"LineString" || name == u"Polygon")) {
                geometryType = name == u"Point" ? KmlGeometry::Point
                               : name == u"LineString" ? KmlGeometry::LineString
                                                       : KmlGeometry::Polygon;
                geometryDepth = depth;
                geometryRead = false;
                continue;
            }
            if (name == u"coordinates" && geometryType >= 0 && !geometryRead) {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                if (xml.hasError()) break;
                // Set even if no tuple turns out usable: the first <coordinates> of a geometry
                // decides, and later ones, such as further rings of a polygon, are passed over.
                geometryRead = true;
                KmlGeometry g;
                g.Type = geometryType;
                if (!parser.Coordinates(text, g.Coordinates)) {
                    // Coordinates has already put the reason in LastError. What was read so far is
                    // discarded, so a false result does not come with part of a file.
                    Placemarks.clear();
                    return false;
                }
                if (!g.Coordinates.empty()) {
                    auto& group = geometryType == KmlGeometry::Point ? points
                                  : geometryType == KmlGeometry::LineString ? lines
                                                                            : polygons;
                    group.push_back(std::move(g));
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Both tests come before the decrement, while depth still counts the element being
            // closed. Clearing the type lets the next geometry of the same placemark open.
            if (inPlacemark && geometryType >= 0 && depth == geometryDepth) geometryType = -1;
            if (inPlacemark && depth == placemarkDepth) finishPlacemark();
            --depth;
        }
    }
    // Reached also when a break left the loop. A file cut off midway gives no placemarks at all,
    // not those before the cut.
    if (xml.hasError()) {
        Placemarks.clear();
        LastError = "The KML file is not well-formed XML: " + xml.errorString().toStdString() + " (line " +
                    std::to_string(xml.lineNumber()) + ", column " + std::to_string(xml.columnNumber()) + ")";
        return false;
    }
    if (Placemarks.empty()) {
        LastError = "No placemark with a point, line or polygon was found";
        return false;
    }
    return true;
}

// A coordinate that the callback leaves alone keeps the X and Y it had before.
void KmlReader::Reproject() {
    if (!Projection) return;
    for (KmlPlacemark& p : Placemarks)
        for (KmlGeometry& g : p.Geometries)
            for (KmlCoordinate& c : g.Coordinates) Projection(ProjectionContext, c.Lat, c.Lon, &c.X, &c.Y);
}

std::vector<KmlCoordinate> KmlReader::GetPoints() const {
    std::vector<KmlCoordinate> out;
    for (const KmlPlacemark& p : Placemarks)
        for (const KmlGeometry& g : p.Geometries)
            if (g.Type == KmlGeometry::Point) out.insert(out.end(), g.Coordinates.begin(), g.Coordinates.end());
    return out;
}

// Polygons come back as plain lines through their ring, with no closing point added.
std::vector<std::vector<KmlCoordinate>> KmlReader::GetPolylines() const {
    std::vector<std::vector<KmlCoordinate>> out;
    for (const KmlPlacemark& p : Placemarks)
        for (const KmlGeometry& g : p.Geometries)
            if (g.Type != KmlGeometry::Point && g.Coordinates.size() > 1) out.push_back(g.Coordinates);
    return out;
}

std::vector<std::pair<double, double>> KmlReader::GetPointsXY() const {
    std::vector<std::pair<double, double>> out;
    // X and Y both 0 marks a coordinate that was not projected; one with only X at 0 is kept.
    for (const KmlCoordinate& c : GetPoints())
        if (!(c.X == 0 && c.Y == 0)) out.emplace_back(c.X, c.Y);
    return out;
}

std::vector<std::vector<std::pair<double, double>>> KmlReader::GetPolylinesXY() const {
    std::vector<std::vector<std::pair<double, double>>> out;
    for (const auto& line : GetPolylines()) {
        std::vector<std::pair<double, double>> xy;
        for (const KmlCoordinate& c : line)
            if (!(c.X == 0 && c.Y == 0)) xy.emplace_back(c.X, c.Y);
        // Leaving out unprojected vertices joins their neighbours directly and can shorten a line:
        // three vertices with only one projected leave one, which is no line any more.
        if (xy.size() > 1) out.push_back(std::move(xy));
    }
    return out;
}
