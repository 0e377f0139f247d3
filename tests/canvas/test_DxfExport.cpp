// R12 DXF export, read back by independent readers (ezdxf with its audit, GDAL's ogrinfo)
// and by our own importer.
#include <gtest/gtest.h>

#include <QFile>

#include "MapFileTestHelpers.h"
#include "canvas/CanvasModel.h"
#include "canvas/DxfExporter.h"
#include "canvas/DxfImporter.h"

using namespace nvs;
using namespace nvs::test;

namespace {

// ezdxf loads the file, audits it and lists what it found, one line per entity:
// type|layer|coordinates|text, coordinates rounded to millimetres.
const char* kEzdxfDump = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print('version', doc.dxfversion, 'encoding', doc.encoding, 'errors', len(auditor.errors))
for e in auditor.errors: print('AUDIT', e)
# ezdxf adds its own "Defpoints" layer to every document it loads.
print('layers', ','.join(sorted(l.dxf.name for l in doc.layers if l.dxf.name != 'Defpoints')))
def f(v): return '%.3f' % v
for e in doc.modelspace():
    t = e.dxftype(); lay = e.dxf.layer
    if t == 'LINE': c = [e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y]; txt = ''
    elif t == 'CIRCLE': c = [e.dxf.center.x, e.dxf.center.y, e.dxf.radius]; txt = ''
    elif t == 'POINT': c = [e.dxf.location.x, e.dxf.location.y]; txt = ''
    elif t == 'TEXT': c = [e.dxf.insert.x, e.dxf.insert.y, e.dxf.height, e.dxf.rotation]; txt = e.dxf.text
    elif t == 'POLYLINE':
        c = [v for p in e.points() for v in (p.x, p.y)]; txt = 'closed' if e.is_closed else 'open'
    else: c = []; txt = '?'
    print(t + '|' + lay + '|' + ' '.join(f(v) for v in c) + '|' + txt)
)PY";

// Adds twelve shapes, of which ten are expected in the file: the spline and the hidden line drop
// out. The tests below compare exact counts, names and order against this sample, so a shape added
// or moved here changes their expected values too.
void BuildExportSample(CanvasModel& c) {
    const int vessel = c.AddLayer("~~Norvik Vessel");
    const int coast = c.AddLayer("Kıyı çizgisi");
    const int lines = c.AddLayer("Runlines");
    const int clash = c.AddLayer("runlines");  // cleans to the same R12 name
    c.AddLine(500000.25, 4500000.5, 500100.75, 4500050.125, lines);
    c.AddLine(1, 2, 3, 4, clash);
    // The last argument picks the kind of polyline: 1 is expected back closed, 0 open, and 3 is
    // the spline further down.
    c.AddPolyline({{0, 0}, {10, 0}, {10, 10}}, coast, 1);
    c.AddPolyline({{5, 5}, {6, 7}}, vessel, 0);
    // Comes back as a closed POLYLINE through the four corners, starting at (10, 20).
    c.AddRectangle(10, 20, 30, 40, coast);
    c.AddCircle(100, 200, 12.5, lines);
    // The box runs 0 to 20 by 0 to 60, so the centre is (10, 30), and the half axes 10 and 30
    // average to the radius 20.
    c.AddEllipse(0, 0, 20, 60, lines);  // circle of radius 20
    c.AddPoint(-5.5, 7.25, lines);
    const int t = c.AddText(coast, "Şamandıra İğne ğüşıöç €", 50, 60, 0);
    dynamic_cast<TNText*>(c.ShapeById(t))->SetAngle(45);
    const int t0 = c.AddText(lines, "size zero", 1, 1, 0);
    // A size of zero still has to give a usable text height; the readers expect 2.5 for it.
    dynamic_cast<TNText*>(c.ShapeById(t0))->SetFontSize(0);
    c.AddPolyline({{0, 0}, {5, 8}, {10, 0}}, lines, 3);  // spline: not written
    const int hidden = c.AddLine(7, 7, 8, 8, lines);
    // Hidden shapes are not exported, so no LINE from 7,7 to 8,8 may turn up in the lists below.
    c.ShapeById(hidden)->Visible = false;
    c.SetWorldWindow(-100, 4500200, 500200, -100);
}

