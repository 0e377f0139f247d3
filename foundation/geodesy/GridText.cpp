/*
 * Projects positions to and from a Transverse Mercator grid, alone or joined with a datum shift.
 * The Tm functions read two numbers, fetch a cached TransverseMercator and write two numbers.
 * GeodeticToGrid shifts first and projects second, GridToLatLonText does the reverse, and both use
 * ShiftLatLon for the datum step. Between the steps the values are rounded as if they had passed
 * through text, so changing a number of decimals changes the final result. TmPointFactor uses no
 * cache and takes its ellipsoid as numbers.
 */
#include "foundation/geodesy/GridText.h"

#include <cmath>

#include "foundation/geodesy/Ellipsoid.h"
#include "foundation/geodesy/GeodesyCache.h"
#include "foundation/geodesy/GeodesyConstants.h"
#include "foundation/geodesy/NumberFormat.h"
#include "foundation/geodesy/NumberScanner.h"
#include "foundation/geodesy/TransverseMercator.h"

namespace nvs {

using namespace nvs::geodesy;

namespace {

// Built on the stack and copied once: this text is written on every fix.
std::string TwoFixed(double first, double second, int decimals) {
    char buf[2 * kFixedChars];
    // WriteFixed returns the position after what it wrote, or null. A null from either number
    // abandons the buffer, and the string path below starts again from the first number.
    if (char* p = WriteFixed(buf, first, decimals)) {
        *p++ = ' ';
        if (char* end = WriteFixed(p, second, decimals))
            return std::string(buf, static_cast<std::size_t>(end - buf));
    }
    std::string s;
    s.reserve(48);
    AppendFixed(s, first, decimals);
    s.push_back(' ');
    AppendFixed(s, second, decimals);
    return s;
}

// The datum shift as the wrappers see it: the latitude and longitude of the geodetic result
// text (8 decimals) read back. False where that text would be "0" or empty.
bool ShiftLatLon(std::string_view datumParameters, double lat, double lon, double h,
                 double& latOut, double& lonOut) {
    if (std::fabs(lat) > 90) return false;
    const DatumShift* shift = CachedDatumShift(datumParameters);
    if (!shift) return false;
    // False here does not mean that the shift failed, only that this route gave no answer. The
    // full conversion below then decides.
    if (shift->RoundedTargetLatLon(lat, lon, h, latOut, lonOut)) return true;
    double x, y, z;
    if (!shift->ToTargetGeocentric(lat, lon, h, x, y, z)) return false;
    double phi, lambda;
    // On the pole or without convergence there is no latitude to round, so the caller reports "0".
    if (shift->Target().ToGeodetic(x, y, z, phi, lambda) != Ellipsoid::GeodeticResult::Ok)
        return false;
    latOut = RoundFixed(Degrees(phi), 8);
    lonOut = RoundFixed(Degrees(lambda), 8);
    return true;
}

}  // namespace

std::string TmGeodeticToGrid(std::string_view point, std::string_view tmParameters,
                             std::string_view ellipsoidPair) {
    double p[2];
    NumberScanner scanner(point);
    if (scanner.Read(p, 2) != 2) return "0";
    const TransverseMercator* tm =
        CachedProjection(tmParameters, ellipsoidPair, EllipsoidFields::ThirdAndFourth);
    double e, n;
    // The null test must come first, as CachedProjection returns null for unusable parameter
    // texts.
    if (!tm || !tm->Forward(p[0], p[1], e, n)) return "0";
    return TwoFixed(e, n, 4);
}

std::string TmGridToGeodetic(std::string_view grid, std::string_view tmParameters,
                             std::string_view ellipsoid) {
    double g[2];
    NumberScanner scanner(grid);
    if (scanner.Read(g, 2) != 2) return "0";
    const TransverseMercator* tm =
        CachedProjection(tmParameters, ellipsoid, EllipsoidFields::FirstAndSecond);
    double lat, lon;
    if (!tm || !tm->Inverse(g[0], g[1], lat, lon)) return "0";
    return TwoFixed(lat, lon, 10);
}

double TmPointFactor(std::string_view kind, double a, double f, double lat, double lon,
                     double centralMeridian, double, double, double, double) {
    // The latitude test comes after the finite tests because a NaN compares false with 90 and
    // would pass it.
    if (kind != "GrdConv" || !Ellipsoid::Valid(a, f) || !std::isfinite(lat) ||
        !std::isfinite(lon) || !std::isfinite(centralMeridian) || std::fabs(lat) > 90)
        return 0;
    const double gamma = TransverseMercator::Convergence(a, f, lat, lon, centralMeridian);
    return std::isfinite(gamma) ? gamma : 0;
}

std::string GeodeticToGrid(std::string_view point, std::string_view datumParameters,
                           std::string_view tmParameters, std::string_view ellipsoidPair) {
    // The shift reads "lat lon h" from the point text with " 0" appended: a bare "lat lon"
    // gets height 0, a text that already holds a height keeps it.
    double p[3];
    NumberScanner scanner(point);
    std::size_t count = scanner.Read(p, 3);
    // "39.9 116.4" gives count 2 with nothing left, so height 0 is filled in and count becomes 3.
    // Two numbers with something unread behind them stay at 2 and give "0".
    if (count == 2 && scanner.AtEnd()) p[count++] = 0;
    if (count != 3) return "0";
    double lat, lon;
    if (!ShiftLatLon(datumParameters, p[0], p[1], p[2], lat, lon)) return "0";
    const TransverseMercator* tm =
        CachedProjection(tmParameters, ellipsoidPair, EllipsoidFields::ThirdAndFourth);
    double e, n;
    // ShiftLatLon delivers 8 decimals, so rounding to 10 keeps the position and only settles the
    // double handed to the projection.
    if (!tm || !tm->Forward(RoundFixed(lat, 10), RoundFixed(lon, 10), e, n)) return "0";
    return TwoFixed(e, n, 4);
}

std::string GridToLatLonText(std::string_view grid, std::string_view datumParameters,
                             std::string_view tmParameters, std::string_view ellipsoid) {
    double g[2];
    NumberScanner scanner(grid);
    if (scanner.Read(g, 2) != 2) return "0";
    const TransverseMercator* tm =
        CachedProjection(tmParameters, ellipsoid, EllipsoidFields::FirstAndSecond);
    double localLat, localLon;
    if (!tm || !tm->Inverse(g[0], g[1], localLat, localLon)) return "0";
    double lat, lon;
    // Rounded to the 10 decimals that TmGridToGeodetic writes, so the shift starts from the
    // position that function would report. The height is 0 because a grid pair carries none.
    if (!ShiftLatLon(datumParameters, RoundFixed(localLat, 10), RoundFixed(localLon, 10), 0, lat,
                     lon))
        return "0";
    return TwoFixed(lat, lon, 10);
}

}  // namespace nvs
