// A mixed drawing written by ezdxf with numbers of every shape ezdxf writes (17 digits,
// negatives, exponents, survey-sized coordinates) and the listing ezdxf itself reads back
// from it: the canvas must hold exactly those shapes, with every number read to the same
// double, whatever the line endings and padding of the file.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "MapFileTestHelpers.h"
#include "canvas/CanvasModel.h"
#include "canvas/DxfImporter.h"
#include "canvas/DxfReader.h"
#include "canvas/MapLimits.h"
#include "platform/MessageSink.h"

using namespace nvs;
using namespace nvs::test;

namespace {

// argv: path. Writes the drawing, then prints one line per shape the import should make,
// from what ezdxf reads back: kind, colour index (-1 none), numbers as repr, text last.
const char* kMixed = R"PY(
import sys, random, ezdxf
path = sys.argv[1]
random.seed(8)
def num(i):
    k = i % 7
    if k == 0: return random.uniform(-1e6, 1e6)
    if k == 1: return round(random.uniform(400000, 600000), 3)
    if k == 2: return float(random.randint(-50, 50))
    if k == 3: return random.uniform(-1, 1) * 1e-7
    if k == 4: return random.uniform(4e6, 5e6)
    if k == 5: return random.uniform(-1, 1) * 1e17
    return round(random.uniform(-100, 100), 1)
doc = ezdxf.new('R2010')
for name, colour in (('KIYI', 3), ('DERINLIK', 5), ('Plan 1', 7)):
    doc.layers.add(name, color=colour)
msp = doc.modelspace()
n = 0
texts = ['12.5', 'Şamandıra İğne', '\\A1;\\PHead line', '-3.25 m']
for i in range(400):
    n += 1
    kind = i % 6
    layer = ('KIYI', 'DERINLIK', 'Plan 1', '0')[i % 4]
    colour = (256, 1, 0, 42, 7)[i % 5]
    a = dict(layer=layer, color=colour)
    if kind == 0: msp.add_line((num(n), num(n + 1)), (num(n + 2), num(n + 3)), dxfattribs=a)
    elif kind == 1: msp.add_circle((num(n), num(n + 4)), abs(num(n + 6)), dxfattribs=a)
    elif kind == 2: msp.add_lwpolyline([(num(n + k), num(n + k + 3)) for k in range(2 + i % 9)], close=i % 4 == 2, dxfattribs=a)
    elif kind == 3: msp.add_arc((num(n + 1), num(n + 2)), abs(num(n + 6)) + 1, random.uniform(0, 360), random.uniform(0, 360), dxfattribs=a)
    elif kind == 4:
        a.update(insert=(num(n), num(n + 1)), rotation=random.uniform(0, 360))
        if i % 12 == 4: msp.add_mtext(texts[i % 4], dxfattribs=dict(a, char_height=0.5 + i % 4))
        else: msp.add_text(texts[i % 4], dxfattribs=dict(a, height=0.5 + i % 4))
    else: msp.add_point((num(n), num(n + 2)), dxfattribs=a)
doc.saveas(path)
for e in ezdxf.readfile(path).modelspace():
    t = e.dxftype()
    c = e.dxf.color if e.dxf.hasattr('color') else -1
    if t == 'LINE': v = ['L', c, e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y]
    elif t == 'CIRCLE': v = ['C', c, e.dxf.center.x, e.dxf.center.y, e.dxf.radius]
    elif t == 'LWPOLYLINE':
        v = ['P', c, int(e.closed), len(e)]
        for x, y in e.get_points('xy'): v += [x, y]
    elif t == 'ARC': v = ['A', c, e.dxf.center.x, e.dxf.center.y, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle]
    elif t in ('TEXT', 'MTEXT'): v = ['T', c, e.dxf.insert.x, e.dxf.insert.y, e.dxf.char_height if t == 'MTEXT' else e.dxf.height, e.dxf.rotation]
    elif t == 'POINT': v = ['Q', c, e.dxf.location.x, e.dxf.location.y]
    else: continue
    print(' '.join(repr(x) if isinstance(x, float) else str(x) for x in v))
)PY";

// The same drawing with CR LF line ends and group codes right-aligned in three columns, as
// older CAD programs write them.
QByteArray Padded(const QByteArray& lf) {
    QByteArray out;
    const QList<QByteArray> lines = lf.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty()) break;
        QByteArray l = lines[i];
        if (i % 2 == 0) l = l.trimmed().rightJustified(3, ' ');
        out += l + "\r\n";
    }
    return out;
}

double Parse(const std::string& s) { return std::stod(s); }  // Python's repr round-trips

