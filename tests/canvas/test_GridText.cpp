// x, y, z grid text: lattice detection, cells or points, the colour ramp, bad files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "MapFileTestHelpers.h"
#include "canvas/CanvasModel.h"
#include "canvas/ColourRamp.h"
#include "canvas/GridTextImport.h"
#include "canvas/GridTextLoader.h"
#include "platform/MessageSink.h"

using namespace nvs;
using namespace nvs::test;

namespace {

// Writes columns times rows points 5 apart from (1000, 2000), with z = i + j, so the first point
// is the lowest and the last the highest. The comment lines and the blank line ahead of them make
// every caller check that such lines are passed over.
QByteArray Lattice(int columns, int rows, const char* sep) {
    QByteArray out = "# x y z\n; comment\n\n";
    // With x running fastest, the point at column i of row j is number j * columns + i + 1,
    // counting from 1. The tests below pick shapes by that number.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            out += QByteArray::number(1000 + 5 * i) + sep + QByteArray::number(2000 + 5 * j) + sep +
                   QByteArray::number(i + j) + "\n";
    return out;
}

// Twelve points in a full 4 by 3 lattice become one rectangle each, with sides as long as the
// spacing.
TEST(GridText, LatticeGivesCellsCentredOnThePoints) {
    const QString dir = MakeTempDir("grid");
    WriteAll(dir + "/g.xyz", Lattice(4, 3, ", "));
    CanvasModel c;
    const int layer = c.AddLayer("Depths");
    ASSERT_TRUE(GridTextImport::LoadXyzGrid(c, U8(dir + "/g.xyz"), layer, 0, 0));
    ASSERT_EQ(c.ShapeCount(), 12);
    const auto* r = dynamic_cast<const TNRectangle*>(c.ShapeById(1));
    ASSERT_NE(r, nullptr);
    // Half the spacing of 5 lies on either side of the first point: 1000 - 2.5 and 2000 + 2.5.
    EXPECT_EQ(r->X1, 997.5);
    EXPECT_EQ(r->Y2, 2002.5);
    EXPECT_EQ(r->Value, 0);
    EXPECT_EQ(r->PenColor(), 0x0000FFu);  // lowest: red
    EXPECT_EQ(r->BrushStyle(), 0);
    EXPECT_EQ(r->PenWidth(), 0);
    // Shape 12 is column 3 of row 2, so its z is 3 + 2 = 5, the top of the range.
    EXPECT_EQ(c.ShapeById(12)->PenColor(), 0xFF0000u);  // highest: blue
    EXPECT_EQ(c.GetShapeLayer(5), layer);
}

// The two rows fail to become cells for different reasons: ten points are too few even on a full 5
// by 2 lattice, and twelve points in one row have no spacing in y to give a cell its height.
TEST(GridText, FewOrSingleRowPointsGivePoints) {
    struct Row {
        const char* name;
        QByteArray text;
        int shapes;
    } rows[] = {
        {"ten lattice points", Lattice(5, 2, " "), 10},
        {"one row", Lattice(12, 1, "\t"), 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString dir = MakeTempDir("grid");
        WriteAll(dir + "/p.xyz", row.text);
        CanvasModel c;
        ASSERT_TRUE(GridTextImport::LoadXyzGrid(c, U8(dir + "/p.xyz"), 0, 0, 0));
        ASSERT_EQ(c.ShapeCount(), row.shapes);
        EXPECT_EQ(c.GetShapeType(1), ShapePoint);
        EXPECT_EQ(c.GetPointSize(1), 1);
    }
}

// Three lines survive: 1,2,3, then 7 8 9 10 without its fourth number, and the last one, with its
// plus sign, exponent and CR. A line with two numbers, a nan or a number with letters stuck to it
// is dropped whole.
TEST(GridText, ParseRules) {
    const GridText g = GridTextLoader::Parse("1,2,3\n4 5\n7 8 9 10\n#1 2 3\n;1 2 3\n1 2 nan\n1 2 3abc\n+1e1 2 -3\r\n");
    ASSERT_EQ(g.triples.size(), 3u);
    EXPECT_EQ(g.triples[2].x, 10);
    EXPECT_EQ(g.zMin, -3);
    // The maximum is 9, not 10, because the extra column does not count towards the range of z.
    EXPECT_EQ(g.zMax, 9);
}

// TColor holds blue in the high byte and red in the low one. The ramp passes red, yellow, green,
// cyan and blue at quarter steps; 0.125 is halfway to yellow, where green is 127.5 cut to 0x7F.
// Values outside the bounds take the colour of the nearer end.
TEST(GridText, ColourRamp) {
    struct Row {
        double v, lo, hi;
        TColor colour;
    } rows[] = {
        {0, 0, 1, 0x0000FF},     {0.125, 0, 1, 0x007FFF}, {0.25, 0, 1, 0x00FFFF}, {0.5, 0, 1, 0x00FF00},
        {0.75, 0, 1, 0xFFFF00},  {1, 0, 1, 0xFF0000},     {-5, 0, 1, 0x0000FF},   {5, 0, 1, 0xFF0000},
        {3, 3, 3, 0x0000FF},  // equal bounds: range 1
    };
    for (const Row& r : rows) EXPECT_EQ(ColorRamp(r.v, r.lo, r.hi), r.colour) << r.v;
}

// Every file that gives the map nothing says why, naming the file, and adds nothing.
TEST(GridText, BadFilesAddNothingAndSayWhy) {
    const QString dir = MakeTempDir("grid");
    QByteArray binary;
    // The bytes come from arithmetic, not a random source, so the file is the same on every run.
    for (int i = 0; i < 100000; ++i) binary.append(static_cast<char>((i * 40503u) >> 7));
    WriteAll(dir + "/binary.xyz", binary);
    WriteAll(dir + "/text.xyz", "x y z\nno numbers here\n");
    WriteAll(dir + "/empty.xyz", QByteArray());
    // Both data lines parse as three numbers but exceed the limit, one in x and one by a negative
    // y. The comment line counts too, so the first skipped line is number 2.
    WriteAll(dir + "/beyond.xyz", "# far\n1e300 2 3\n1 -2e15 3\n");
    QDir().mkpath(dir + "/folder.xyz");
    {
        // The inner block destroys the QFile, which flushes and closes it before the import reads
        // the file.
        QFile f(dir + "/huge.xyz");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each block is 1 MiB with a single line break, so the 100 MiB file consists of lines
        // about 1 MiB long.
        const QByteArray block = QByteArray(1 << 20, 'q').replace(500, 1, "\n");
        for (int i = 0; i < 100; ++i) f.write(block);
    }
    const std::string noLine = " holds no line of three numbers x, y and z. The map is unchanged.";
    const struct {
        const char* name;
        std::string said;  // after the path
    } rows[] = {
        {"binary.xyz", noLine},
        {"text.xyz", noLine},
        {"huge.xyz", noLine},
        {"missing.xyz", " could not be read: it cannot be opened: No such file or directory. The map is unchanged."},
        {"empty.xyz", " could not be read: it is empty (0 bytes). The map is unchanged."},
        {"folder.xyz", " could not be read: it is a folder, not a file. The map is unchanged."},
        {"beyond.xyz",
         " holds no line of three numbers x, y and z within the map's limit. 2 lines of " + U8(dir) +
             "/beyond.xyz hold an x, y or z beyond the map's limit of 1e15 and were skipped (the first is line 2). "
             "The map is unchanged."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CanvasModel c;
        // A shape already on the map lets the fingerprint show an import that cleared the map, not
        // just one that added to it.
        c.AddLine(0, 0, 1, 1, 0);
        const std::string before = Fingerprint(c);
        const std::string path = U8(dir + "/" + row.name);
        // Messages stay recorded from one row to the next, so without this the count of one below
        // would include earlier rows.
        MessageSink::ClearRecorded();
        EXPECT_FALSE(GridTextImport::LoadXyzGrid(c, path, 0, 0, 0));
        EXPECT_EQ(Fingerprint(c), before);
        const QStringList said = MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
        EXPECT_EQ(said[0].toStdString(), "The grid file " + path + row.said);
    }
}

// A lattice whose spacing makes cells reaching past the map's limit where their points do not:
// those cells are skipped and counted with the lines beyond, the rest land.
TEST(GridText, CellsBeyondTheMapsLimitAreSkippedAndSaid) {
    const QString dir = MakeTempDir("grid");
    QByteArray text;
    // Twelve points on a lattice of 2e14, all within the limit: the cells of the column at
    // 9.5e14 reach to 1.05e15, beyond it.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            text += QByteArray::number(3.5e14 + 2e14 * i, 'f', 0) + " " + QByteArray::number(2e14 * j, 'f', 0) + " 1\n";
    WriteAll(dir + "/coarse.xyz", text);
    CanvasModel c;
    const std::string path = U8(dir + "/coarse.xyz");
    MessageSink::ClearRecorded();
    // Skipped cells do not make the import fail as long as others land.
    ASSERT_TRUE(GridTextImport::LoadXyzGrid(c, path, 0, 0, 0));
    // One cell in each of the three rows is dropped: 12 - 3 = 9.
    EXPECT_EQ(c.ShapeCount(), 9);
    const QStringList said = MessageSink::RecordedTexts();
    ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
    EXPECT_EQ(said[0].toStdString(), "3 lines of " + path +
                                         " hold an x, y or z beyond the map's limit of 1e15 and were skipped (the first "
                                         "is line 4).");
}

}  // namespace
