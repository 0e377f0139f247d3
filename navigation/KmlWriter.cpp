/*
 * Writes the canvas as a KML document in three steps: it collects the grid coordinates of the
 * shapes, the value labels and the vessel position, converts them to latitude and longitude, then
 * goes over the same items again to write the text. The steps share the grid and geodetic lists,
 * and the writing step finds its place in them by order, not by search. The two passes over the
 * canvas therefore have to visit the same items under the same conditions. An item whose
 * conversion fails is left out of the text.
 */
#include "navigation/KmlWriter.h"

#include "platform/ParallelFor.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "canvas/CanvasModel.h"
#include "platform/SystemPages.h"
#include "platform/TextDecode.h"

namespace nvs {

namespace {

constexpr const char* kEol = "\r\n";
constexpr const char* kIconHost = "https://maps.google.com";

// to_chars writes a point as the decimal sign in any locale, which KML needs. A number too long
// for the buffer adds nothing to out.
void AppendFixed(std::string& out, double value, int decimals) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec == std::errc()) out.append(buffer, end);
}

void Line(std::string& out, std::string_view text) {
    out.append(text);
    out.append(kEol);
}

}  // namespace

std::string KmlWriter::EscapeXml(std::string_view text) {
    std::string converted;
    if (!IsValidUtf8(text)) {
        converted = Windows1254ToUtf8(text);
        // text now views converted, which therefore has to live as long as the loop below. The
        // loop can go byte by byte because the bytes of a multi-byte UTF-8 character are all 0x80
        // or above and cannot be taken for markup.
        text = converted;
    }
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // XML 1.0 allows no characters below 0x20 except tab, line feed and carriage
                // return, not even as references, so one of them in a label would make the whole
                // document unreadable.
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    out += ' ';
                } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
                            static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
                    out += ' ';  // U+FFFE, U+FFFF
                    // Passes the last two bytes of the three-byte sequence; the loop's own step
                    // passes the first.
                    i += 2;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

