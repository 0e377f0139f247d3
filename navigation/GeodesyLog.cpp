#include "navigation/GeodesyLog.h"

#include "platform/AppendFile.h"
#include "platform/IniFile.h"

namespace nvs {

namespace {
constexpr const char* kSection = "GEODETIC_PARAMETERS";
}

std::string GeodesyLog::FilePath(const std::string& logFolder, const std::string& dateText) {
    return logFolder + dateText + " Geodesy.txt";
}

std::vector<std::string> GeodesyLog::Heading(const std::string& dateText) {
    return {"GEODETIC PARAMETERS LOG - " + dateText, std::string(40, '='), ""};
}

std::vector<std::string> GeodesyLog::SessionBlock(const IniFile& settings, const std::string& timeText) {
    const auto text = [&](const char* key) { return settings.ReadString(kSection, key, ""); };
    const auto yesNo = [&](const char* key) {
        return std::string(settings.ReadBool(kSection, key, false) ? "Yes" : "No");
    };
    return {
        "=== SESSION START: " + timeText + " ===",
        "",
        "--- ELLIPSOID ---",
        "Semi-Major Axis: " + text("SemiMajorAxis"),
        "Inverse Flattening: " + text("InverseFlattening"),
        "",
        "--- DATUM TRANSFORMATION ---",
        "Name of Datum: " + text("Name of Datum"),
        "Use DTP: " + yesNo("Use DTP"),
        "X/Y/Z Rotation: " + text("X_Rotation") + ", " + text("Y_Rotation") + ", " + text("Z_Rotation"),
        "X/Y/Z Shift: " + text("X_Shift") + ", " + text("Y_Shift") + ", " + text("Z_Shift"),
        "Scale PPM: " + text("Scale_PPM"),
        "",
        "--- TRANSVERSE MERCATOR ---",
        "Use TM: " + yesNo("Use Projection"),
        "CM: " + text("Central_Meridian") + ", Ref Lat: " + text("Reference_Latitude") + ", SF: " + text("Scale_Factor"),
        "FE: " + text("False_Easting") + ", FN: " + text("False_Northing"),
        "",
        "--- LAMBERT CONFORMAL CONIC ---",
        "Use LCC: " + yesNo("cbUseLCCProjection"),
        "SP1: " + text("eLCCSP1") + ", SP2: " + text("eLCCSP2"),
        "CP: " + text("eLCCCP") + ", CM: " + text("eLCCM"),
        "FE: " + text("eLCCFE") + ", FN: " + text("eLCCFN"),
        "",
        std::string(40, '-'),
        "",
    };
}

bool GeodesyLog::Append(const std::string& path, const std::string& dateText, const std::vector<std::string>& block,
                        std::string* error) {
    AppendFile file;
    if (!file.Open(path)) {
        if (error) *error = file.Error();
        return false;
    }
    std::string bytes;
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
