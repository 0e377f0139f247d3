/*
 * Turns the canvas's shapes into the text of a DXF drawing and hands it to disk in one piece. The
 * text grows in a single buffer as pairs of group code and value, so the order of the calls is the
 * order of the file. The shapes are walked twice in the same order: the first walk settles a layer
 * name for each layer id, because the layer table stands before the entities, and the second
 * writes the visible shapes under those names.
 */
#include "canvas/DxfExporter.h"

#include "platform/WholeFile.h"


#include <cctype>
#include <cmath>
#include <set>
#include <unordered_map>

#include "canvas/CanvasModel.h"
#include "canvas/CodePage.h"
#include "canvas/DrawingText.h"

namespace nvs {

namespace {

constexpr size_t kMaxR12Name = 31;

class Writer {
public:
    // The value must hold no line break, since a line end closes the pair and the reader would
    // take the rest as the next group code. Codes are padded to three columns: 0 becomes two
    // spaces and "0", 62 one space and "62".
    void Pair(int code, std::string_view value) {
        char buf[16];
        const int n = std::snprintf(buf, sizeof buf, "%3d", code);
        out.append(buf, static_cast<size_t>(n));
        out += "\r\n";
        out += value;
        out += "\r\n";
    }
    void Real(int code, double v) {
        std::string s;
        DrawingText::AppendReal(s, v);
        Pair(code, s);
    }
    void Zero(int code) { Pair(code, "0.0"); }
    std::string out;
};

// Latin letters with Turkish marks, by their UTF-8 spelling.
const struct {
    // Both cases are listed because toupper is applied to ASCII bytes alone; the replacement is
    // therefore already upper case.
    std::string_view utf8;
    char plain;
} kTransliterate[] = {{"ç", 'C'}, {"Ç", 'C'}, {"ğ", 'G'}, {"Ğ", 'G'}, {"ı", 'I'}, {"İ", 'I'}, {"ö", 'O'},
                      {"Ö", 'O'}, {"ş", 'S'}, {"Ş", 'S'}, {"ü", 'U'}, {"Ü", 'U'}, {"â", 'A'}, {"Â", 'A'},
                      {"î", 'I'}, {"Î", 'I'}, {"û", 'U'}, {"Û", 'U'}};

// A TEXT has no inline formatting: its backslashes are read as they stand, except where one
// begins a "\U+XXXX" escape (how characters outside the code page travel), so a backslash
// there is written as the escape "\U+005C": the text comes back as it was. So does a
// percent sign next to another: "%%d", "%%p" and "%%c" are the codes of the degree,
// plus-minus and diameter signs, and each such percent sign is written as "%%%", the code of
// a percent sign.
std::string TextValue(const std::string& utf8) {
    std::string s;
    s.reserve(utf8.size() + 8);
    // The cast keeps bytes above 0x7F from reaching isxdigit as negative values, which is
    // undefined.
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            s += ' ';  // group values end at the line: a control character would cut it
        } else if (c == '\\' && i + 6 < utf8.size() && (utf8[i + 1] == 'U' || utf8[i + 1] == 'u') && utf8[i + 2] == '+' &&
                   hex(utf8[i + 3]) && hex(utf8[i + 4]) && hex(utf8[i + 5]) && hex(utf8[i + 6])) {
            s += "\\U+005C";
        } else if (c == '%' && ((i + 1 < utf8.size() && utf8[i + 1] == '%') || (i > 0 && utf8[i - 1] == '%'))) {
            s += "%%%";
        } else {
            s += c;
        }
    }
    // The conversion comes last: done earlier, the escapes it makes for characters outside the
    // code page would look like typed ones and have their own backslash escaped.
    return CodePage::FromUtf8(s, TextCodePage::Windows1254);
}

// Asked before an entity's first pair is written, so that a shape with a NaN or an infinity is
// left out whole instead of leaving half a record.
bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

void Vertex(Writer& w, const std::string& layer, double x, double y) {
    w.Pair(0, "VERTEX");
    w.Pair(8, layer);
    w.Real(10, x);
    w.Real(20, y);
    w.Zero(30);
}

}  // namespace