TEST(DxfImportMixed, HoldsExactlyWhatEzdxfReads) {
    const QString dir = MakeTempDir("dxfmixed");
    const QString path = dir + "/mixed.dxf";
    const PeerResult r = RunPython(kMixed, {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QDir().mkpath(dir + "/padded");
    WriteAll(dir + "/padded/mixed.dxf", Padded(ReadAll(path)));

    CanvasModel c;
    DxfImporter importer;
    MessageSink::ClearRecorded();
    ASSERT_TRUE(importer.ImportDXF(c, U8(path)));
    const QStringList said = MessageSink::RecordedTexts();
    const int layer = importer.GetDxfLayerId();
    const TColor layerColour = c.GetLayerColor(layer);
    EXPECT_EQ(layerColour, 0xFFFFFFu);  // the last table entry with a colour: 'Plan 1', 7
    const std::vector<int> numbers = c.GetLayerShapeNumbers(layer);

    std::istringstream listing(r.out.toStdString());
    std::string line;
    size_t at = 0;
    int kinds[6] = {};
    // Numbers of up to 1e17 reach past the map's limit of coordinates: the entities whose
    // shapes do (positions, a circle's radius, a text's height; polyline vertices as the map
    // holds them, in single precision) are skipped and counted.
    const auto within = [](double v) { return std::fabs(v) <= MapLimits::kMaxCoordinate; };
    const auto vertexWithin = [&](double v) { return within(static_cast<float>(v)); };
    long long beyond = 0;
    while (std::getline(listing, line)) {
        if (line.empty()) continue;
        SCOPED_TRACE(line);
        std::istringstream in(line);
        std::string kind, word;
        int aci = -1;
        in >> kind >> aci;
        std::vector<double> v;
        while (in >> word) v.push_back(Parse(word));
        bool inside = true;
        if (kind == "L" || kind == "Q") {
            for (double x : v) inside = inside && within(x);
        } else if (kind == "C") {
            inside = within(v[0]) && within(v[1]) && within(v[2]);
        } else if (kind == "P") {
            for (size_t k = 2; k < v.size(); ++k) inside = inside && vertexWithin(v[k]);
        } else if (kind == "A") {
            double sweep = v[4] - v[3];
            if (sweep < 0) sweep += 360;
            for (int k = 0; k <= 20; ++k) {
                const double a = (v[3] + sweep * k / 20) * M_PI / 180;
                inside = inside && vertexWithin(v[0] + v[2] * std::cos(a)) && vertexWithin(v[1] + v[2] * std::sin(a));
            }
        } else if (kind == "T") {
            inside = within(v[0]) && within(v[1]) && within(v[2]);
        }
        if (!inside) {
            ++beyond;
            ++kinds[std::string("LCPATQ").find(kind[0])];
            continue;
        }
        ASSERT_LT(at, numbers.size());
        const int n = numbers[at++];
        const TColor own = AciToColor(aci) == -1 ? layerColour : static_cast<TColor>(AciToColor(aci));
        if (kind == "L") {
            ++kinds[0];
            double x1, y1, x2, y2;
            ASSERT_TRUE(c.GetLineEnds(n, x1, y1, x2, y2));
            EXPECT_EQ(x1, v[0]); EXPECT_EQ(y1, v[1]); EXPECT_EQ(x2, v[2]); EXPECT_EQ(y2, v[3]);
            EXPECT_EQ(c.GetShapePenColor(n), own);
        } else if (kind == "C") {
            ++kinds[1];
            const auto* circle = dynamic_cast<const TNCircle*>(c.ShapeById(n));
            ASSERT_NE(circle, nullptr);
            EXPECT_EQ(circle->CX, v[0]); EXPECT_EQ(circle->CY, v[1]); EXPECT_EQ(circle->Radius, v[2]);
            EXPECT_EQ(c.GetShapePenColor(n), own);
        } else if (kind == "P") {
            ++kinds[2];
            EXPECT_EQ(c.GetShapeType(n), v[0] != 0 ? ShapePolygon : ShapePolyline);
            ASSERT_EQ(c.GetPolylineCount(n), static_cast<int>(v[1]));
            for (int k = 0; k < c.GetPolylineCount(n); ++k) {
                EXPECT_EQ(c.GetPolylineX(n, k), v[2 + 2 * k]);
                EXPECT_EQ(c.GetPolylineY(n, k), v[3 + 2 * k]);
            }
            EXPECT_EQ(c.GetShapePenColor(n), own);
        } else if (kind == "A") {
            ++kinds[3];
            ASSERT_EQ(c.GetPolylineCount(n), 21);
            double sweep = v[4] - v[3];
            if (sweep < 0) sweep += 360;
            for (int k = 0; k <= 20; ++k) {
                const double a = (v[3] + sweep * k / 20) * M_PI / 180;
                const double tol = 1e-9 * (std::fabs(v[0]) + std::fabs(v[1]) + v[2] + 1);
                EXPECT_NEAR(c.GetPolylineX(n, k), v[0] + v[2] * std::cos(a), tol);
                EXPECT_NEAR(c.GetPolylineY(n, k), v[1] + v[2] * std::sin(a), tol);
            }
        } else if (kind == "T") {
            ++kinds[4];
            const auto* text = dynamic_cast<const TNText*>(c.ShapeById(n));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->X, v[0]); EXPECT_EQ(text->Y, v[1]);
            EXPECT_EQ(text->FontSize(), v[2]);
            EXPECT_EQ(text->Angle(), v[3]);
            EXPECT_EQ(text->PenColor(), layerColour);  // texts always take the layer's colour
            EXPECT_FALSE(text->Text().empty());
        } else if (kind == "Q") {
            ++kinds[5];
            double x, y;
            ASSERT_TRUE(c.GetPointXY(n, x, y));
            EXPECT_EQ(x, v[0]); EXPECT_EQ(y, v[1]);
        }
    }
    EXPECT_EQ(at, numbers.size());
    for (int k : kinds) EXPECT_GT(k, 40);
    ASSERT_GT(beyond, 0);
    ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("%1 entities of %2 lie beyond the map's limit of 1e15 and were skipped "
                                                  "(the first is at line ")
                                       .arg(beyond)
                                       .arg(path)))
        << said[0].toStdString();

    // The texts, decoded and stripped of their codes, in file order.
    std::vector<std::string> texts;
    for (int n : numbers)
        if (const auto* t = dynamic_cast<const TNText*>(c.ShapeById(n))) texts.push_back(t->Text());
    ASSERT_GE(texts.size(), 4u);
    // The third is only ever a TEXT, which has no inline codes: its backslashes stand as
    // written, as ezdxf's plain text of a TEXT has them.
    const std::vector<std::string> first = {"12.5", "Şamandıra İğne", "\\A1;\\PHead line", "-3.25 m"};
    for (const std::string& t : texts) EXPECT_NE(std::find(first.begin(), first.end(), t), first.end()) << t;

    CanvasModel padded;
    DxfImporter other;
    ASSERT_TRUE(other.ImportDXF(padded, U8(dir + "/padded/mixed.dxf")));
    EXPECT_TRUE(Fingerprint(padded) == Fingerprint(c));
}

