// The project drawing file: written and read back byte for byte in both forms, merged, saved
// by temporary file and rename, and never harmed by broken input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <random>

#include "MapFileTestHelpers.h"
#include "canvas/CanvasModel.h"
#include "canvas/CodePage.h"
#include "canvas/DrawingCodec.h"
#include "canvas/DrawingFile.h"

using namespace nvs;
using namespace nvs::test;

namespace {

constexpr const char* kStamp = "2024-03-05 14:07:09.42";

// A drawing with every kind the file holds, at survey-sized grid coordinates.
void BuildSample(CanvasModel& c) {
    const int a = c.AddLayer("Runlines");
    const int b = c.AddLayer("Kıyı çizgisi İş");  // Turkish letters in a layer name
    c.SetLayerColor(b, 0x00FF00);
    c.AddLine(500000.25, 4500000.5, 500100.75, 4500050.125, a);
    const int l2 = c.AddLine(1, 2, 3, 4, b);
    c.SetShapePenColor(l2, 0x0000FF);
    c.SetShapePenWidth(l2, 3);
    c.AddCircle(500010, 4500010, 12.5, a);
    const int r = c.AddRectangle(10, 20, 30, 40, b);
    c.SetShapeBrushColor(r, 0x123456);
    c.SetShapeBrushStyle(r, 0);
    c.AddPoint(-5.5, 7.25, a);
    c.AddEllipse(0, 0, 20, 60, b);
    c.AddArc(0, 0, 5, 5, 10, 0, a);
    c.AddPolyline({{500000.123456, 4500000.654321}, {500010, 4500020}, {500030, 4500001}}, a, 0);
    c.AddPolyline({{0, 0}, {10, 0}, {10, 10}}, b, 1);
    c.AddPolyline({{0, 0}, {5, 8}, {10, 0}, {15, 8}}, a, 3);
    c.AddPolyline({{0, 0}, {5, 5}, {10, 0}}, b, 5);
    const int t = c.AddText(b, "Şamandıra  ğüöç İı", 500020, 4500030, 0);
    auto* text = dynamic_cast<TNText*>(c.ShapeById(t));
    text->SetAngle(30);
    text->SetFontSize(14);
    text->SetBold(true);
    text->SetFontName("Liberation Sans");
    c.ShapeChanged(t);
    c.SetWorldWindow(499900, 4500200, 500200, 4499900);
}

QString Path(const QString& dir, const char* name) { return dir + "/" + name; }

TEST(DrawingFile, SaveLoadSaveGivesSameBytesInBothForms) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "compressed");
        const QString dir = MakeTempDir("drawing");
        CanvasModel a;
        BuildSample(a);
        ASSERT_TRUE(DrawingFile::SaveDrawing(a, U8(Path(dir, "one.nvpx")), false, kStamp, plain));
        CanvasModel b;
        ASSERT_TRUE(DrawingFile::LoadDrawing(b, U8(Path(dir, "one.nvpx")), false));
        ASSERT_TRUE(DrawingFile::SaveDrawing(b, U8(Path(dir, "two.nvpx")), false, kStamp, plain));
        const QByteArray one = ReadAll(Path(dir, "one.nvpx")), two = ReadAll(Path(dir, "two.nvpx"));
        ASSERT_FALSE(one.isEmpty());
        EXPECT_EQ(one, two);
        EXPECT_EQ(one.startsWith("NVP1"), !plain);

        EXPECT_EQ(b.ShapeCount(), a.ShapeCount());
        ASSERT_EQ(b.Layers().size(), 3u);
        EXPECT_EQ(b.Layers()[1].Name, "Runlines");
        EXPECT_EQ(b.Layers()[2].Name, "Kıyı çizgisi İş");
        EXPECT_EQ(b.GetShapeNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        EXPECT_EQ(b.GetPolylineX(8, 0), 500000.123456);
        EXPECT_EQ(b.GetPolylineY(8, 0), 4500000.654321);
        const auto* t = dynamic_cast<const TNText*>(b.ShapeById(12));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Text(), "Şamandıra  ğüöç İı");
        EXPECT_EQ(t->FontName(), "Liberation Sans");
        EXPECT_TRUE(t->Bold());
        EXPECT_EQ(t->Angle(), 30);
        EXPECT_EQ(b.GetShapePenColor(2), 0x0000FFu);
        EXPECT_EQ(b.GetShapePenWidth(2), 3);
        EXPECT_EQ(b.GetShapeBrushColor(4), 0x123456u);
        EXPECT_EQ(b.ViewLeft, 499900);
        EXPECT_EQ(b.ViewTop, 4500200);
        EXPECT_EQ(b.GetShapeType(7), ShapeArc3P);  // the arc class survives as its own record
    }
}

