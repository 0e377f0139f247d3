// DXF import of files that ezdxf writes at test time (R12 and R2010), into one locked layer;
// re-import replaces; broken files leave the canvas as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <iterator>

#include "MapFileTestHelpers.h"
#include "canvas/CanvasModel.h"
#include "canvas/DxfImporter.h"
#include "canvas/DxfReader.h"
#include "platform/MessageSink.h"

using namespace nvs;
using namespace nvs::test;

namespace {

// argv: version, code page ("" keeps ezdxf's default), path. Prints the colour index of the
// last LAYER table entry as ezdxf wrote it.
const char* kWriter = R"PY(
import sys, ezdxf
ver, cp, path = sys.argv[1], sys.argv[2], sys.argv[3]
doc = ezdxf.new(ver)
if cp: doc.header['$DWGCODEPAGE'] = cp
doc.layers.add('KIYI', color=3)
msp = doc.modelspace()
msp.add_line((0, 0), (10, 5), dxfattribs={'layer': 'KIYI'})
msp.add_line((1, 1), (2, 2), dxfattribs={'color': 1})
msp.add_circle((100, 200), 12.5)
msp.add_arc((0, 0), 10, 0, 90)
if ver == 'R12':
    msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], close=True)
else:
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], close=True)
msp.add_text('Şamandıra İğne ığüşöç', dxfattribs={'insert': (50, 60), 'height': 3.0, 'rotation': 30})
blk = doc.blocks.new('BUOY', base_point=(1, 1))
blk.add_line((1, 1), (3, 1))
blk.add_line((1, 1), (1, 4))
msp.add_blockref('BUOY', (100, 100), dxfattribs={'xscale': 2, 'yscale': 2, 'rotation': 90})
msp.add_blockref('NO_SUCH_BLOCK', (5, 5))
msp.add_point((7, 8))
doc.saveas(path)
last = None
for e in ezdxf.readfile(path).layers: last = e.dxf.color
print(last)
)PY";

struct Written {
    QString path;
    int lastLayerAci = 0;
};

Written WriteWithEzdxf(const QString& dir, const QString& version, const QString& codePage, const QString& name) {
    Written w{dir + "/" + name};
    const PeerResult r = RunPython(kWriter, {version, codePage, w.path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    w.lastLayerAci = r.out.trimmed().toInt();
    return w;
}

bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }

void ExpectSampleShapes(CanvasModel& c, int layer, TColor layerColour) {
    const std::vector<int> n = c.GetLayerShapeNumbers(layer);
    ASSERT_EQ(n.size(), 9u);
    double x1, y1, x2, y2;
    ASSERT_TRUE(c.GetLineEnds(n[0], x1, y1, x2, y2));
    EXPECT_TRUE(Near(x1, 0) && Near(y1, 0) && Near(x2, 10) && Near(y2, 5));
    EXPECT_EQ(c.GetShapePenColor(n[0]), layerColour);  // no colour of its own
    EXPECT_EQ(c.GetShapePenColor(n[1]), 0x0000FFu);    // colour index 1
    EXPECT_EQ(c.GetShapeType(n[2]), ShapeCircle);
    const auto* circle = dynamic_cast<const TNCircle*>(c.ShapeById(n[2]));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->Radius, 12.5);
    // The arc: 21 vertices from 0 to 90 degrees.
    EXPECT_EQ(c.GetShapeType(n[3]), ShapePolyline);
    ASSERT_EQ(c.GetPolylineCount(n[3]), 21);
    EXPECT_NEAR(c.GetPolylineX(n[3], 0), 10, 1e-9);
    EXPECT_NEAR(c.GetPolylineY(n[3], 20), 10, 1e-9);
    EXPECT_NEAR(c.GetPolylineX(n[3], 20), 0, 1e-9);
    EXPECT_EQ(c.GetShapeType(n[4]), ShapePolygon);
    EXPECT_EQ(c.GetPolylineCount(n[4]), 3);
    const auto* text = dynamic_cast<const TNText*>(c.ShapeById(n[5]));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "Şamandıra İğne ığüşöç");
    EXPECT_EQ(text->FontSize(), 3.0);
    EXPECT_EQ(text->Angle(), 30.0);
    EXPECT_EQ(text->VAlign(), 2);
    EXPECT_EQ(text->X, 50.0);
    // The block's two lines, moved off the base point, doubled, turned 90 degrees, placed.
    ASSERT_TRUE(c.GetLineEnds(n[6], x1, y1, x2, y2));
    EXPECT_NEAR(x1, 100, 1e-9); EXPECT_NEAR(y1, 100, 1e-9);
    EXPECT_NEAR(x2, 100, 1e-9); EXPECT_NEAR(y2, 104, 1e-9);
    ASSERT_TRUE(c.GetLineEnds(n[7], x1, y1, x2, y2));
    EXPECT_NEAR(x2, 94, 1e-9); EXPECT_NEAR(y2, 100, 1e-9);
    ASSERT_TRUE(c.GetPointXY(n[8], x1, y1));
    EXPECT_EQ(x1, 7);
    EXPECT_EQ(y1, 8);
}

