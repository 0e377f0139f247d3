/*
 * Converts positions between geodetic and geocentric form and between datums. Numbers arrive as
 * doubles or are read from text by NumberScanner, go through Ellipsoid, HelmertShift or a cached
 * DatumShift, and leave through one of two writers: ThreeGeneral for X, Y, Z, GeodeticText for
 * latitude, longitude and height. Angles are degrees for callers and radians for Ellipsoid.
 * TransformDatum alone relies on state between calls, the per-thread slot behind CachedDatumShift.
 */
#include "foundation/geodesy/DatumText.h"

#include <cmath>

#include "foundation/geodesy/DatumShift.h"
#include "foundation/geodesy/Ellipsoid.h"
#include "foundation/geodesy/GeodesyCache.h"
#include "foundation/geodesy/GeodesyConstants.h"
#include "foundation/geodesy/HelmertShift.h"
#include "foundation/geodesy/NumberFormat.h"
#include "foundation/geodesy/NumberScanner.h"

namespace nvs {

using namespace nvs::geodesy;

namespace {

std::string ThreeGeneral(double x, double y, double z) {
    std::string s;
    s.reserve(64);
    AppendGeneral(s, x);
    s.push_back('\t');
    AppendGeneral(s, y);
    s.push_back('\t');
    AppendGeneral(s, z);
    return s;
}

std::string GeodeticText(const Ellipsoid& ellipsoid, double x, double y, double z) {
    double lat, lon, h;
    if (ellipsoid.ToGeodetic(x, y, z, lat, lon, h) != Ellipsoid::GeodeticResult::Ok) return {};
    std::string s;
    s.reserve(48);
    // Eight decimals of a degree resolve about 1 mm on the ground (1e-8 of 111 km).
    AppendFixed(s, Degrees(lat), 8);
    s.push_back('\t');
    AppendFixed(s, Degrees(lon), 8);
    s.push_back('\t');
    AppendFixed(s, h, 2);
    return s;
}

}  // namespace

double ConvertAngle(double value, std::string_view unit) {
    if (unit == "r" || unit == "R") return value * kPi / 180;
    if (unit == "d" || unit == "D") return value * 180 / kPi;
    return 0;
}

std::string GeodeticToGeocentric(double lat, double lon, double h, double a, double f) {
    if (!Ellipsoid::Valid(a, f) || !std::isfinite(lat) || !std::isfinite(lon) ||
        !std::isfinite(h))
        return "0";
    double x, y, z;
    Ellipsoid(a, f).ToGeocentric(ConvertAngle(lat, "R"), ConvertAngle(lon, "R"), h, x, y, z);
    // Finite arguments can still overflow: a and h both near 1.7e308 add up to infinity.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return "0";
    return ThreeGeneral(x, y, z);
}

std::string HelmertTransform(std::string_view direction, std::string_view parameters) {
    double n[10];
    NumberScanner scanner(parameters);
    if (scanner.Read(n, 10) != 10) return "0";
    // Positional: n[0] to n[2] are the point, n[3] to n[9] the parameters in the order ppm, rx,
    // ry, rz, tx, ty, tz.
    const HelmertShift shift({n[3], n[4], n[5], n[6], n[7], n[8], n[9]});
    double x, y, z;
    if (direction == "WGS")
        shift.Forward(n[0], n[1], n[2], x, y, z);
    else
        shift.Inverse(n[0], n[1], n[2], x, y, z);
    // Checking the result covers the input too, since a NaN or infinity among the ten numbers
    // carries through the sums.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return "0";
    return ThreeGeneral(x, y, z);
}

std::string GeocentricToGeodetic(double x, double y, double z, double a, double f) {
    if (!Ellipsoid::Valid(a, f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return {};
    return GeodeticText(Ellipsoid(a, f), x, y, z);
}

std::string TransformDatum(std::string_view kind, std::string_view point,
                           std::string_view datumParameters) {
    double p[3];
    NumberScanner scanner(point);
    if (scanner.Read(p, 3) != 3 || std::fabs(p[0]) > 90) return "0";
    const DatumShift* shift = CachedDatumShift(datumParameters);
    if (!shift) return "0";
    double x, y, z;
    if (!shift->ToTargetGeocentric(p[0], p[1], p[2], x, y, z)) return "0";
    if (kind == "XYZ") return ThreeGeneral(x, y, z);
    // The point is now in the target datum, so its latitude and height must be taken on the target
    // ellipsoid, not the source one.
    return GeodeticText(shift->Target(), x, y, z);
}

}  // namespace nvs
