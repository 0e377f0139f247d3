// A project's drawing text is read in place when it is UTF-8 already: the same text with a
// byte-order mark, or written by another program in Windows-1254, still opens as the same
// drawing, and a drawing near the map's limits is counted exactly before anything is made.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "MapFileTestHelpers.h"
#include "canvas/CanvasModel.h"
#include "canvas/CodePage.h"
#include "canvas/DrawingFile.h"
#include "canvas/DrawingText.h"

using namespace nvs;
using namespace nvs::test;

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(DrawingFileText, MarkedOrWindows1254TextOpensAsTheSameDrawing) {
    CanvasModel source;
    const int layer = source.AddLayer("Kıyı çizgisi İş");
    source.AddText(layer, "Şamandıra ğüöç İı", 500020, 4500030, 0);
    source.AddText(layer, "12.34", 500021, 4500031, 0);
    source.AddPoint(500020, 4500030, layer);
    const std::string dir = U8(MakeTempDir(QStringLiteral("drawing-text")));
    const std::string saved = dir + "/utf8.nvpx";
    ASSERT_TRUE(DrawingFile::SaveDrawing(source, saved, false, "2024-03-05 14:07:09.42", true));
    const std::string utf8 = ReadBytes(saved);
    ASSERT_NE(utf8.find("Şamandıra"), std::string::npos);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"as written", utf8},
        {"with a byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"in Windows-1254", CodePage::FromUtf8(utf8, TextCodePage::Windows1254)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/case.nvpx";
        WriteBytes(path, c.bytes);
        CanvasModel opened;
        ASSERT_TRUE(DrawingFile::LoadDrawing(opened, path, false)) << DrawingFile::LastFailure();
        EXPECT_EQ(Fingerprint(opened), Fingerprint(source));
    }
}

TEST(DrawingFileText, LimitsAreCountedExactlyWhenTheLinesCouldPassThem) {
    CanvasModel source;
    const int layer = source.AddLayer("L");
    for (int i = 0; i < 5; ++i) source.AddPoint(i, i, layer);
    source.AddPolyline({{0, 0}, {1, 1}, {2, 0}}, layer, 0);
    const std::string dir = U8(MakeTempDir(QStringLiteral("drawing-limits")));
    const std::string path = dir + "/six.nvpx";
    ASSERT_TRUE(DrawingFile::SaveDrawing(source, path, false, "2024-03-05 14:07:09.42", true));
    // The file has more lines than shapes or vertices: limits between the two are met by the
    // drawing itself and must not refuse it; one below refuses it.
    struct Case {
        long long shapes, vertices;
        bool opens;
    };
    const Case cases[] = {{6, 3, true}, {5, 3, false}, {6, 2, false}, {1000, 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shapes) + " shapes, " + std::to_string(c.vertices) + " vertices");
        MapLimits limits;
        limits.maxShapes = c.shapes;
        limits.maxVertices = c.vertices;
        CanvasModel opened;
        EXPECT_EQ(DrawingFile::LoadDrawing(opened, path, false, limits), c.opens) << DrawingFile::LastFailure();
        EXPECT_EQ(opened.ShapeCount(), c.opens ? 6 : 0);
    }
}

}  // namespace

// What a record is counted to take before it is added must cover what saving writes, or the
// map could take a record that no save holds: a font name with control bytes among them.
TEST(DrawingFileText, ARecordIsCountedAtLeastAsLongAsItIsWritten) {
    auto text = [](std::string font, std::string words) {
        DrawingRecord r;
        r.keyword = DrawingKeyword::Text;
        r.g[0] = -512345.25;
        r.g[1] = 4512345.125;
        r.fontName = std::move(font);
        r.text = std::move(words);
        return r;
    };
    DrawingRecord layer;
    layer.keyword = DrawingKeyword::Layer;
    layer.id = -7;
    layer.text = "Soundings 2026\r";
    DrawingRecord world;
    world.keyword = DrawingKeyword::World;
    world.g[0] = -1e15;
    world.g[3] = 1e-9;
    DrawingRecord line;
    line.keyword = DrawingKeyword::Polyline;
    line.colour = -1;
    line.vertices = {{668067.54, 4540980.52}, {-0.0000004, 1e12}};
    const DrawingRecord records[] = {
        text("Arial", "Mavi"),
        text(std::string("Ari\0al", 6), "x"),
        text("\x01\x1f\x7f%", "y"),
        text("Times New Roman", ""),
        text("", "only text"),
        layer,
        world,
        line,
    };
    for (const DrawingRecord& r : records) {
        std::string written;
        DrawingText::AppendRecord(written, r);
        const std::size_t counted = DrawingText::RecordLengthBound(r);
        EXPECT_GE(counted, written.size()) << written;
        EXPECT_LE(counted, written.size() + 4) << written;
    }
}