TEST(DrawingFile, CompressedFormIsMagicAndZlibStreamReadByPython) {
    const QString dir = MakeTempDir("drawing");
    CanvasModel a;
    BuildSample(a);
    ASSERT_TRUE(DrawingFile::SaveDrawing(a, U8(Path(dir, "z.nvpx")), false, kStamp, false));
    ASSERT_TRUE(DrawingFile::SaveDrawing(a, U8(Path(dir, "p.nvpx")), false, kStamp, true));
    // Python's zlib inflates what follows the magic to exactly the plain form.
    const PeerResult r = RunPython(
        "import sys,zlib\n"
        "z=open(sys.argv[1],'rb').read(); p=open(sys.argv[2],'rb').read()\n"
        "assert z[:4]==b'NVP1'\n"
        "t=zlib.decompress(z[4:])\n"
        "print(t==p, t.count(b'\\r'), t.decode('utf-8').splitlines()[0])\n",
        {Path(dir, "z.nvpx"), Path(dir, "p.nvpx")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "True 0 # Norvik Seaway Desk - NVP");
    const QByteArray plain = ReadAll(Path(dir, "p.nvpx"));
    EXPECT_TRUE(plain.contains("\nWORLD 499900.000000 500200.000000 4499900.000000 4500200.000000\n"));
    EXPECT_TRUE(plain.contains("\n# Created on: 2024-03-05 14:07:09.42\n#\n"));
    EXPECT_TRUE(plain.contains("\nLAYER 0 Default\nLAYER 1 Runlines\n"));
    EXPECT_TRUE(plain.contains("\nLINE 500000.250000 4500000.500000 500100.750000 4500050.125000 1 0 1\n"));
    EXPECT_TRUE(plain.contains("\nTEXT 500020.000000 4500030.000000 2 0 65280 14.000000 30.000000 1 0 "
                               "Liberation%20Sans Şamandıra  ğüöç İı\n"));
}

TEST(DrawingFile, MergeAddsToWhatIsThere) {
    const QString dir = MakeTempDir("drawing");
    CanvasModel file;
    const int fa = file.AddLayer("Shared");
    file.AddLayer("OnlyInFile");
    file.AddLine(0, 0, 1, 1, fa);
    file.AddPoint(5, 5, file.FindLayer("OnlyInFile"));
    file.SetWorldWindow(-10, 20, 30, -20);
    ASSERT_TRUE(DrawingFile::SaveDrawing(file, U8(Path(dir, "m.nvpx")), false));

    CanvasModel c;
    c.AddLayer("Before");
    const int shared = c.AddLayer("Shared");
    c.AddCircle(0, 0, 1, shared);
    c.AddLine(9, 9, 8, 8, c.FindLayer("Before"));
    ASSERT_TRUE(DrawingFile::LoadDrawing(c, U8(Path(dir, "m.nvpx")), true));
    EXPECT_EQ(c.ShapeCount(), 4);
    ASSERT_EQ(c.Layers().size(), 4u);
    EXPECT_EQ(c.Layers()[3].Name, "OnlyInFile");
    EXPECT_EQ(c.GetShapeLayer(3), shared);  // the file's line joins the existing layer
    EXPECT_EQ(c.GetShapeLayer(4), c.FindLayer("OnlyInFile"));
    EXPECT_EQ(c.CurrentLayer, c.FindLayer("OnlyInFile"));
    EXPECT_EQ(c.ViewLeft, -10);
    EXPECT_EQ(c.ViewRight, 30);
}

TEST(DrawingFile, SelectedOnlyKeepsLayersAndRedColour) {
    const QString dir = MakeTempDir("drawing");
    CanvasModel c;
    BuildSample(c);
    c.SelectShape(1, false);
    c.SelectShape(12, true);
    ASSERT_TRUE(DrawingFile::SaveDrawing(c, U8(Path(dir, "s.nvpx")), true, kStamp, true));
    CanvasModel b;
    ASSERT_TRUE(DrawingFile::LoadDrawing(b, U8(Path(dir, "s.nvpx")), false));
    EXPECT_EQ(b.Layers().size(), 3u);
    ASSERT_EQ(b.ShapeCount(), 2);
    EXPECT_EQ(b.GetShapePenColor(1), 255u);
    EXPECT_EQ(b.GetShapePenColor(2), 255u);
}

TEST(DrawingFile, ReadingRules) {
    const QString dir = MakeTempDir("drawing");
    // Hand-written plain text: comments, blank lines, unknown keywords, missing trailing
    // fields, a record without its geometry, a polyline whose count runs past the end.
    const QByteArray text =
        "# any comment\n\nLAYER 7   Harbour\r\nLAYER 8 Dock\n"
        "LINE 0 0 10 10 7\n"
        "FOO 1 2 3\n"
        "LINE 1 2 7\n"
        "TEXT 1 2 8 0 0 12.5 0 0 0 0  two  blanks\n"
        "RECTANGLE 0 0 2 2 99 0 4\n"
        "POLYLINE 7 3 255 2\n1 1\n# not skipped here\n2 2\n"
        "POLYGON 8 2000000000 0 1\n5 5\n6 6\n";
    WriteAll(Path(dir, "h.nvp"), text);
    CanvasModel c;
    ASSERT_TRUE(DrawingFile::LoadDrawing(c, U8(Path(dir, "h.nvp")), false));
    ASSERT_EQ(c.Layers().size(), 3u);
    EXPECT_EQ(c.Layers()[1].Name, "Harbour\r");  // the carriage return stays on the name
    ASSERT_EQ(c.ShapeCount(), 5);
    EXPECT_EQ(c.GetShapeLayer(1), 1);  // file id 7 -> canvas id 1
    std::string t;
    double x, y;
    ASSERT_TRUE(c.GetText(2, x, y, t));
    EXPECT_EQ(t, " two  blanks");
    EXPECT_EQ(c.GetShapeLayer(3), 0);  // id 99 named no layer: "Default"
    EXPECT_EQ(c.GetShapePenWidth(3), 4);
    EXPECT_EQ(c.GetPolylineCount(4), 2);  // the comment line was taken as a vertex line
    EXPECT_EQ(c.GetShapePenColor(4), 255u);
    EXPECT_EQ(c.GetPolylineCount(5), 2);  // a huge count takes only the lines there are
    EXPECT_EQ(c.CurrentLayer, 2);
}

TEST(DrawingFile, SaveReplacesByRenameAndFailsCleanly) {
    const QString dir = MakeTempDir("drawing");
    CanvasModel c;
    BuildSample(c);
    const std::string target = U8(Path(dir, "r.nvpx"));
    ASSERT_TRUE(DrawingFile::SaveDrawing(c, target, false));
    struct stat before{};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    // A reader holding the old file keeps reading the whole old file.
    std::ifstream old(target, std::ios::binary);
    const QByteArray oldBytes = ReadAll(Path(dir, "r.nvpx"));
    c.AddLine(0, 0, 100, 100, 0);
    ASSERT_TRUE(DrawingFile::SaveDrawing(c, target, false));
    struct stat after{};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    std::string held((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_EQ(QByteArray::fromStdString(held), oldBytes);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1);  // no temporary left behind
    EXPECT_FALSE(DrawingFile::SaveDrawing(c, U8(dir + "/missing-folder/x.nvpx"), false));
}

// A zlib stream that inflates to size bytes of 'A' lines, made piece by piece.
QByteArray Bomb(size_t size) {
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::string chunk(1 << 20, 'A');
    for (size_t i = 99; i < chunk.size(); i += 100) chunk[i] = '\n';
    QByteArray out("NVP1");
    std::vector<unsigned char> buf(1 << 16);
    size_t fed = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        fed += chunk.size();
        flush = fed >= size ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_in = static_cast<uInt>(chunk.size());
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buf.data()), static_cast<int>(buf.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

TEST(DrawingFile, BadInputLeavesCanvasAsItWas) {
    const QString dir = MakeTempDir("drawing");
    CanvasModel good;
    BuildSample(good);
    ASSERT_TRUE(DrawingFile::SaveDrawing(good, U8(Path(dir, "good.nvpx")), false));
    const QByteArray goodBytes = ReadAll(Path(dir, "good.nvpx"));

    // The text ceiling is the map's (a gigabyte); the stream that inflates past it is tried
    // against the same rule at a smaller ceiling, so the test stays quick.
    MapLimits kSmallCap;
    kSmallCap.maxDrawingTextBytes = 64u << 20;
    QByteArray binary;
    for (int i = 0; i < 70000; ++i) binary.append(static_cast<char>((i * 7919 + i / 13) & 0xFF));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"truncated compressed", goodBytes.left(goodBytes.size() / 2)},
        {"magic only", "NVP1"},
        {"magic then garbage", QByteArray("NVP1") + binary},
        {"flipped bytes in stream", [&] {
             QByteArray b = goodBytes;
             for (int i = 20; i < b.size(); i += 37) b[i] = static_cast<char>(b[i] ^ 0x5A);
             return b;
         }()},
        {"binary", binary},
        {"plain text starting NVP1", "NVP1 is not a header\nLINE 0 0 1 1 0\n"},
        {"text without records", "hello\nworld\n# comment\n"},
        {"empty", ""},
        {"inflates past the cap", Bomb(kSmallCap.maxDrawingTextBytes + (8u << 20))},
    };
    // 100 MB of plain text that holds no record at all, made cheaply.
    {
        const QString huge = Path(dir, "huge.nvp");
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block = QByteArray(1 << 20, 'x').replace(1000, 1, "\n");
        for (int i = 0; i < 100; ++i) f.write(block);
    }
    for (const Case& k : cases) WriteAll(Path(dir, (std::string(k.name) + ".nvpx").c_str()), k.bytes);

    std::vector<std::string> names;
    for (const Case& k : cases) names.push_back(k.name);
    names.push_back("huge");
    names.push_back("does not exist");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CanvasModel c;
        BuildSample(c);
        const std::string before = Fingerprint(c);
        const int invalidations = c.InvalidateCount();
        const std::string path = name == "huge" ? U8(Path(dir, "huge.nvp")) : U8(dir) + "/" + name + ".nvpx";
        for (bool merge : {false, true}) {
            EXPECT_FALSE(name == "inflates past the cap" ? DrawingFile::LoadDrawing(c, path, merge, kSmallCap)
                                                         : DrawingFile::LoadDrawing(c, path, merge));
            EXPECT_EQ(Fingerprint(c), before);
            EXPECT_EQ(c.ShapeCount(), 12);
            EXPECT_EQ(c.NextShapeNumber(), 13);
        }
        EXPECT_EQ(c.InvalidateCount(), invalidations);
    }
}

}  // namespace

