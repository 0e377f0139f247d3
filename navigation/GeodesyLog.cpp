/*
 * Builds the text of a dated parameter record and appends it to a file. SessionBlock turns the
 * parameters into lines without line ends; Append adds CR LF to them and puts the lines of Heading
 * in front when the file is empty. The methods share no state, so the caller has to pass the same
 * dateText to FilePath and Append if file name and heading are to agree.
 */
#include "navigation/GeodesyLog.h"

#include "platform/AppendFile.h"

namespace nvs {

std::string GeodesyLog::FilePath(const std::string& logFolder, const std::string& dateText) {
    // No separator is added, so logFolder must end with its own: "/log/" gives a file inside that
    // folder, "/log" one beside it.
    return logFolder + dateText + " Geodesy.txt";
}

std::vector<std::string> GeodesyLog::Heading(const std::string& dateText) {
    return {"GEODETIC PARAMETERS LOG - " + dateText, std::string(40, '='), ""};
}

// Both projections are written whichever is in use, so the layout stays the same and the Yes and
// No switches tell which values counted.
std::vector<std::string> GeodesyLog::SessionBlock(const GeodeticParameters& taken,
                                                  const std::vector<std::string>& notSaved,
                                                  const std::string& timeText) {
    const auto yesNo = [](bool on) { return std::string(on ? "Yes" : "No"); };
    const GeodeticParameters& p = taken;
    std::vector<std::string> block = {
        "=== SESSION START: " + timeText + " ===",
        "",
        "--- ELLIPSOID ---",
        "Semi-Major Axis: " + p.semiMajorAxis,
        "Inverse Flattening: " + p.flattening,
        "",
        "--- DATUM TRANSFORMATION ---",
        "Name of Datum: " + p.datumName,
        "Use DTP: " + yesNo(p.useDtp),
        "X/Y/Z Rotation: " + p.rotationX + ", " + p.rotationY + ", " + p.rotationZ,
        "X/Y/Z Shift: " + p.shiftX + ", " + p.shiftY + ", " + p.shiftZ,
        "Scale PPM: " + p.scalePpm,
        "",
        "--- TRANSVERSE MERCATOR ---",
        // The two projections are exclusive: the one not in use is recorded as not in use.
        "Use TM: " + yesNo(!p.useLcc),
        "CM: " + p.centralMeridian + ", Ref Lat: " + p.referenceLatitude + ", SF: " + p.scaleFactor,
        "FE: " + p.falseEasting + ", FN: " + p.falseNorthing,
        "",
        "--- LAMBERT CONFORMAL CONIC ---",
        "Use LCC: " + yesNo(p.useLcc),
        "SP1: " + p.lccParallel1 + ", SP2: " + p.lccParallel2,
        "CP: " + p.lccOriginLatitude + ", CM: " + p.lccCentralMeridian,
        "FE: " + p.lccFalseEasting + ", FN: " + p.lccFalseNorthing,
        // The one-parallel form uses the central parallel and this scale instead of SP1, SP2.
        "Lambert 1: " + yesNo(p.lambert1) + ", SF: " + p.lccScale,
        "",
    };
    // Two differences add four lines (the heading, the two texts and a blank), so the block grows
    // from 27 lines to 31.
    if (!notSaved.empty()) {
        block.push_back("--- NOT SAVED: THE SETTINGS FILE HOLDS OTHER VALUES ---");
        for (const std::string& d : notSaved) block.push_back(d);
        block.push_back("");
    }
    block.push_back(std::string(40, '-'));
    block.push_back("");
    return block;
}

bool GeodesyLog::Append(const std::string& path, const std::string& dateText, const std::vector<std::string>& block,
                        std::string* error) {
    AppendFile file;
    if (!file.Open(path)) {
        if (error) *error = file.Error();
        return false;
    }
    std::string bytes;
    // The test is on size, not on existence, so a file left at zero bytes still gets its heading.
    if (file.Size() == 0)
        for (const std::string& line : Heading(dateText)) bytes += line + "\r\n";
    for (const std::string& line : block) bytes += line + "\r\n";
    // The heading and the block go in one write, so two starts never interleave lines.
    if (!file.Append(bytes)) {
        if (error) *error = file.Error();
        return false;
    }
    return true;
}

}  // namespace nvs