TEST(DxfExport, EzdxfReadsAuditCleanWithSameEntities) {
    const QString dir = MakeTempDir("dxfexport");
    CanvasModel c;
    BuildExportSample(c);
    const QString path = dir + "/out.dxf";
    ASSERT_TRUE(DxfExporter::ExportDXF(c, U8(path)));
    const PeerResult r = RunPython(kEzdxfDump, {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::vector<std::string> lines;
    for (const QString& l : r.out.split('\n', Qt::SkipEmptyParts)) lines.push_back(U8(l));
    ASSERT_GE(lines.size(), 3u);
    // AC1009 is the version mark of R12. An audit error would raise the count here and also push
    // the layer list off the next line.
    EXPECT_EQ(lines[0], "version AC1009 encoding cp1254 errors 0") << r.out.toStdString();
    // Python sorts by code point, so the underscore name comes after the capitals. The second of
    // the two clashing layers gets the suffix _2.
    EXPECT_EQ(lines[1], "layers 0,KIYI_CIZGISI,RUNLINES,RUNLINES_2,__NORVIK_VESSEL") << r.out.toStdString();
    const std::vector<std::string> expected = {
        "LINE|RUNLINES|500000.250 4500000.500 500100.750 4500050.125|",
        "LINE|RUNLINES_2|1.000 2.000 3.000 4.000|",
        "POLYLINE|KIYI_CIZGISI|0.000 0.000 10.000 0.000 10.000 10.000|closed",
        "POLYLINE|__NORVIK_VESSEL|5.000 5.000 6.000 7.000|open",
        "POLYLINE|KIYI_CIZGISI|10.000 20.000 30.000 20.000 30.000 40.000 10.000 40.000|closed",
        "CIRCLE|RUNLINES|100.000 200.000 12.500|",
        "CIRCLE|RUNLINES|10.000 30.000 20.000|",
        "POINT|RUNLINES|-5.500 7.250|",
        "TEXT|KIYI_CIZGISI|50.000 60.000 10.000 45.000|Şamandıra İğne ğüşıöç €",
        "TEXT|RUNLINES|1.000 1.000 2.500 0.000|size zero",
    };
    // Compares everything after the two heading lines at once, so a missing, extra or reordered
    // entity fails as well as a wrong coordinate.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), expected) << r.out.toStdString();
}

TEST(DxfExport, OgrinfoFindsTheSameFeatures) {
    const QString dir = MakeTempDir("dxfexport");
    CanvasModel c;
    BuildExportSample(c);
    const QString path = dir + "/out.dxf";
    ASSERT_TRUE(DxfExporter::ExportDXF(c, U8(path)));
    const PeerResult r = RunPeer("ogrinfo", {"-ro", "-al", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // GDAL can report a problem on stderr and still exit with 0, so the exit code alone is not
    // enough.
    EXPECT_FALSE(r.err.contains("ERROR")) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Feature Count: 10")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Layer (String) = KIYI_CIZGISI"));
    EXPECT_TRUE(r.out.contains("Layer (String) = __NORVIK_VESSEL"));
    EXPECT_TRUE(r.out.contains("Text (String) = Şamandıra İğne ğüşıöç €")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("LINESTRING Z (500000.25 4500000.5 0,500100.75 4500050.125 0)"));
    // The closed rectangle shows up as a line string whose fifth point repeats the first.
    EXPECT_TRUE(r.out.contains("LINESTRING Z (10 20 0,30 20 0,30 40 0,10 40 0,10 20 0)"));
    EXPECT_TRUE(r.out.contains("POINT Z (-5.5 7.25 0)"));
    // One line, two circles, one point and one text. The newline in the pattern keeps RUNLINES_2
    // from being counted.
    EXPECT_EQ(r.out.count("Layer (String) = RUNLINES\n"), 5);
}

TEST(DxfExport, FileLayoutAndEmptyCanvas) {
    const QString dir = MakeTempDir("dxfexport");
    CanvasModel c;
    const std::string text = DxfExporter::Format(c);
    // The first LF must stand one place after the start of the first CR LF, so no bare LF comes
    // before it.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // CR LF throughout
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    // Group codes are padded to three columns, hence the two blanks before the 3.
    EXPECT_NE(text.find("$DWGCODEPAGE\r\n  3\r\nANSI_1254\r\n"), std::string::npos);
    EXPECT_NE(text.find("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"), std::string::npos);
    ASSERT_TRUE(DxfExporter::ExportDXF(c, U8(dir + "/empty.dxf")));
    const PeerResult r = RunPython(kEzdxfDump, {dir + "/empty.dxf"});
    // value(0) gives an empty string when the script printed nothing, so a failed run shows as a
    // mismatch with stderr attached instead of an index out of range.
    EXPECT_EQ(U8(r.out.split('\n', Qt::SkipEmptyParts).value(0)), "version AC1009 encoding cp1254 errors 0")
        << r.out.toStdString() << r.err.toStdString();
    // A path that cannot be written is reported through the return value.
    EXPECT_FALSE(DxfExporter::ExportDXF(c, U8(dir + "/no/such/folder/x.dxf")));
}

// Cleaning turns letters to capitals, Turkish ones to their plain Latin forms, and other
// characters outside the permitted set to one underscore each, counted by character and not by
// UTF-8 byte: two Chinese characters give two underscores. Forty digits are cut to 31, the R12
// limit.
TEST(DxfExport, LayerNamesCleaned) {
    struct Row {
        const char* name;
        const char* clean;
    } rows[] = {
        {"~~Norvik Vessel", "__NORVIK_VESSEL"},
        {"Kıyı çizgisi", "KIYI_CIZGISI"},
        {"İŞĞÜÖÇ", "ISGUOC"},
        {"a/b:c*d", "A_B_C_D"},
        {"$ok-name_1", "$OK-NAME_1"},
        {"中文", "__"},
        {"", "LAYER"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
    };
    for (const Row& r : rows) EXPECT_EQ(DxfExporter::CleanLayerName(r.name), r.clean) << r.name;
}

TEST(DxfExport, TurkishTextSurvivesExportAndImport) {
    const QString dir = MakeTempDir("dxfexport");
    CanvasModel c;
    BuildExportSample(c);
    // A character Windows-1254 lacks travels as the \U+XXXX escape and comes back too.
    c.AddText(0, "Liman 中", 3, 3, 0);
    ASSERT_TRUE(DxfExporter::ExportDXF(c, U8(dir + "/round.dxf")));
    // The file holds the escape as plain ASCII, a backslash followed by U+4E2D, and the value ends
    // right after it.
    EXPECT_TRUE(ReadAll(dir + "/round.dxf").contains("Liman \\U+4E2D\r\n"));
    CanvasModel back;
    DxfImporter importer;
    ASSERT_TRUE(importer.ImportDXF(back, U8(dir + "/round.dxf")));
    std::vector<std::string> texts;
    // Walks all shapes and keeps those for which GetText succeeds, in the order the import made
    // them.
    for (int n : back.GetShapeNumbers()) {
        double x, y;
        std::string t;
        if (back.GetText(n, x, y, t)) texts.push_back(t);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Şamandıra İğne ğüşıöç €", "size zero", "Liman 中"}));
    // The sample's ten exported shapes plus the text added here; the target canvas started empty,
    // so nothing else is counted.
    EXPECT_EQ(back.ShapeCount(), 11);
}

}  // namespace