namespace {

// A font name holding escapes that decode into bytes that are not UTF-8 (a hand-edited or
// damaged file): one save must not turn the file into the old code page, which would garble
// every Turkish text at the next open; the name comes back as it was read.
TEST(DrawingFile, FontNameEscapesNeverMakeTheSaveInvalidUtf8) {
    const QString dir = MakeTempDir("fontescape");
    struct Row {
        const char* word;      // the font-name word in the file
        const char* expected;  // the font name read from it
    };
    const Row rows[] = {
        {"Ar%AAial", "Ar%AAial"},          // a lone byte: kept as written
        {"%C4%B0%FF", "%C4%B0%FF"},        // part valid, part not: kept whole
        {"Liberation%20Sans", "Liberation Sans"},
        {"DejaVu%25Sans", "DejaVu%Sans"},
        {"%C4%B0nce", "\xC4\xB0nce"},      // escaped UTF-8 decodes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        const std::string file = std::string("# hand made\nLAYER 1 labels\n") +
                                 "TEXT 10.000000 20.000000 1 0 255 12.000000 0.000000 0 0 " + row.word +
                                 " \xC4\xB0skele \xC5\x9E\x69\xC5\x9Fli\n";
        const QString first = dir + "/first.nvpx";
        WriteAll(first, QByteArray::fromStdString(file));
        CanvasModel c;
        ASSERT_TRUE(DrawingFile::LoadDrawing(c, U8(first), false));
        const DrawingDocument read = DrawingFile::Capture(c, false);
        ASSERT_EQ(read.records.size(), 4u);  // world, "Default", "labels", the text
        const DrawingRecord& text = read.records.back();
        EXPECT_EQ(text.fontName, row.expected);
        EXPECT_EQ(text.text, "\xC4\xB0skele \xC5\x9E\x69\xC5\x9Fli");

        const QString second = dir + "/second.nvpx";
        ASSERT_TRUE(DrawingFile::SaveDrawing(c, U8(second), false, kStamp, true));
        const QByteArray saved = ReadAll(second);
        EXPECT_TRUE(CodePage::IsValidUtf8(std::string_view(saved.constData(), size_t(saved.size()))));

        CanvasModel back;
        ASSERT_TRUE(DrawingFile::LoadDrawing(back, U8(second), false));
        const DrawingDocument again = DrawingFile::Capture(back, false);
        ASSERT_EQ(again.records.size(), 4u);
        EXPECT_EQ(again.records.back().fontName, row.expected);
        EXPECT_EQ(again.records.back().text, "\xC4\xB0skele \xC5\x9E\x69\xC5\x9Fli");
        EXPECT_EQ(Fingerprint(back), Fingerprint(c));
    }
}

// A font name holding control characters (a NUL from a damaged or hand-made file among them) is
// written escaped, as blanks are, so the project text holds no raw control byte, and it reads
// back as the same name.
TEST(DrawingFile, FontNameControlCharactersAreWrittenEscaped) {
    const QString dir = MakeTempDir("fontcontrol");
    struct Row {
        const char* name;
        std::string font;  // the name, control characters included
        const char* word;  // the font-name word written
    };
    const Row rows[] = {
        {"NUL", std::string("Ari\0al", 6), "Ari%00al"},
        {"NUL at the end", std::string("Arial\0", 6), "Arial%00"},
        {"escape and bell", "Ar\x1B[1m\x07", "Ar%1B[1m%07"},
        {"delete", "Ari\x7F" "al", "Ari%7Fal"},
        {"tab, CR, LF", "A\tB\rC\nD", "A%09B%0DC%0AD"},
        {"blank and percent", "Liberation Sans 10%", "Liberation%20Sans%2010%25"},
        {"Turkish letters kept", "\xC4\xB0nce", "\xC4\xB0nce"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CanvasModel c;
        const int layer = c.AddLayer("labels");
        const int t = c.AddText(layer, "Buoy 4", 10, 20, 0);
        dynamic_cast<TNText*>(c.ShapeById(t))->SetFontName(row.font);
        c.ShapeChanged(t);
        const QString path = dir + "/control.nvpx";
        ASSERT_TRUE(DrawingFile::SaveDrawing(c, U8(path), false, kStamp, true));
        const QByteArray saved = ReadAll(path);
        const qsizetype at = saved.indexOf("TEXT ");
        ASSERT_GE(at, 0);
        const QByteArray line = saved.mid(at, saved.indexOf('\n', at) - at);
        EXPECT_TRUE(line.contains(QByteArray(" ") + row.word + " Buoy 4")) << line.toStdString();
        for (const char b : line) EXPECT_FALSE((static_cast<unsigned char>(b) < 0x20 && b != '\r') || b == 0x7F);

        CanvasModel back;
        ASSERT_TRUE(DrawingFile::LoadDrawing(back, U8(path), false));
        const DrawingDocument read = DrawingFile::Capture(back, false);
        ASSERT_FALSE(read.records.empty());
        EXPECT_EQ(read.records.back().fontName, row.font);
        EXPECT_EQ(read.records.back().text, "Buoy 4");
    }
}

}  // namespace

namespace {

// Several megabytes of drawing text as files in the field hold it: every kind of record,
// layers named part way through (a name twice, ids reused), shapes on layers named later or
// nowhere, world windows, comments, lines the reader skips and records missing fields.
std::string MixedDrawingText(int records, bool swallow) {
    std::mt19937 rng(20260314);
    auto pick = [&](std::uint32_t n) { return static_cast<int>(rng() % n); };
    auto coordinate = [&] { return 500000.0 + pick(5000000) / 1000.0; };
    static const int kLayerIds[] = {0, 1, 2, 3, 7, 99};
    static const char* kLayerNames[] = {"Runlines", "Soundings", "Kıyı", "Runlines", "Default"};
    std::string text;
    DrawingText::AppendHeader(text, kStamp);
    text += "LAYER 1 Soundings\nLAYER 2 Chart\n";
    DrawingRecord r;
    for (int i = 0; i < records; ++i) {
        if (i % 7919 == 0) {
            text += "LAYER " + std::to_string(kLayerIds[pick(6)]) + " " + kLayerNames[pick(5)] + "\n";
            text += "WORLD " + std::to_string(i) + " 10 -5 " + std::to_string(2 * i) + "\n";
            text += "# stretch " + std::to_string(i) + "\n\nFOO 1 2 3\nLINE 1 2 7\nPOINT 5\n";
        }
        if (swallow && i == records / 2) text += "POLYLINE 1 100000000 0 1\n";  // the rest are its lines
        r = DrawingRecord();
        r.id = kLayerIds[pick(6)];
        r.colour = pick(3) == 0 ? 0 : static_cast<std::int32_t>(rng() & 0xFFFFFF) | 1;
        r.width = 1 + pick(4);
        for (double& g : r.g) g = coordinate();
        switch (pick(10)) {
            case 0: r.keyword = DrawingKeyword::Rectangle; r.brushColour = pick(1 << 24); r.brushStyle = pick(2); r.value = pick(1000) / 8.0; break;
            case 1: r.keyword = DrawingKeyword::Ellipse; break;
            case 2: r.keyword = DrawingKeyword::Circle; r.g[2] = pick(100) / 4.0; break;
            case 3: r.keyword = DrawingKeyword::Arc; break;
            case 4: r.keyword = DrawingKeyword::Point; r.value = pick(4000) / 100.0; break;
            case 5:
                r.keyword = DrawingKeyword::Text;
                r.styleIndex = pick(3) == 0 ? 7 : 0;  // 7 names no style
                r.fontSize = 6 + pick(10);
                r.angle = pick(360);
                r.bold = pick(2) == 1;
                r.italic = pick(2) == 1;
                if (pick(2) == 0) r.fontName = "Courier New";
                r.text = std::to_string(pick(4000) / 100.0) + " m";
                break;
            case 6: {
                static const DrawingKeyword kinds[] = {DrawingKeyword::Polyline, DrawingKeyword::Polygon,
                                                       DrawingKeyword::Spline, DrawingKeyword::Arc3P};
                r.keyword = kinds[pick(4)];
                for (int k = 2 + pick(30); k > 0; --k) r.vertices.push_back({coordinate(), coordinate()});
                break;
            }
            default: r.keyword = DrawingKeyword::Line; break;
        }
        DrawingText::AppendRecord(text, r);
    }
    return text;
}

}  // namespace

// A day's drawing is read in stretches, the next ones on other threads while the map takes
// the records before them: what opens is what one pass over the same records makes, also
// where a polyline's count swallows the records after it, and when merged into a map.
TEST(DrawingFile, ALargeDrawingOpensAsOnePassOverItsRecords) {
    struct Case {
        const char* name;
        int records;
        bool swallow;
        bool merge;
    };
    // Several stretches of a megabyte, read four at a time, the last batch short; a count that
    // swallows the rest leaves the text one stretch, read in one pass.
    const Case cases[] = {{"records in stretches", 75000, false, false},
                          {"a count that swallows the records after it", 30000, true, false},
                          {"merged into a map", 75000, false, true}};
    const QString dir = MakeTempDir("drawing-large");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = MixedDrawingText(c.records, c.swallow);
        ASSERT_GT(text.size(), std::size_t(c.swallow ? 2 : 5) << 20);
        WriteAll(Path(dir, "large.nvp"), QByteArray::fromStdString(text));
        auto prepare = [&](CanvasModel& m) {
            const int harbour = m.AddLayer("Harbour");
            m.AddLayer("Soundings");
            m.SetLayerColor(harbour, 0x00FF00);
            m.AddLine(1, 2, 3, 4, harbour);
            m.AddTextStyle("Liberation Mono,9");
        };
        CanvasModel opened, onePass;
        prepare(opened);
        prepare(onePass);
        ASSERT_TRUE(DrawingFile::LoadDrawing(opened, U8(Path(dir, "large.nvp")), c.merge)) << DrawingFile::LastFailure();
        DrawingFile::Apply(onePass, DrawingText::Parse(text), c.merge);
        EXPECT_GE(opened.ShapeCount(), c.records / 2);
        EXPECT_EQ(opened.ShapeCount(), onePass.ShapeCount());
        EXPECT_EQ(opened.GetShapeNumbers(), onePass.GetShapeNumbers());
        EXPECT_EQ(opened.CurrentLayer, onePass.CurrentLayer);
        // Saved, both give the same bytes: world window, layers and every shape with its look.
        ASSERT_TRUE(DrawingFile::SaveDrawing(opened, U8(Path(dir, "opened.nvp")), false, kStamp, true));
        ASSERT_TRUE(DrawingFile::SaveDrawing(onePass, U8(Path(dir, "onepass.nvp")), false, kStamp, true));
        EXPECT_TRUE(ReadAll(Path(dir, "opened.nvp")) == ReadAll(Path(dir, "onepass.nvp")));
    }
}
