// The XYZ point-list reader, line by line.
#include <gtest/gtest.h>

#include "navigation/XyzReader.h"

namespace {

TEST(XyzReader, ReadsPointListsAsSurveyorsWriteThem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<nvs::XyzPoint> points;
        size_t badLines;
        size_t firstBadLine;
    };
    const Case cases[] = {
        {"numbered, commas", "1,500000.0,4500000.0,12.5\n", {{500000, 4500000, 12.5}}, 0, 0},
        {"blanks and tabs, CR LF", "500000.0 4500000.0 12.5\r\n500001\t4500001\t-3\r\n",
         {{500000, 4500000, 12.5}, {500001, 4500001, -3}}, 0, 0},
        {"the survey file with its header, CR line ends", "Easting,Northing,Elevation\r500000.00,4500000.00,7.25\r",
         {{500000, 4500000, 7.25}}, 0, 0},
        {"comments, leading blank, BOM, extra columns, (0, 0)",
         "\xEF\xBB\xBF# comment\n/ other\n 500000 4500000 1\n0 0 5\n+1 2 3 4 5 6\n", {{2, 3, 4}}, 0, 0},
        {"lines that start like numbers but are not points", "500000.0 4500000.0\n1 2 nan\n1;2;3\n7 8 9\n-x 1 2\n",
         {{7, 8, 9}}, 4, 1},
        {"nothing usable", "Easting Northing\nabc\n\n", {}, 0, 0},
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
    }
}

}  // namespace
