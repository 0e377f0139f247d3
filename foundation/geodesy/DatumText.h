#pragma once
// The datum routines on texts: positions and parameters go in and come out as texts of
// decimal numbers separated by white space (see NumberScanner for what is read and
// NumberFormat for how numbers are written). Failures are reported by the result text
// alone: "0", or the empty text on the polar axis; nothing throws.
//
// Datum parameter text: 18 numbers, a source block and a target block of nine each,
//   a  f  ppm  rx  ry  rz  tx  ty  tz
// (metres, the flattening itself, parts per million, arc-seconds, metres), each block the
// shift that takes its datum to WGS-84 (coordinate-frame rotations). The source block is
// applied forward, the target block inverted; WGS-84 itself is Wgs84DatumBlock.
#include <string>
#include <string_view>

namespace nvs {

// WGS-84's ellipsoid and the identity shift, as the datum parameter texts carry it.
inline constexpr std::string_view Wgs84DatumBlock =
    "6378137.0  0.0033528106647474  0.0  0.0  0.0  0.0  0.0  0.0  0.0";
// WGS-84's ellipsoid as the first or second pair of an ellipsoid pair text.
inline constexpr std::string_view Wgs84EllipsoidText = "6378137.0 0.0033528106647474";

// Unit "r"/"R": degrees to radians; "d"/"D": radians to degrees; any other unit gives 0.
double ConvertAngle(double value, std::string_view unit);

// Latitude, longitude (degrees) and height (metres) on the ellipsoid (a, f) to X, Y, Z in the
// general form separated by TABs. "0" for an invalid ellipsoid or a value that is not a
// finite number.
std::string GeodeticToGeocentric(double lat, double lon, double h, double a, double f);

// Ten numbers X Y Z ppm rx ry rz tx ty tz. Direction "WGS" applies the seven parameters
// forward (datum to WGS-84), any other direction their inverse. Result X Y Z in the general
// form separated by TABs; "0" with fewer than ten numbers or a result that is not finite.
std::string HelmertTransform(std::string_view direction, std::string_view parameters);

// X, Y, Z to latitude and longitude (8 decimals) and height (2 decimals), TAB-separated.
// The empty text on the polar axis north of the equator, for a point the latitude iteration
// does not settle on (deep inside the earth), for an invalid ellipsoid and for input that is
// not finite.
std::string GeocentricToGeodetic(double x, double y, double z, double a, double f);

// The point text "lat lon h" carried from the source datum to the target datum. Kind "XYZ":
// the geocentric result; any other kind (callers pass "BLH"): the geodetic result as
// GeocentricToGeodetic writes it, including its empty text. "0" when the point text holds
// fewer than three numbers or a latitude beyond a pole, or the parameter text fewer than 18
// numbers or an invalid ellipsoid.
std::string TransformDatum(std::string_view kind, std::string_view point,
                           std::string_view datumParameters);

}  // namespace nvs