TEST(DxfImport, EzdxfFilesOfBothReleasesAndCodePages) {
    const QString dir = MakeTempDir("dxfimport");
    struct Row {
        const char* name;
        const char* version;
        const char* codePage;
    } rows[] = {
        {"r12_1254.dxf", "R12", "ANSI_1254"},
        {"r12_1252.dxf", "R12", ""},  // Turkish letters outside 1252 travel as \U+ escapes
        {"r2010.dxf", "R2010", ""},   // UTF-8
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Written w = WriteWithEzdxf(dir, row.version, row.codePage, row.name);
        CanvasModel c;
        c.AddLine(-1, -1, -2, -2, 0);
        DxfImporter importer;
        ASSERT_TRUE(importer.ImportDXF(c, U8(w.path)));
        const int layer = c.FindLayer(std::string("_dxf_") + row.name);
        ASSERT_GT(layer, 0);
        EXPECT_EQ(importer.GetDxfLayerId(), layer);
        EXPECT_TRUE(c.GetLayerLocked(layer));
        EXPECT_TRUE(c.GetLayerVisible(layer));
        EXPECT_EQ(c.GetLayerColor(layer), static_cast<TColor>(AciToColor(w.lastLayerAci)));
        EXPECT_EQ(c.CurrentLayer, layer);
        ExpectSampleShapes(c, layer, c.GetLayerColor(layer));
        ASSERT_NE(importer.FindDxfBlock("BUOY"), nullptr);
        EXPECT_EQ(importer.FindDxfBlock("BUOY")->Lines.size(), 2u);
        EXPECT_EQ(importer.FindDxfBlock("buoy"), nullptr);
        EXPECT_EQ(c.ShapeCount(), 10);  // what was there stays
        EXPECT_LT(c.ViewLeft, 0);       // zoomed to the drawing
        EXPECT_GT(c.ViewTop, 200);
    }
}

TEST(DxfImport, ReimportReplacesTheLayersShapes) {
    const QString dir = MakeTempDir("dxfimport");
    const Written w = WriteWithEzdxf(dir, "R12", "ANSI_1254", "twice.dxf");
    CanvasModel c;
    DxfImporter importer;
    ASSERT_TRUE(importer.ImportDXF(c, U8(w.path)));
    ASSERT_TRUE(importer.LoadDXF(c, U8(w.path)));
    EXPECT_EQ(c.ShapeCount(), 9);
    EXPECT_EQ(c.Layers().size(), 2u);
    EXPECT_EQ(c.GetLayerShapeNumbers(importer.GetDxfLayerId()).front(), 10);
}

