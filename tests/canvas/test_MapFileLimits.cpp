// Map files that must not harm the map: a DXF cut short is refused, a drawing file that
// would unpack into more than the map can hold is refused, and texts come back from a DXF
// export exactly as they were written.
#include <gtest/gtest.h>

#include <QFile>

#include "MapFileTestHelpers.h"
#include "canvas/CanvasModel.h"
#include "canvas/DrawingCodec.h"
#include "canvas/DrawingFile.h"
#include "canvas/DrawingText.h"
#include "canvas/DxfExporter.h"
#include "canvas/DxfImporter.h"
#include "canvas/MapLimits.h"
#include "platform/MappedFile.h"
#include "platform/MessageSink.h"

using namespace nvs;
using namespace nvs::test;

namespace {

const char* kWriter = R"PY(
import sys, ezdxf
doc = ezdxf.new('R12')
msp = doc.modelspace()
for i in range(400):
    msp.add_line((i, 0), (i, 10))
    msp.add_text('T%d' % i, dxfattribs={'insert': (i, 20), 'height': 2.0})
doc.saveas(sys.argv[1])
)PY";

TEST(DxfImport, FileCutInsideItsEntitiesIsRefused) {
    const QString dir = MakeTempDir("dxfcut");
    const QString goodPath = dir + "/survey.dxf";
    const PeerResult r = RunPython(kWriter, {goodPath});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray good = ReadAll(goodPath);
    const int entities = good.indexOf("ENTITIES");
    const int end = good.indexOf("ENDSEC", entities);
    ASSERT_GT(entities, 0);
    ASSERT_GT(end, entities);

    CanvasModel c;
    DxfImporter importer;
    ASSERT_TRUE(importer.ImportDXF(c, U8(goodPath)));
    const std::string before = Fingerprint(c);
    ASSERT_GT(c.ShapeCount(), 700);

    // Cut at a record boundary in the middle of the entities, and at a byte in the middle of
    // a record: both are fragments of the drawing.
    const int middle = good.indexOf("\n  0\n", entities + (end - entities) / 2) + 1;
    for (const int cut : {middle, middle + 7, end - 1}) {
        SCOPED_TRACE(cut);
        const QString cutPath = dir + "/cut/survey.dxf";  // the same layer name as the good import
        QFile::remove(cutPath);
        WriteAll(cutPath, good.left(cut));
        MessageSink::ClearRecorded();
        EXPECT_FALSE(importer.ImportDXF(c, U8(cutPath)));
        EXPECT_EQ(Fingerprint(c), before);
        EXPECT_EQ(MessageSink::RecordedTexts(), QStringList{QString::fromLatin1(DxfImporter::TruncatedMessage)});
    }
    // The whole file still reads.
    WriteAll(dir + "/cut/survey.dxf", good);
    MessageSink::ClearRecorded();
    EXPECT_TRUE(importer.ImportDXF(c, U8(dir + "/cut/survey.dxf")));
    EXPECT_TRUE(MessageSink::RecordedTexts().isEmpty());
}

TEST(DrawingFile, FileUnpackingBeyondTheCeilingIsRefused) {
    // Points by the thousand compress to almost nothing; the rule is the map's, taken here at
    // a small size (the real ceiling is tens of millions, see SavedMapsBeyondTheOldCeilingOpenAgain).
    MapLimits limits;
    limits.maxShapes = 200000;
    limits.maxVertices = 2000000;
    std::string text;
    DrawingText::AppendHeader(text, "2024-03-05 14:07:09.42");
    DrawingRecord layer;
    layer.keyword = DrawingKeyword::Layer;
    layer.id = 1;
    layer.text = "soundings";
    DrawingText::AppendRecord(text, layer);
    DrawingRecord point;
    point.keyword = DrawingKeyword::Point;
    point.id = 1;
    std::string one;
    DrawingText::AppendRecord(one, point);
    text.reserve(text.size() + one.size() * (limits.maxShapes + 2));
    for (long long i = 0; i <= limits.maxShapes; ++i) text += one;
    const std::optional<std::string> bytes = DrawingCodec::Compress(text);
    ASSERT_TRUE(bytes);
    text = std::string();
    EXPECT_LT(bytes->size(), 2u << 20);
    const QString dir = MakeTempDir("drawingbomb");
    WriteAll(dir + "/bomb.nvpx", QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));

    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        CanvasModel c;
        const int l = c.AddLayer("track_fix");
        c.AddLine(0, 0, 10, 10, l);
        c.AddText(l, "12.5", 5, 5, 0);
        const std::string before = Fingerprint(c);
        MessageSink::ClearRecorded();
        EXPECT_FALSE(DrawingFile::LoadDrawing(c, U8(dir + "/bomb.nvpx"), merge, limits));
        EXPECT_EQ(Fingerprint(c), before);
        EXPECT_EQ(c.ShapeCount(), 2);
        const QStringList shown = MessageSink::RecordedTexts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains("bomb.nvpx")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("not loaded")) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("limit of 200000 shapes")) << shown[0].toStdString();
    }
}

