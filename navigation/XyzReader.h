#pragma once
// Reads a point list of easting, northing and height, one point a line, optionally preceded
// by a point number: "E N Z" or "No E N Z", the numbers apart by blanks, tabs or commas. A
// text column after the numbers (a point code) is passed over. A point number is a whole
// number: a line of four numbers whose first is not one ("668507.00 4540507.00 18.50 3", an
// export with a quality column) fits neither form and is a bad line, never a point with its
// fields shifted; so is a line of five numbers or more, whatever its first ("668507 4540507
// 18 3 9", a gridded export with a count column, could as well be a point number and four
// columns). Blanks and tabs before the first column are allowed, as
// fixed-width lists right-align their numbers. Passed over quietly are empty and blank lines,
// comment lines starting with '#' or '/', and a header (the first line that says something,
// when it does not start like a number, such as "Easting,Northing,Elevation"). Every other
// line that gives no point is counted, so the caller can say so: as bad when its numbers fit
// neither form or one is not finite (NaN); as beyond the map when an easting, northing or
// height lies beyond what the map holds (canvas/MapLimits.h); and apart when its point
// lies at exactly (0, 0), which is no position and is left out. Line ends LF, CR LF or CR.
// A list of some megabytes is read in pieces on a few threads and joined in file order,
// with the same result. Plain C++, no Qt.
#include <cstddef>
#include <string_view>
#include <vector>

#include "canvas/MapLimits.h"

namespace nvs {

struct XyzPoint {
    double easting = 0;
    double northing = 0;
    double height = 0;
};

struct XyzResult {
    std::vector<XyzPoint> points;
    std::size_t badLines = 0;       // said something but held no point
    std::size_t firstBadLine = 0;   // 1-based, 0 when none
    std::size_t zeroPoints = 0;     // points at (0, 0), left out
    std::size_t beyondMap = 0;      // an easting, northing or height beyond maxMagnitude
    std::size_t firstBeyondLine = 0;  // 1-based, 0 when none
};

class XyzReader {
public:
    // maxMagnitude bounds easting, northing and height alike; a line beyond it is counted
    // in beyondMap.
    static XyzResult Parse(std::string_view text, double maxMagnitude = MapLimits::kMaxCoordinate);
    // The most points Parse can find in the text: its lines that start like a number (after
    // any leading blanks and tabs). A quick count without reading any number, to refuse a
    // list before it is read.
    static std::size_t MostPoints(std::string_view text);
};

}  // namespace nvs