TEST(DxfImport, BrokenFilesLeaveTheImportAsItWas) {
    const QString dir = MakeTempDir("dxfimport");
    const Written w = WriteWithEzdxf(dir, "R12", "ANSI_1254", "good.dxf");
    const QByteArray good = ReadAll(w.path);
    const int entities = good.indexOf("ENTITIES");
    ASSERT_GT(entities, 0);
    QByteArray binary;
    for (int i = 0; i < 200000; ++i) binary.append(static_cast<char>((i * 2654435761u) >> 24));
    const QStringList noEntities{"DXF load failed: ENTITIES section not found"};
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"truncated before entities", good.left(entities - 8), noEntities},
        {"binary", binary, noEntities},
        // Nothing to find a section in: the file and its emptiness are said.
        {"empty", "",
         {"DXF load failed: the file " + dir + "/again/good.dxf could not be read: it is empty (0 bytes). The map is "
                                             "unchanged."}},
        // Nothing is made, and what was left out is said.
        {"only unsupported entities", "0\nSECTION\n2\nENTITIES\n0\nHATCH\n8\n0\n0\nDIMENSION\n0\nENDSEC\n0\nEOF\n",
         {"Not all of good.dxf is shown on the map:\n- 2 entities of kinds the import does not read (1 DIMENSION, 1 HATCH)"}},
    };
    // 100 MB of text with no section at all, written cheaply.
    {
        QFile f(dir + "/huge.dxf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block;
        while (block.size() < (1 << 20)) block += "999\ncomment line of no use\n";
        for (int i = 0; i < 100; ++i) f.write(block);
    }
    std::vector<std::pair<std::string, QStringList>> files;
    for (const Case& k : cases) {
        WriteAll(dir + "/" + k.name + ".dxf", k.bytes);
        files.push_back({U8(dir + "/" + k.name + ".dxf"), k.shown});
    }
    files.push_back({U8(dir + "/huge.dxf"), noEntities});
    // A missing file is said at once, with the system's reason.
    files.push_back({U8(dir + "/missing.dxf"),
                     {"DXF load failed: the file " + dir + "/again/good.dxf could not be read: it cannot be opened: No such "
                      "file or directory. The map is unchanged."}});

    for (const auto& [path, expectShown] : files) {
        SCOPED_TRACE(path);
        CanvasModel c;
        DxfImporter importer;
        ASSERT_TRUE(importer.ImportDXF(c, U8(w.path)));
        // The broken file takes the good file's name, so its import would hit the same layer.
        const QString target = dir + "/again/good.dxf";
        QFile::remove(target);
        QDir().mkpath(dir + "/again");
        if (QFile::exists(QString::fromStdString(path))) QFile::copy(QString::fromStdString(path), target);
        const std::string before = Fingerprint(c);
        const double left = c.ViewLeft;
        MessageSink::ClearRecorded();
        EXPECT_FALSE(importer.ImportDXF(c, U8(target)));
        EXPECT_EQ(Fingerprint(c), before);
        EXPECT_EQ(c.ViewLeft, left);
        EXPECT_NE(importer.FindDxfBlock("BUOY"), nullptr);
        EXPECT_EQ(MessageSink::RecordedTexts(), expectShown);
    }
}

