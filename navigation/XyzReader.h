#pragma once
// Reads a point list of easting, northing and height, one point a line, optionally preceded
// by a point number: "E N Z" or "No E N Z", the numbers apart by blanks, tabs or commas
// (further columns are ignored). Lines that do not start like a number (headers such as
// "Easting,Northing,Elevation", lines beginning with a blank) and comment lines starting
// with '#' or '/' are passed over quietly; a line that starts like a number but does not
// hold three or four numbers, or holds one that is not finite (NaN), is counted as bad, so
// the caller can say so. Points at exactly (0, 0) are left out. Line ends LF, CR LF or CR.
// A list of some megabytes is read in pieces on a few threads and joined in file order,
// with the same result. Plain C++, no Qt.
#include <cstddef>
#include <string_view>
#include <vector>

namespace nvs {

struct XyzPoint {
    double easting = 0;
    double northing = 0;
    double height = 0;
};

struct XyzResult {
    std::vector<XyzPoint> points;
    std::size_t badLines = 0;       // started like a number, could not be read
    std::size_t firstBadLine = 0;   // 1-based, 0 when none
};

class XyzReader {
public:
    static XyzResult Parse(std::string_view text);
    // The most points Parse can find in the text: its lines that start like a number. A
    // quick count without reading any number, to refuse a list before it is read.
    static std::size_t MostPoints(std::string_view text);
};

}  // namespace nvs
