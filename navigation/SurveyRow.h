#pragma once
// One row of the survey CSV and of the simple XYZ file, and their headers.
//
// Comma-separated, no quoting, '.' as decimal separator, every line ended by "\r\n".
// CSV columns: Date, Lat, Lon (10 decimals), Easting, Northing, Elevation (Hi/Lo) = manual
// tide - true depth, True Depth (Hi/Lo) (2 decimals), Raw Depth (Hi/Lo) (short general
// form: 12.5 stays "12.5"), Message Format, Sound Velocity, Transducer Draft (2 decimals),
// GPS (fix quality), RTK Antenna Height, Manual Tide, RTK Tide (2 decimals).
// The date is local time "YYYY-MM-DD hhnnsszzz"; at exactly midnight only the date.
// XYZ: easting, northing, manual tide - true high depth, each with 2 decimals.
// A survey file holds numbers or nothing: a value the row does not have is an empty column,
// never a text a spreadsheet or a reader would have to know. A row without a position (the
// receiver silent, lost, or without a fix when the depth arrived) keeps its depth but says
// so: fix 0 and nothing in Lat, Lon, Easting and Northing, nor in RTK Antenna Height and RTK
// Tide, which come from the fix; its elevations are reduced by the Manual Tide the row
// carries. A row whose fix could not be put on the grid has nothing in Easting and Northing
// only. Neither has an XYZ line. RTK Antenna Height and RTK Tide are measured by a fixed RTK
// epoch: before the first one they are empty, never a tide of 0.
// Plain C++, no Qt.
#include <cmath>
#include <string>

namespace nvs {

struct SurveyTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    static SurveyTime Now();  // local wall-clock time
};

struct SurveyRow {
    SurveyTime time;
    double latitude = 0.0, longitude = 0.0;  // signed degrees
    double easting = 0.0, northing = 0.0;    // grid metres
    double trueDepthHigh = 0.0, trueDepthLow = 0.0;
    double rawDepthHigh = 0.0, rawDepthLow = 0.0;
    std::string formatName;
    double soundVelocity = 0.0;
    double transducerDraft = 0.0;
    int fixQuality = 0;
    bool hasPosition = true;  // false: no fix when the depth arrived
    bool hasGrid = true;      // false: the fix has no grid position
    bool hasRtk = true;       // false: no fixed RTK epoch has measured the antenna's height yet
    double rtkAntennaHeight = 0.0;
    double manualTide = 0.0;
    double rtkTide = 0.0;

    void AppendCsv(std::string& out) const;
    void AppendXyz(std::string& out) const;

    static const std::string& CsvHeader();  // with its "\r\n"
    static const std::string& XyzHeader();
    static std::string DateTimeText(const SurveyTime& t);
    // The text of a position column that holds no position.
    static constexpr const char* kNoPosition = "";
    // A sounding for the XYZ file: a place on the grid.
    bool HasPlace() const { return hasPosition && hasGrid && std::isfinite(easting) && std::isfinite(northing); }
};

}  // namespace nvs