TEST(DxfReader, RecordRules) {
    // A byte-order mark, blanks around codes and values, CR LF, missing groups, MTEXT codes,
    // an ellipse arc, a SOLID triangle, a spline and colours by layer.
    const std::string text =
        "\xEF\xBB\xBF  0 \r\nSECTION\r\n2\r\nENTITIES\r\n"
        "0\nARC\n10\n0\n20\n0\n40\n1\n50\n350\n51\n10\n"
        "0\nARC\n40\n2\n"
        "0\nELLIPSE\n11\n2\n21\n0\n40\n0.5\n41\n0\n42\n3.141592653589793\n"
        "0\nELLIPSE\n11\n2\n21\n0\n"
        "0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n13\n1\n23\n1\n"
        "0\nSPLINE\n70\n1\n10\n0\n20\n0\n10\n1\n20\n1\n10\n2\n20\n0\n"
        "0\nMTEXT\n1\n\\A1;\\PParagraph one\\\\two {x}\n62\n256\n"
        "0\nLINE\n62\n0\n10\n1x\n"
        "0\nENDSEC\n0\nEOF\n";
    const DxfDrawing d = DxfReader::Read(text);
    ASSERT_TRUE(d.hasEntities);
    ASSERT_EQ(d.entities.size(), 8u);
    const DxfEntity& arc = d.entities[0];
    ASSERT_EQ(arc.vertices.size(), 21u);
    EXPECT_NEAR(std::atan2(arc.vertices[10].y, arc.vertices[10].x), 0.0, 1e-12);  // through 0 degrees
    const DxfEntity& full = d.entities[1];
    EXPECT_NEAR(full.vertices.front().x, full.vertices.back().x, 1e-12);
    EXPECT_TRUE(d.entities[2].vertices.size() == 37u && !d.entities[2].closed);
    EXPECT_TRUE(d.entities[3].closed);
    EXPECT_EQ(d.entities[4].vertices.size(), 3u);
    EXPECT_TRUE(d.entities[5].closed);
    EXPECT_EQ(d.entities[6].text, "Paragraph one\\two x");
    EXPECT_EQ(d.entities[6].colour, -1);
    EXPECT_EQ(d.entities[7].g[0], 1.0);  // read as atof reads "1x"
    EXPECT_EQ(d.entities[7].colour, -1);

    struct Aci {
        int index, colour;
    } acis[] = {{0, -1}, {256, -1}, {1, 0x0000FF}, {7, 0xFFFFFF}, {8, 0x808080}, {9, 0xC0C0C0},
                {10, 170 | (114 << 8) | (18 << 16)}, {255, (17 * 255 % 256) | ((37 * 255 % 256) << 8) | ((53 * 255 % 256) << 16)},
                {-3, -1}, {300, -1}};
    for (const Aci& a : acis) EXPECT_EQ(AciToColor(a.index), a.colour) << a.index;
    struct Strip {
        const char* raw;
        const char* text;
    } strips[] = {
        {"\\Ptext\\P more", "text more"},          // a paragraph break is one blank between words
        {"Mavi\\PÇizgi", "Mavi Çizgi"},             // and never takes the word after it
        {"Mavi\\P\\PÇizgi\\P", "Mavi Çizgi"},      // nor doubles a blank, nor ends the text with one
        {"\\LAlt\\l çizgili \\OÜst\\o \\KSil\\k", "Alt çizgili Üst Sil"},  // switches alone
        {"\\A1;\\H2.5x;\\C1;Renkli", "Renkli"},  // codes with an argument up to their ";"
        {"a\\", "a\\"},
        {"\\X\\fArial|b0;B", "\\XB"},
        {"C:\\\\Temp", "C:\\Temp"},
    };
    for (const Strip& st : strips) EXPECT_EQ(StripMTextCodes(st.raw), st.text) << st.raw;
}

// What the import does not take is said in one message once it is done: kinds it does not
// read, the bulges of polylines drawn straight, what inserted blocks hold besides lines (as
// often as they are inserted) and inserts of blocks the file lacks. A drawing it takes whole
// is imported without a word; one of only unreadable kinds makes nothing and says why.
const char* kLeftOut = R"PY(
import sys, ezdxf
path, which = sys.argv[1], sys.argv[2]
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_mtext('Mavi\\P\u00c7izgi', dxfattribs={'insert': (5, 5), 'char_height': 2})
if which == 'whole':
    msp.add_line((0, 0), (10, 10))
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)])
elif which == 'spline':
    msp.add_line((0, 0), (10, 10))
    msp.add_spline(fit_points=[(0, 0), (5, 5), (10, 0), (15, 5)])
elif which == 'mixed':
    msp.add_line((0, 0), (10, 10))
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0, 0, 0, 0), (10, 10, 0, 0, -1)], format='xyseb')
    msp.add_polyline2d([(0, 0, 0, 0, 1.0), (5, 5, 0, 0, 0), (9, 0, 0, 0, 0)], format='xyseb')
    for k in range(2):
        h = msp.add_hatch(color=2)
        h.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)], is_closed=True)
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    blk = doc.blocks.new('MARK')
    blk.add_line((0, 0), (1, 0))
    blk.add_circle((0, 0), 1)
    blk.add_arc((0, 0), 2, 0, 90)
    for k in range(3): msp.add_blockref('MARK', (10 * k, 0))
    msp.add_blockref('NOPE', (0, 0))
doc.saveas(path)
)PY";

