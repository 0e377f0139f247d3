// The XYZ point-list reader, line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "navigation/XyzReader.h"

namespace {

TEST(XyzReader, ReadsPointListsAsSurveyorsWriteThem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<nvs::XyzPoint> points;
        size_t badLines;
        size_t firstBadLine;
        size_t zeroPoints = 0;
        size_t beyondMap = 0;
        size_t firstBeyondLine = 0;
    };
    const Case cases[] = {
        {"numbered, commas", "1,500000.0,4500000.0,12.5\n", {{500000, 4500000, 12.5}}, 0, 0},
        {"blanks and tabs, CR LF", "500000.0 4500000.0 12.5\r\n500001\t4500001\t-3\r\n",
         {{500000, 4500000, 12.5}, {500001, 4500001, -3}}, 0, 0},
        {"the survey file with its header, CR line ends", "Easting,Northing,Elevation\r500000.00,4500000.00,7.25\r",
         {{500000, 4500000, 7.25}}, 0, 0},
        {"comments, leading blank, BOM, a point code, (0, 0)",
         "\xEF\xBB\xBF# comment\n/ other\n 500000 4500000 1\n0 0 5\n+1 2 3 4 K5 6\n",
         {{500000, 4500000, 1}, {2, 3, 4}}, 0, 0, 1},
        {"lines that start like numbers but are not points", "500000.0 4500000.0\n1 2 nan\n1;2;3\n7 8 9\n-x 1 2\n",
         {{7, 8, 9}}, 4, 1},
        {"a header, then words", "Easting Northing\nabc\n\n", {}, 1, 2},
        {"fixed width, right-aligned, with a header and a blank line",
         "   Easting    Northing   Height\n  500000.00  4500000.00    12.50\n\t 500001.5\t4500002.25\t -3.00\n"
         "     \n        7.00  4500003.00     1.00\n  500002.00  4500004.00\n",
         {{500000, 4500000, 12.5}, {500001.5, 4500002.25, -3}, {7, 4500003, 1}}, 1, 6},
        {"further columns after easting, northing and height fit neither form",
         "668507.00 4540507.00 18.50 3 9\n668507.00,4540507.00,18.50,3\n14 668509 4540509 6.5 3 9\n"
         "668507 4540507 18 3 9\n12 668507 4540507 18.5 7\n14 668509 4540509 6.5 R3 9\n",
         {{668509, 4540509, 6.5}}, 5, 1},
        {"beyond what the map holds",
         "1 2 3\n1e308 2 3\n1 -1e300 3\n7 1 2 1e300\n1e15 -1e15 1e15\n1 2 1.0000000000000002e15\n",
         {{1, 2, 3}, {1e15, -1e15, 1e15}}, 0, 0, 0, 4, 2},
        {"a second header and a lone number are skipped lines", "E N Z\n1 2 3\nE N Z\n5\n 6\n", {{1, 2, 3}}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nvs::XyzResult r = nvs::XyzReader::Parse(c.text);
        ASSERT_EQ(r.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_DOUBLE_EQ(r.points[i].easting, c.points[i].easting);
            EXPECT_DOUBLE_EQ(r.points[i].northing, c.points[i].northing);
            EXPECT_DOUBLE_EQ(r.points[i].height, c.points[i].height);
        }
        EXPECT_EQ(r.badLines, c.badLines);
        EXPECT_EQ(r.firstBadLine, c.firstBadLine);
        EXPECT_EQ(r.zeroPoints, c.zeroPoints);
        EXPECT_EQ(r.beyondMap, c.beyondMap);
        EXPECT_EQ(r.firstBeyondLine, c.firstBeyondLine);
        EXPECT_LE(r.points.size() + r.zeroPoints, nvs::XyzReader::MostPoints(c.text));
    }
}

}  // namespace

namespace {

// A list of some megabytes is read in pieces on several threads; wherever the pieces are
// cut (the list is shifted by a growing first comment line, so the cuts sweep across
// whole lines and every kind of line end, the middle of CR LF included), the result is
// the one whole list: every point in file order, the bad lines counted once and the
// first of them (late in the list, so a line counted twice or lost at a cut shows)
// numbered in the whole file, and the points at (0, 0) left out without a gap.
TEST(XyzReader, ReadsLargeListsWhole) {
    constexpr int kLines = 75'000;
    const char* const ends[] = {"\r\n", "\n", "\r\n", "\r"};
    std::string body;
    std::vector<nvs::XyzPoint> expected;
    std::size_t badLines = 0, firstBadLine = 0, atZero = 0;
    char line[96];
    for (int i = 0; i < kLines; ++i) {
        const std::size_t number = static_cast<std::size_t>(i) + 3;  // after the BOM line and the header
        if (i == 60'000 || i == 70'001) {
            std::snprintf(line, sizeof line, "%d 4500000.00 nan", 500000 + i);
            if (badLines++ == 0) firstBadLine = number;
        } else if (i == 65'000) {
            std::snprintf(line, sizeof line, "%d;4500000.00;5.00", 500000 + i);
            ++badLines;
        } else if (i % 1000 == 999) {
            std::snprintf(line, sizeof line, "# block %d", i / 1000);
        } else if (i % 1000 == 500) {
            // Read and left out: the points after it close up over its place.
            std::snprintf(line, sizeof line, "0.00,0.00,%d.00", i / 1000);
            ++atZero;
        } else {
            const nvs::XyzPoint p{500000 + (i % 997) * 0.5, 4500000 + (i / 997) * 0.25, -3 + (i % 89) * 0.25};
            if (i % 2)
                std::snprintf(line, sizeof line, "%.2f,%.2f,%.2f", p.easting, p.northing, p.height);
            else
                std::snprintf(line, sizeof line, "%d\t%.2f\t%.2f\t%.2f", i, p.easting, p.northing, p.height);
            expected.push_back(p);
        }
        body += line;
        body += ends[i % 4];
    }
    ASSERT_GT(body.size(), std::size_t{2} << 20);
    for (int shift = 0; shift < 130; ++shift) {
        SCOPED_TRACE(shift);
        const std::string text =
            "\xEF\xBB\xBF#" + std::string(static_cast<std::size_t>(shift), 'x') + "\r\nEasting Northing Height\n" + body;
        const nvs::XyzResult r = nvs::XyzReader::Parse(text);
        ASSERT_EQ(r.points.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (r.points[i].easting != expected[i].easting || r.points[i].northing != expected[i].northing ||
                r.points[i].height != expected[i].height) {
                ADD_FAILURE() << "point " << i << " is " << r.points[i].easting << " " << r.points[i].northing << " "
                              << r.points[i].height;
                break;
            }
        }
        EXPECT_EQ(r.badLines, badLines);
        EXPECT_EQ(r.firstBadLine, firstBadLine);
        EXPECT_EQ(r.zeroPoints, atZero);
        EXPECT_EQ(nvs::XyzReader::MostPoints(text), expected.size() + badLines + atZero);
    }
}

}  // namespace