// One rule on both sides: a drawing the map's limits refuse is not written (the old file
// stays, and the reason names the limit); one just inside them is written and opens again.
TEST(DrawingFile, SaveRefusesWhatOpeningWouldRefuse) {
    MapLimits limits;
    limits.maxShapes = 500;
    limits.maxVertices = 2000;
    limits.maxDrawingTextBytes = 256 * 1024;
    const QString dir = MakeTempDir("drawingrule");
    const std::string path = U8(dir + "/map.nvpx");
    struct Row {
        const char* name;
        int points;
        int polylineVertices;
        const char* reason;  // empty: saved and opened again
    };
    const Row rows[] = {
        {"at the shape limit", 499, 2, ""},
        {"one shape beyond", 500, 2, "more than its limit of 500 shapes"},
        {"at the vertex limit", 10, 2000, ""},
        {"one vertex beyond", 10, 2001, "more than its limit of 2000 vertices"},
        {"text beyond its ceiling", 0, 1990, "more than its limit of 32768 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MapLimits rowLimits = limits;
        if (std::string(row.name).rfind("text", 0) == 0) rowLimits.maxDrawingTextBytes = 32 * 1024;
        WriteAll(QString::fromStdString(path), "old");
        CanvasModel c;
        const int l = c.AddLayer("soundings");
        for (int i = 0; i < row.points; ++i) c.AddPoint(500000 + i, 4500000, l);
        std::vector<TNPoint2> line;
        for (int i = 0; i < row.polylineVertices; ++i) line.push_back({500000.5 + i, 4500000.25 + i});
        c.AddPolyline(line, l, 0);
        const bool saved = DrawingFile::SaveDrawing(c, path, false, "2024-03-05 14:07:09.42", false, rowLimits);
        if (*row.reason != 0) {
            EXPECT_FALSE(saved);
            EXPECT_NE(DrawingFile::LastFailure().find(row.reason), std::string::npos) << DrawingFile::LastFailure();
            EXPECT_EQ(ReadAll(QString::fromStdString(path)), "old");
            continue;
        }
        ASSERT_TRUE(saved) << DrawingFile::LastFailure();
        CanvasModel back;
        EXPECT_TRUE(DrawingFile::LoadDrawing(back, path, false, rowLimits)) << DrawingFile::LastFailure();
        EXPECT_EQ(back.ShapeCount(), c.ShapeCount());
        // Merged onto a map that already holds it, it would pass the limit: refused, unchanged.
        if (row.points == 499) {
            MessageSink::ClearRecorded();
            const std::string before = Fingerprint(back);
            EXPECT_FALSE(DrawingFile::LoadDrawing(back, path, true, rowLimits));
            EXPECT_EQ(Fingerprint(back), before);
            EXPECT_EQ(MessageSink::RecordedTexts().size(), 1);
        }
    }
}

// A map bigger than the old opening ceiling (3,000,000 shapes) saves and opens again with the
// map's real limits.
TEST(DrawingFile, SavedMapsBeyondTheOldCeilingOpenAgain) {
    static_assert(MapLimits::kMaxShapes >= 8'000'000, "a day of soundings at 50 Hz must fit");
    const QString dir = MakeTempDir("drawingbig");
    const std::string path = U8(dir + "/big.nvpx");
    long long count = 0;
    {
        CanvasModel c;
        const int l = c.AddLayer("track_fix");
        for (int i = 0; i <= 3000000; ++i) c.AddLine(i, 0, i + 1, 1, l);
        count = c.ShapeCount();
        // Plain text: the limits are the point here, and compression would only add minutes in
        // the sanitizer builds (the compressed form has tests of its own).
        ASSERT_TRUE(DrawingFile::SaveDrawing(c, path, false, "2024-03-05 14:07:09.42", true)) << DrawingFile::LastFailure();
    }
    MessageSink::ClearRecorded();
    CanvasModel back;
    EXPECT_TRUE(DrawingFile::LoadDrawing(back, path, false)) << DrawingFile::LastFailure();
    EXPECT_EQ(back.ShapeCount(), count);
    EXPECT_TRUE(MessageSink::RecordedTexts().isEmpty());
}

// ezdxf reads the exported texts; it prints each as repr() of its plain text, one per line.
const char* kReader = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace().query('TEXT'):
    sys.stdout.buffer.write((e.plain_text() + '\n').encode('utf-8'))
)PY";