TEST(DxfImport, WhatTheImportDoesNotTakeIsSaidOnce) {
    const QString dir = MakeTempDir("dxfleftout");
    struct Case {
        const char* which;
        bool made;
        size_t shapes;
        const char* message;  // "" none
    } cases[] = {
        {"whole", true, 3, ""},
        {"spline", true, 2,
         "Not all of spline.dxf is shown on the map:\n"
         "- 1 splines given by fit points alone, without control points to draw them through"},
        {"mixed", true, 7,
         "Not all of mixed.dxf is shown on the map:\n"
         "- 3 entities of kinds the import does not read (1 3DFACE, 2 HATCH)\n"
         "- 3 polyline vertices with a bulge: the arc to the next vertex is drawn as a straight line\n"
         "- 6 entities inside inserted blocks (3 ARC, 3 CIRCLE): only a block's lines are drawn\n"
         "- 1 inserts of a block the file does not define"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        const QString path = dir + "/" + c.which + ".dxf";
        const PeerResult r = RunPython(kLeftOut, {path, c.which});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        MessageSink::ClearRecorded();
        CanvasModel canvas;
        DxfImporter importer;
        EXPECT_EQ(importer.ImportDXF(canvas, U8(path)), c.made);
        const std::vector<int> shapes = canvas.GetLayerShapeNumbers(importer.GetDxfLayerId());
        EXPECT_EQ(shapes.size(), c.shapes);
        // The paragraph break of the MTEXT is a blank, and the word after it stays.
        ASSERT_FALSE(shapes.empty());
        const auto* text = dynamic_cast<const TNText*>(canvas.ShapeById(shapes[0]));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text(), "Mavi Çizgi");
        const QStringList said = MessageSink::RecordedTexts();
        if (*c.message == 0) {
            EXPECT_TRUE(said.isEmpty()) << said.join("|").toStdString();
        } else {
            ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
            EXPECT_EQ(said[0].toStdString(), c.message);
        }
    }
    // Nothing but kinds it does not read: no shape, and the message says why.
    const QString hatchOnly = dir + "/hatch.dxf";
    WriteAll(hatchOnly, "0\nSECTION\n2\nENTITIES\n0\nHATCH\n8\n0\n0\nDIMENSION\n8\n0\n0\nENDSEC\n0\nEOF\n");
    MessageSink::ClearRecorded();
    CanvasModel canvas;
    DxfImporter importer;
    EXPECT_FALSE(importer.ImportDXF(canvas, U8(hatchOnly)));
    ASSERT_EQ(MessageSink::RecordedTexts().size(), 1);
    EXPECT_EQ(MessageSink::RecordedTexts()[0].toStdString(),
              "Not all of hatch.dxf is shown on the map:\n- 2 entities of kinds the import does not read (1 DIMENSION, 1 HATCH)");
}

// Texts say what the drawing says: the control codes of TEXT and MTEXT for the degree,
// plus-minus and diameter signs, a stacked fraction, escaped braces and a non-breaking space
// come out as ezdxf's plain text of the same entity has them (the DXF reference's reading).
// A TEXT takes only its "%%" codes, so its backslashes are its own; an MTEXT code's argument
// may hold blanks; an MTEXT past 250 characters, written in pieces, comes whole.
const char* kTexts = R"PY(
import sys, json, ezdxf
path = sys.argv[1]
rows = json.loads(sys.argv[2])
doc = ezdxf.new('R2010')
msp = doc.modelspace()
said = []
for k, (kind, raw) in enumerate(rows):
    if kind == 'TEXT':
        e = msp.add_text(raw, dxfattribs={'insert': (k, k), 'height': 2})
        said.append(e.plain_text())
    else:
        e = msp.add_mtext(raw, dxfattribs={'insert': (k, k), 'char_height': 2})
        said.append(e.plain_text(fast=False))
doc.saveas(path)
print(json.dumps(said))
)PY";