std::string DxfExporter::CleanLayerName(const std::string& utf8) {
    std::string out;
    size_t i = 0;
    // Each pass adds exactly one ASCII character, so the limit in bytes is also one in characters.
    // "Yol Çizgi" gives "YOL_CIZGI".
    while (i < utf8.size() && out.size() < kMaxR12Name) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (std::isalnum(c) || c == '$' || c == '-' || c == '_')
                out += static_cast<char>(std::toupper(c));
            else
                out += '_';
            ++i;
            continue;
        }
        bool done = false;
        for (const auto& t : kTransliterate) {
            // At the end of the text compare takes just the bytes that are left, so a sequence cut
            // short matches no entry.
            if (utf8.compare(i, t.utf8.size(), t.utf8) == 0) {
                out += t.plain;
                i += t.utf8.size();
                done = true;
                break;
            }
        }
        if (done) continue;
        // Any other character: one '_' for the whole UTF-8 sequence.
        out += '_';
        // The first byte is stepped over whatever it is, so a stray continuation byte cannot stall
        // the loop.
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    if (out.empty()) out = "LAYER";
    return out;
}

std::string DxfExporter::Format(const CanvasModel& canvas) {
    Writer w;
    // A rough guess that saves reallocations; the buffer still grows if it is too low.
    w.out.reserve(256 + static_cast<size_t>(canvas.ShapeCount()) * 120);
    w.Pair(0, "SECTION");
    w.Pair(2, "HEADER");
    w.Pair(9, "$ACADVER");
    w.Pair(1, "AC1009");
    w.Pair(9, "$DWGCODEPAGE");
    // Must agree with the code page TextValue converts to.
    w.Pair(3, "ANSI_1254");
    w.Pair(9, "$INSBASE");
    w.Zero(10); w.Zero(20); w.Zero(30);
    w.Pair(9, "$EXTMIN");
    w.Real(10, canvas.ViewLeft); w.Real(20, canvas.ViewBottom); w.Zero(30);
    w.Pair(9, "$EXTMAX");
    w.Real(10, canvas.ViewRight); w.Real(20, canvas.ViewTop); w.Zero(30);
    w.Pair(0, "ENDSEC");

    // Layers in order of first use; every name a valid, distinct R12 name. "0" always exists
    // and carries shapes whose layer id names no layer.
    std::unordered_map<int, std::string> names;
    std::vector<std::string> table{"0"};
    std::set<std::string> taken{"0"};
    for (const TNShape* s : canvas.Shapes().Order()) {
        // Hidden shapes are not skipped here, so a layer holding nothing else is still listed in
        // the table.
        if (names.count(s->LayerId)) continue;
        const TNLayer* l = canvas.LayerById(s->LayerId);
        if (!l) {
            names[s->LayerId] = "0";
            continue;
        }
        // Without this case the name would clash with the "0" already in taken and come out as
        // "0_2".
        if (l->Name == "0") {
            names[s->LayerId] = "0";
            continue;
        }
        const std::string base = CleanLayerName(l->Name);
        std::string name = base;
        // The base is shortened to make room for the suffix: "_2" leaves 29 characters of it,
        // "_10" leaves 28. Each candidate is looked up again, as another layer may already own
        // "YOL_2".
        for (int n = 2; taken.count(name); ++n) {
            const std::string suffix = "_" + std::to_string(n);
            name = base.substr(0, kMaxR12Name - suffix.size()) + suffix;
        }
        taken.insert(name);
        names[s->LayerId] = name;
        table.push_back(name);
    }

    w.Pair(0, "SECTION");
    w.Pair(2, "TABLES");
    w.Pair(0, "TABLE");
    w.Pair(2, "LTYPE");
    w.Pair(70, "1");
    w.Pair(0, "LTYPE");
    w.Pair(2, "CONTINUOUS");
    w.Pair(70, "0");
    w.Pair(3, "Solid line");
    w.Pair(72, "65");
    w.Pair(73, "0");
    w.Pair(40, "0.0");
    w.Pair(0, "ENDTAB");
    w.Pair(0, "TABLE");
    w.Pair(2, "LAYER");
    // The count includes layer "0", which is in the table from the start.
    w.Pair(70, std::to_string(table.size()));
    for (const std::string& name : table) {
        w.Pair(0, "LAYER");
        w.Pair(2, name);
        w.Pair(70, "0");
        w.Pair(62, "7");
        w.Pair(6, "CONTINUOUS");
    }
    w.Pair(0, "ENDTAB");
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "ENTITIES");
    for (const TNShape* s : canvas.Shapes().Order()) {
        if (!s->Visible) continue;
        // The first walk entered every layer id in this list, so the lookup finds a name; an id
        // missed there would silently get an empty one.
        const std::string& layer = names[s->LayerId];
        // ShapeType picks the case and dynamic_cast confirms the class; a break before the first
        // pair leaves the shape out.
        switch (s->ShapeType) {
            case ShapeRectangle: {
                auto* r = dynamic_cast<const TNRectangle*>(s);
                if (!r || !Finite({r->X1, r->Y1, r->X2, r->Y2})) break;
                w.Pair(0, "POLYLINE");
                w.Pair(8, layer);
                w.Pair(66, "1");
                // Marks the polyline closed, so the side from the fourth corner back to the first
                // needs no fifth vertex. The corners must go round the rectangle, or its sides
                // would cross.
                w.Pair(70, "1");
                Vertex(w, layer, r->X1, r->Y1);
                Vertex(w, layer, r->X2, r->Y1);
                Vertex(w, layer, r->X2, r->Y2);
                Vertex(w, layer, r->X1, r->Y2);
                w.Pair(0, "SEQEND");
                w.Pair(8, layer);
                break;
            }
            case ShapeLine: {
                auto* l = dynamic_cast<const TNLine*>(s);
                if (!l || !Finite({l->X1, l->Y1, l->X2, l->Y2})) break;
                w.Pair(0, "LINE");
                w.Pair(8, layer);
                w.Real(10, l->X1); w.Real(20, l->Y1); w.Zero(30);
                w.Real(11, l->X2); w.Real(21, l->Y2); w.Zero(31);
                break;
            }
            case ShapePolyline:
            case ShapePolygon: {
                auto* p = dynamic_cast<const TNPolyline*>(s);
                if (!p || p->Vertices.empty()) break;
                bool finite = true;
                // All vertices are tested before POLYLINE is written: one bad vertex drops the
                // whole shape.
                for (const TNVertex& v : p->Vertices) finite = finite && Finite({v.x, v.y});
                if (!finite) break;
                w.Pair(0, "POLYLINE");
                w.Pair(8, layer);
                w.Pair(66, "1");
                // The Closed field decides this for polygons as well, not the shape type.
                w.Pair(70, p->Closed == 1 ? "1" : "0");
                for (const TNVertex& v : p->Vertices) Vertex(w, layer, v.x, v.y);
                w.Pair(0, "SEQEND");
                w.Pair(8, layer);
                break;
            }
            case ShapeText: {
                auto* t = dynamic_cast<const TNText*>(s);
                if (!t || !Finite({t->X, t->Y, t->FontSize(), t->Angle()})) break;
                w.Pair(0, "TEXT");
                w.Pair(8, layer);
                w.Real(10, t->X); w.Real(20, t->Y); w.Zero(30);
                // A zero or negative size is written as 2.5, the height the importer also falls
                // back to.
                w.Real(40, t->FontSize() > 0 ? t->FontSize() : 2.5);
                w.Pair(1, TextValue(t->Text()));
                if (t->Angle() != 0) w.Real(50, t->Angle());
                break;
            }
            case ShapePoint: {
                auto* p = dynamic_cast<const TNPoint*>(s);
                if (!p || !Finite({p->X, p->Y})) break;
                w.Pair(0, "POINT");
                w.Pair(8, layer);
                w.Real(10, p->X); w.Real(20, p->Y); w.Zero(30);
                break;
            }
            case ShapeCircle: {
                auto* c = dynamic_cast<const TNCircle*>(s);
                if (!c || !Finite({c->CX, c->CY, c->Radius})) break;
                w.Pair(0, "CIRCLE");
                w.Pair(8, layer);
                w.Real(10, c->CX); w.Real(20, c->CY); w.Zero(30);
                w.Real(40, c->Radius);
                break;
            }
            case ShapeEllipse: {
                // R12 has no ellipse entity, so a circle stands in, centred in the box with the
                // mean of the two half axes as radius. A box from (0, 0) to (10, 6) gives centre
                // (5, 3) and radius (5 + 3) / 2 = 4. The corners may come in either order, hence
                // fabs.
                auto* e = dynamic_cast<const TNEllipse*>(s);
                if (!e || !Finite({e->X1, e->Y1, e->X2, e->Y2})) break;
                w.Pair(0, "CIRCLE");
                w.Pair(8, layer);
                w.Real(10, (e->X1 + e->X2) / 2); w.Real(20, (e->Y1 + e->Y2) / 2); w.Zero(30);
                w.Real(40, (std::fabs(e->X2 - e->X1) / 2 + std::fabs(e->Y2 - e->Y1) / 2) / 2);
                break;
            }
            default:
                break;
        }
    }
    w.Pair(0, "ENDSEC");
    w.Pair(0, "EOF");
    // A member of a local object is not moved on return by itself; without std::move the whole
    // text would be copied.
    return std::move(w.out);
}

// The text is complete before the file is touched, so running out of memory in Format returns
// false with the target as it was. A failed write returns false too, and the caller cannot tell
// the two apart.
bool DxfExporter::ExportDXF(const CanvasModel& canvas, const std::string& fileName) {
    std::string bytes;
    try {
        bytes = Format(canvas);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return WriteWholeFile(fileName, bytes);
}

}  // namespace nvs