TEST(DxfExport, TextsComeBackAsWritten) {
    struct Row {
        const char* text;
        bool ezdxfAgrees;  // ezdxf reads the same text (it keeps backslashes and escapes as written)
    };
    const std::vector<Row> rows = {
        {"C:\\Temp\\Path", true},
        {"x\\P y", true},
        {"\\A1;aligned", true},
        {"\\\\server\\share", true},
        {"trailing \\", true},
        {"literal \\U+0041 escape", false},  // its backslash travels as an escape, which ezdxf leaves as it is
        {"\\\\U+00e7", false},
        {"50%", true},
        {"100%%", false},  // ezdxf drops a trailing "%%"
        {"a %%d b", false},  // ezdxf reads "%%d" as the degree sign
        {"Şamandıra İğne ığüşöç", true},
        {"€ 12.5", true},
        {"日本 Ωμέγα", false},  // written as escapes, which ezdxf leaves as they are
    };
    CanvasModel c;
    c.SetControlSize(400, 300);
    c.SetWorldWindow(0, 750, 1000, 0);
    const int l = c.AddLayer("labels");
    for (size_t i = 0; i < rows.size(); ++i) c.AddText(l, rows[i].text, 100 + 10.0 * i, 100, 0);
    const QString dir = MakeTempDir("dxftexts");
    const QString path = dir + "/texts.dxf";
    ASSERT_TRUE(DxfExporter::ExportDXF(c, U8(path)));

    CanvasModel back;
    DxfImporter importer;
    ASSERT_TRUE(importer.ImportDXF(back, U8(path)));
    std::vector<std::string> read;
    for (int n : back.GetShapeNumbers()) {
        double x, y;
        std::string t;
        if (back.GetText(n, x, y, t)) read.push_back(t);
    }
    ASSERT_EQ(read.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(read[i], rows[i].text) << "row " << i;

    const PeerResult r = RunPython(kReader, {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList peer = r.out.split('\n');
    if (!peer.isEmpty() && peer.back().isEmpty()) peer.removeLast();
    ASSERT_EQ(peer.size(), static_cast<qsizetype>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ezdxfAgrees) EXPECT_EQ(peer[static_cast<qsizetype>(i)].toStdString(), rows[i].text) << "row " << i;
}

}  // namespace

namespace {

// Another program cuts the drawing short while the import reads it: the import says so and
// the map, with the file's earlier import, stays as it was.
TEST(DxfImport, FileCutShortWhileItIsReadIsRefused) {
    const QString dir = MakeTempDir("dxfshrinks");
    const QString path = dir + "/plan.dxf";
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; dxf.size() < 3 * static_cast<int>(MappedFile::kChunkBytes); ++i)
        dxf += "0\nLINE\n8\n0\n10\n" + QByteArray::number(500000 + i) + ".0\n20\n4540000.0\n11\n" +
               QByteArray::number(500000 + i) + ".0\n21\n4540010.0\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    WriteAll(path, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1.0\n20\n2.0\n11\n3.0\n21\n4.0\n0\nENDSEC\n0\nEOF\n");
    CanvasModel c;
    DxfImporter importer;
    ASSERT_TRUE(importer.ImportDXF(c, U8(path)));
    const std::string before = Fingerprint(c);
    WriteAll(path, dxf);
    int steps = 0;
    MappedFile::SetAfterEachRead([&](const std::string&) {
        if (steps++ == 0) QFile(path).resize(dxf.size() / 3);
    });
    MessageSink::ClearRecorded();
    EXPECT_FALSE(importer.ImportDXF(c, U8(path)));
    MappedFile::SetAfterEachRead({});
    EXPECT_GE(steps, 1);
    EXPECT_EQ(Fingerprint(c), before);
    const QStringList shown = MessageSink::RecordedTexts();
    ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
    EXPECT_TRUE(shown[0].startsWith("DXF load failed: the file " + path + " could not be read: it became shorter"))
        << shown[0].toStdString();
}

}  // namespace