TEST(DxfImport, TextsSayWhatTheDrawingSays) {
    struct Row {
        std::string kind;
        std::string raw;
        std::string shown;
    };
    const std::string ws(600, 'W');
    const std::string as(247, 'A'), bs(300, 'B');
    const std::vector<Row> rows = {
        {"TEXT", "Slope 12.5%%d", "Slope 12.5\u00b0"},
        {"TEXT", "5%%p0.1 m", "5\u00b10.1 m"},
        {"TEXT", "%%c20 pipe", "\u00d820 pipe"},
        {"TEXT", "%%D %%P %%C", "\u00b0 \u00b1 \u00d8"},
        {"TEXT", "100% sure", "100% sure"},
        // A TEXT has no inline codes: a backslash is a backslash.
        {"TEXT", "C:\\Survey\\Points 2026", "C:\\Survey\\Points 2026"},
        {"TEXT", "Pipe \\H100 2026", "Pipe \\H100 2026"},
        {"TEXT", "{\\C1;red} \\P\\~\\\\ \\S1/2;", "{\\C1;red} \\P\\~\\\\ \\S1/2;"},
        // Its under-, over- and strike-through switches leave the words alone.
        {"TEXT", "%%uUnder%%u", "Under"},
        {"TEXT", "%%oOver%%O and %%kstruck%%K", "Over and struck"},
        {"MTEXT", "Bearing 41%%d30'", "Bearing 41\u00b030'"},
        {"MTEXT", "Tide %%p0.05", "Tide \u00b10.05"},
        {"MTEXT", "%%c300 pile", "\u00d8300 pile"},
        {"MTEXT", "Depth \\S1/2; m", "Depth 1/2 m"},
        {"MTEXT", "\\{not a group\\}", "{not a group}"},
        {"MTEXT", "Pier\\~7", "Pier 7"},
        {"MTEXT", "%%c300 \\S3/4;\\~in", "\u00d8300 3/4 in"},
        // A font's name holds blanks: its argument runs to the ";".
        {"MTEXT", "{\\fTimes New Roman|b0|i0;x}", "x"},
        {"MTEXT", "{\\C1;red} and {\\C3;green}", "red and green"},
        {"MTEXT", "\\H2.5x;\\W0.8;\\T1.1;\\Q15;\\A1;\\c255;Narrow", "Narrow"},
        {"MTEXT", "\\pi-3,l3,t4;Item \\pxqc;centred", "Item centred"},
        {"MTEXT", "\\LUnder\\l and \\OOver\\o \\Kgone\\k", "Under and Over gone"},
        // A number's argument ends where the number does.
        {"MTEXT", "Pipe \\H100 2026", "Pipe  2026"},
        // MTEXT has no "%%u" switch, and "\S" takes what follows up to a ";".
        {"MTEXT", "%%uUnder%%u", "%%uUnder%%u"},
        {"MTEXT", "C:\\Survey\\Points 2026", "C:urveyPoints 2026"},
        // Past 250 characters: pieces in groups 3, the last in group 1, a code across the cut.
        {"MTEXT", "START" + ws + "END", "START" + ws + "END"},
        {"MTEXT", as + "{\\fArial|b1;bold}" + bs, as + "bold" + bs},
    };
    QJsonArray asked;
    for (const Row& r : rows)
        asked.append(QJsonArray{QString::fromStdString(r.kind), QString::fromStdString(r.raw)});
    const QString path = MakeTempDir("dxftexts") + "/texts.dxf";
    const PeerResult peer = RunPython(kTexts, {path, QString::fromUtf8(QJsonDocument(asked).toJson(QJsonDocument::Compact))});
    ASSERT_EQ(peer.exitCode, 0) << peer.err.toStdString();
    const QJsonArray said = QJsonDocument::fromJson(peer.out.toUtf8()).array();
    ASSERT_EQ(said.size(), static_cast<qsizetype>(rows.size())) << peer.out.toStdString();
    // The long texts went into the file in pieces.
    EXPECT_TRUE(ReadAll(path).contains("\n  3\nSTARTWWW"));
    MessageSink::ClearRecorded();
    CanvasModel canvas;
    DxfImporter importer;
    ASSERT_TRUE(importer.ImportDXF(canvas, U8(path)));
    const std::vector<int> shapes = canvas.GetLayerShapeNumbers(importer.GetDxfLayerId());
    ASSERT_EQ(shapes.size(), rows.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(rows[i].kind + " " + rows[i].raw);
        const auto* text = dynamic_cast<const TNText*>(canvas.ShapeById(shapes[i]));
        ASSERT_NE(text, nullptr);
        const QString shown = QString::fromStdString(rows[i].shown);
        EXPECT_EQ(said[static_cast<qsizetype>(i)].toString(), shown);  // the peer reads the row so too
        EXPECT_EQ(QString::fromStdString(text->Text()), shown);
    }
    EXPECT_TRUE(MessageSink::RecordedTexts().isEmpty()) << MessageSink::RecordedTexts().join("|").toStdString();
}

}  // namespace