KmlWriter::Result KmlWriter::Build(const CanvasModel& canvas, const std::string& documentName,
                                   const GridToGeodetic& toGeodetic, double fixEasting, double fixNorthing,
                                   bool threadSafe) {
    Result r;
    std::string& out = r.text;
    const std::vector<int> shapes = canvas.GetShapeNumbers();
    // An estimate that saves repeated growth; a longer text still fits, as the string grows.
    // PreferHugePages needs the buffer this makes, so it comes after.
    out.reserve(1024 + shapes.size() * 260 + canvas.GetValueLabels().size() * 200);
    PreferHugePages(out.data(), out.capacity());
    out += "\xEF\xBB\xBF";
    Line(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Line(out, "<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
    Line(out, "<Document>");
    Line(out, "<name>" + EscapeXml(documentName) + "</name>");
    // KML colours are written alpha, blue, green, red: ff00ff00 is opaque green, ff00ffff yellow,
    // ff0000ff red and ffff00ff magenta.
    Line(out, "<Style id=\"trackFix\"><LineStyle><color>ff00ff00</color><width>2</width></LineStyle></Style>");
    Line(out, "<Style id=\"trackFloat\"><LineStyle><color>ff00ffff</color><width>2</width></LineStyle></Style>");
    Line(out, "<Style id=\"trackNofix\"><LineStyle><color>ff0000ff</color><width>2</width></LineStyle></Style>");
    Line(out, "<Style id=\"trackOther\"><LineStyle><color>ffff00ff</color><width>2</width></LineStyle></Style>");
    Line(out, std::string("<Style id=\"depthStyle\"><IconStyle><scale>0.5</scale><Icon><href>") + kIconHost +
                  "/mapfiles/kml/shapes/shaded_dot.png</href></Icon></IconStyle></Style>");
    Line(out, std::string("<Style id=\"pointStyle\"><IconStyle><scale>0.6</scale><Icon><href>") + kIconHost +
                  "/mapfiles/kml/shapes/placemark_circle.png</href></Icon></IconStyle></Style>");

    const int fixLayer = canvas.FindLayer("track_fix");
    const int floatLayer = canvas.FindLayer("track_float");
    const int nofixLayer = canvas.FindLayer("track_nofix");
    const int vesselLayer = canvas.FindLayer("~~Norvik Vessel");
    const int gridLayer = canvas.FindLayer("Norvik Grid");

    // The >= 0 tests keep a missing layer, whose number is negative, from matching a shape that
    // has no valid layer either.
    auto skip = [&](int layer) {
        return (layer == vesselLayer && vesselLayer >= 0) || (layer == gridLayer && gridLayer >= 0);
    };

    // Every coordinate the document will hold, in writing order, successive repeats (the
    // shared ends of track segments) kept once; converted before any text is made, so a
    // large map can be converted on several threads.
    std::vector<std::pair<double, double>> grid;
    grid.reserve(shapes.size() + canvas.GetValueLabels().size() + 1);
    // Segments A-B and B-C give the list A, B, C. Only the last entry is compared, so a point met
    // again later is stored again, as the writing order needs.
    auto collect = [&](double e, double n) {
        if (grid.empty() || grid.back().first != e || grid.back().second != n) grid.emplace_back(e, n);
    };
    // These branches mirror the writing loop: the same skip, the same failed reads, the same
    // minimum of two vertices. A coordinate used there but not collected here would shift later
    // items onto wrong positions.
    for (const int n : shapes) {
        if (skip(canvas.GetShapeLayer(n))) continue;
        const short type = canvas.GetShapeType(n);
        double x, y, x2, y2;
        std::string text;
        if (type == 17) {
            if (canvas.GetPointXY(n, x, y)) collect(x, y);
        } else if (type == 11) {
            if (canvas.GetText(n, x, y, text)) collect(x, y);
        } else if (type == 3) {
            if (canvas.GetLineEnds(n, x, y, x2, y2)) {
                collect(x, y);
                collect(x2, y2);
            }
        } else {
            const int count = canvas.GetPolylineCount(n);
            if (count >= 2)
                for (int i = 0; i < count; ++i) collect(canvas.GetPolylineX(n, i), canvas.GetPolylineY(n, i));
        }
    }
    for (const TNValueLabel& label : canvas.GetValueLabels()) collect(label.x, label.y);
    // An easting and northing of 0, 0 stand for no vessel position. The same test guards the
    // writing at the end.
    if (fixEasting != 0 || fixNorthing != 0) collect(fixEasting, fixNorthing);

    struct Geodetic {
        double lat = 0, lon = 0;
        bool ok = false;
    };
    std::vector<Geodetic> geodetic(grid.size());
    auto convert = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            Geodetic& g = geodetic[i];
            // A conversion that reports success but gives infinity or NaN counts as failed, so
            // neither reaches the text.
            g.ok = toGeodetic(grid[i].first, grid[i].second, g.lat, g.lon) && std::isfinite(g.lat) &&
                   std::isfinite(g.lon);
        }
    };
    // threadSafe is the caller's word that toGeodetic may run on several threads at once. 50,000
    // coordinates make (50,000 + 16,383) / 16,384 = 4 chunks, the last one running from 49,152 and
    // cut at 50,000 by std::min. Each chunk writes only its own elements of geodetic, so no lock
    // is needed.
    if (threadSafe && grid.size() >= 50'000) {
        constexpr std::size_t kChunk = 16384;
        ParallelFor(
            (grid.size() + kChunk - 1) / kChunk,
            [&](std::size_t c) { convert(c * kChunk, std::min(grid.size(), (c + 1) * kChunk)); }, 8);
    } else {
        convert(0, grid.size());
    }

    // The writing pass meets the coordinates in the same order: a cursor walks the list.
    std::size_t cursor = 0;
    bool started = false;
    // Moves by one entry at most and relies on the order. For segments A-B and B-C the calls
    // return 0, 1, 1, 2; started keeps the first call from stepping past entry 0. NaN differs from
    // itself here as in collect, so it is stored each time and stepped over each time.
    auto next = [&](double e, double n) -> std::size_t {
        if (!started || grid[cursor].first != e || grid[cursor].second != n) {
            if (started) ++cursor;
            started = true;
        }
        return cursor;
    };
    std::size_t formattedIndex = static_cast<std::size_t>(-1);
    std::string formatted;
    // Keeps the text of the last coordinate, because the end of one track segment is often the
    // start of the next. Longitude comes first: lon 29.5 and lat 41.25 give
    // "29.50000000,41.25000000,0".
    auto tupleAt = [&](std::size_t i, std::string& dst) {
        if (i != formattedIndex) {
            formatted.clear();
            AppendFixed(formatted, geodetic[i].lon, 8);
            formatted += ',';
            AppendFixed(formatted, geodetic[i].lat, 8);
            formatted += ",0";
            formattedIndex = i;
        }
        dst += formatted;
    };
    // The cursor moves even when the coordinate cannot be used; dst is left as it was then.
    auto tuple = [&](double e, double n, std::string& dst) -> bool {
        const std::size_t i = next(e, n);
        if (!geodetic[i].ok) return false;
        tupleAt(i, dst);
        return true;
    };
    // The coordinate is tried before anything goes to out, so a failed point leaves no
    // half-written Placemark. nameXml has to be escaped already.
    auto pointBlock = [&](const std::string& nameXml, const char* style, double x, double y) -> bool {
        std::string coords = "<coordinates>";
        if (!tuple(x, y, coords)) return false;
        coords += "</coordinates>";
        Line(out, "<Placemark>");
        out += "<name>";
        out += nameXml;
        out += "</name>";
        out += kEol;
        out += "<styleUrl>";
        out += style;
        out += "</styleUrl>";
        out += kEol;
        Line(out, "<Point>");
        Line(out, coords);
        Line(out, "</Point>");
        Line(out, "</Placemark>");
        return true;
    };
    auto lineStyle = [&](int layer) {
        return layer == fixLayer && layer >= 0     ? "#trackFix"
               : layer == floatLayer && layer >= 0 ? "#trackFloat"
               : layer == nofixLayer && layer >= 0 ? "#trackNofix"
                                                   : "#trackOther";
    };
    std::string coords;
    // Leaves Placemark and LineString open: the caller writes the coordinates and both end tags,
    // and raises r.tracks only afterwards, since the name uses its present value.
    auto lineBlock = [&](int layer) {
        Line(out, "<Placemark>");
        out += "<name>Track_";
        out += std::to_string(r.tracks);
        out += "</name>";
        out += kEol;
        out += "<styleUrl>";
        out += lineStyle(layer);
        out += "</styleUrl>";
        out += kEol;
        Line(out, "<LineString>");
    };

    for (const int n : shapes) {
        const int layer = canvas.GetShapeLayer(n);
        if (skip(layer)) continue;
        const short type = canvas.GetShapeType(n);
        if (type == 17) {
            double x, y;
            // A shape that cannot be read was not collected either, so it is passed over without
            // moving the cursor or counting as skipped.
            if (!canvas.GetPointXY(n, x, y)) continue;
            // Points and lines take their numbers from one counter: a point, a line and a point
            // become Point_0, Track_1 and Point_2. A skipped shape uses up no number.
            if (pointBlock("Point_" + std::to_string(r.tracks), "#pointStyle", x, y))
                ++r.tracks;
            else
                ++r.skipped;
        } else if (type == 11) {
            double x, y;
            std::string text;
            if (!canvas.GetText(n, x, y, text)) continue;
            if (!pointBlock(EscapeXml(text), "#pointStyle", x, y)) ++r.skipped;
        } else if (type == 3) {
            double x1, y1, x2, y2;
            if (!canvas.GetLineEnds(n, x1, y1, x2, y2)) continue;
            // Both ends are fetched, in this order, before either is tested, so the cursor passes
            // both even when the line is dropped.
            const std::size_t a = next(x1, y1), b = next(x2, y2);
            if (!geodetic[a].ok || !geodetic[b].ok) {
                ++r.skipped;
                continue;
            }
            coords = "<coordinates>";
            tupleAt(a, coords);
            coords += ' ';
            tupleAt(b, coords);
            coords += "</coordinates>";
            lineBlock(layer);
            Line(out, coords);
            Line(out, "</LineString>");
            Line(out, "</Placemark>");
            ++r.tracks;
        } else {
            const int count = canvas.GetPolylineCount(n);
            if (count < 2) continue;
            coords.clear();
            int written = 0;
            for (int i = 0; i < count; ++i) {
                // Taken before the separator is added, so a failed vertex takes its space away
                // with it. If the middle one of three vertices fails, the first and third remain,
                // with one space between them.
                const std::size_t before = coords.size();
                if (written > 0) coords += ' ';
                if (tuple(canvas.GetPolylineX(n, i), canvas.GetPolylineY(n, i), coords))
                    ++written;
                else
                    coords.resize(before);
            }
            // Counts one for the shape, however many vertices failed. Vertices lost from a line
            // that is still written are not counted.
            if (written < 2) {
                ++r.skipped;
                continue;
            }
            lineBlock(layer);
            Line(out, "<coordinates>");
            Line(out, coords);
            Line(out, "</coordinates>");
            Line(out, "</LineString>");
            Line(out, "</Placemark>");
            ++r.tracks;
        }
    }

    for (const TNValueLabel& label : canvas.GetValueLabels()) {
        // Five significant digits first, then two decimals.
        char sig[64];
        // 1234.56 becomes "1.2346e+03", reads back as 1234.6 and is named "1234.60m". snprintf and
        // strtod follow the same locale, so they agree on the decimal sign.
        std::snprintf(sig, sizeof sig, "%.4e", label.value);
        std::string name;
        AppendFixed(name, std::strtod(sig, nullptr), 2);
        name += 'm';
        if (pointBlock(name, "#depthStyle", label.x, label.y))
            ++r.depthPoints;
        else
            ++r.skipped;
    }

    if (fixEasting != 0 || fixNorthing != 0) {
        std::string vessel = "<coordinates>";
        // Comes last because it was collected last. A vessel position that cannot be converted is
        // left out without raising r.skipped.
        if (tuple(fixEasting, fixNorthing, vessel)) {
            vessel += "</coordinates>";
            Line(out, "<Placemark>");
            Line(out, "<name>Vessel</name>");
            Line(out, std::string("<Style><IconStyle><Icon><href>") + kIconHost +
                          "/mapfiles/kml/shapes/sailing.png</href></Icon></IconStyle></Style>");
            Line(out, "<Point>");
            Line(out, vessel);
            Line(out, "</Point>");
            Line(out, "</Placemark>");
        }
    }
    Line(out, "</Document>");
    Line(out, "</kml>");
    return r;
}

}  // namespace nvs