// Numbers are read as atof reads them (the leading number; 0 when none, and 0 for values
// no double holds), correctly rounded like strtod for every decimal a file may hold.
TEST(DxfReader, NumbersReadAsAtof) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5}, {"  -2.25 \t", -2.25}, {"+3", 3}, {"1.", 1}, {".5", 0.5}, {"-.5", -0.5},
        {"1e3", 1000}, {"1E+03", 1000}, {"2.5e-3", 0.0025}, {"00012.50", 12.5}, {"1.2.3", 1.2},
        {"1.5abc", 1.5}, {"1x", 1}, {"abc", 0}, {"", 0}, {"-", 0}, {"1e999", 0}, {"nan", 0},
        {"inf", 0}, {"0x10", 0}, {"1e-400", 0},
        {"0.1", std::strtod("0.1", nullptr)},
        {"500000.123456789", std::strtod("500000.123456789", nullptr)},
        {"0.30000000000000004", std::strtod("0.30000000000000004", nullptr)},
        {"9007199254740993", std::strtod("9007199254740993", nullptr)},
        {"4503599627370497.5", std::strtod("4503599627370497.5", nullptr)},
        {"12345678901234567890", std::strtod("12345678901234567890", nullptr)},
        {"123456789012345678901234", std::strtod("123456789012345678901234", nullptr)},
        {"-4512345.6789012345678", std::strtod("-4512345.6789012345678", nullptr)},
        {"0.0000000000000000000000123", std::strtod("0.0000000000000000000000123", nullptr)},
        {"1234567.0000000000000000001", std::strtod("1234567.0000000000000000001", nullptr)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const std::string text = std::string("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n") + k.text +
                                 "\n 21 \r\n" + k.text + "\n0\nENDSEC\n0\nEOF\n";
        const DxfDrawing d = DxfReader::Read(text);
        ASSERT_EQ(d.entities.size(), 1u);
        EXPECT_EQ(d.entities[0].g[0], k.value);
        EXPECT_EQ(d.entities[0].g[3], k.value);
    }
    // Minus zero stays minus zero, as atof reads it.
    const DxfDrawing d = DxfReader::Read("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n-0\n0\nENDSEC\n");
    ASSERT_EQ(d.entities.size(), 1u);
    EXPECT_TRUE(std::signbit(d.entities[0].g[0]));
}

// Group codes are read as atoi reads the trimmed line, however they are padded.
TEST(DxfReader, GroupCodesReadAsAtoi) {
    struct Case {
        const char* line;
        bool isX;   // read as group 10, the line's x1
        bool zero;  // read as code 0: a record of type "7.5" ends the LINE
    } cases[] = {
        {" 10", true, false}, {"10", true, false}, {"010", true, false}, {"  10  ", true, false},
        {"\t10\r", true, false}, {"10x", true, false}, {"10 20", true, false}, {"1 0", false, false},
        {" -10", false, false}, {"x10", false, true}, {"", false, true}, {"100", false, false},
        {"0000000010", true, false}, {"+10", true, false}, {"99999999999", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        const std::string text = std::string("0\nSECTION\n2\nENTITIES\n  0\nLINE\n") + k.line +
                                 "\n7.5\n 20\n2.5\n  0\nENDSEC\n  0\nEOF\n";
        const DxfDrawing d = DxfReader::Read(text);
        ASSERT_EQ(d.entities.size(), 1u);
        EXPECT_EQ(d.entities[0].g[0], k.isX ? 7.5 : 0.0);
        EXPECT_EQ(d.entities[0].g[1], k.zero ? 0.0 : 2.5);
    }
}

}  // namespace
