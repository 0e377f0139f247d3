#include "foundation/geodesy/DatumShift.h"

#include <cmath>

#include "foundation/geodesy/GeodesyConstants.h"
#include "foundation/geodesy/NumberFormat.h"
#include "foundation/geodesy/NumberScanner.h"

namespace nvs::geodesy {

namespace {

// The seven parameters as the Helmert step reads them back from its parameter text.
SevenParameters BlockParameters(const double* b) {
    SevenParameters p;
    p.ppm = RoundGeneral(b[2]);
    p.rx = RoundGeneral(b[3]);
    p.ry = RoundGeneral(b[4]);
    p.rz = RoundGeneral(b[5]);
    p.tx = RoundGeneral(b[6]);
    p.ty = RoundGeneral(b[7]);
    p.tz = RoundGeneral(b[8]);
    return p;
}

bool Finite3(double x, double y, double z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// value rounded to 8 decimals, when every value within `bound` of it rounds alike.
bool ClearRound8(double value, double bound, double& rounded) {
    const double units = value * 1e8;
    if (!(std::fabs(units) < 1e15)) return false;
    // The product above is off by half a unit in its last place at most; 1e-5 of a unit
    // covers that for every angle.
    const double margin = bound * 1e8 + 1e-5;
    const double fraction = units - std::floor(units);
    if (!(std::fabs(fraction - 0.5) > margin)) return false;
    rounded = RoundFixed(value, 8);
    return true;
}

}  // namespace

std::optional<DatumShift> DatumShift::FromText(std::string_view parameterText) {
    double n[18];
    NumberScanner scanner(parameterText);
    if (scanner.Read(n, 18) != 18) return std::nullopt;
    return FromNumbers(n);
}

std::optional<DatumShift> DatumShift::FromNumbers(const double (&n)[18]) {
    if (!Ellipsoid::Valid(n[0], n[1]) || !Ellipsoid::Valid(n[9], n[10])) return std::nullopt;
    for (double v : n)
        if (!std::isfinite(v)) return std::nullopt;
    return DatumShift(Ellipsoid(n[0], n[1]), BlockParameters(n), Ellipsoid(n[9], n[10]),
                      BlockParameters(n + 9));
}

bool DatumShift::ToTargetGeocentric(double latDeg, double lonDeg, double h, double& x,
                                    double& y, double& z) const {
    double gx, gy, gz;
    source_.ToGeocentric(Radians(latDeg), Radians(lonDeg), h, gx, gy, gz);
    if (!Finite3(gx, gy, gz)) return false;
    double wx, wy, wz;
    sourceShift_.Forward(RoundGeneral(gx), RoundGeneral(gy), RoundGeneral(gz), wx, wy, wz);
    if (!Finite3(wx, wy, wz)) return false;
    double lx, ly, lz;
    targetShift_.Inverse(RoundGeneral(wx), RoundGeneral(wy), RoundGeneral(wz), lx, ly, lz);
    if (!Finite3(lx, ly, lz)) return false;
    x = RoundGeneral(lx);
    y = RoundGeneral(ly);
    z = RoundGeneral(lz);
    return true;
}

bool DatumShift::RoundedTargetLatLon(double latDeg, double lonDeg, double h, double& lat,
                                     double& lon) const {
    // Each written geocentric coordinate below 1e7 m in size is moved by at most 5e-9 m by
    // its 15 digits, three at each of three stages; the shifts' scales stay within 1 % of 1.
    // Together with the arithmetic's own rounding on either road, the point handed to the
    // latitude differs from the text chain's by less than kMoved.
    constexpr double kMoved = 3e-7;
    if (!(std::fabs(sourceShift_.Scale() - 1) < 0.01 && std::fabs(targetShift_.Scale() - 1) < 0.01))
        return false;
    double gx, gy, gz;
    source_.ToGeocentric(Radians(latDeg), Radians(lonDeg), h, gx, gy, gz);
    double wx, wy, wz;
    sourceShift_.Forward(gx, gy, gz, wx, wy, wz);
    double x, y, z;
    targetShift_.Inverse(wx, wy, wz, x, y, z);
    for (double v : {gx, gy, gz, wx, wy, wz, x, y, z})
        if (!(std::fabs(v) < 1e7)) return false;
    double phi, phiBound, normal;
    if (!target_.NearLatitude(x, y, z, phi, phiBound, normal)) return false;
    // The latitude moves by 1/(M + h) radians per metre the point moves, the longitude by
    // 1/p. M, the meridian's radius of curvature, is at least N (1 - e2), and N at most
    // a / sqrt(1 - e2), so M + h is at least N + h less e2 a / sqrt(1 - e2). Twice each
    // bound leaves room for the rounding of the arc tangents.
    const double e2 = target_.e2();
    const double radius = normal - e2 * target_.a() / std::sqrt(1 - e2);
    const double p = std::sqrt(x * x + y * y);
    if (!(radius > 1e6)) return false;
    const double latBound = 2 * (phiBound + kMoved / radius) + 1e-15;
    const double lonBound = 2 * kMoved / p + 1e-15;
    double roundedLat, roundedLon;
    if (!ClearRound8(Degrees(phi), Degrees(latBound), roundedLat) ||
        !ClearRound8(Degrees(std::atan2(y, x)), Degrees(lonBound), roundedLon))
        return false;
    lat = roundedLat;
    lon = roundedLon;
    return true;
}

}  // namespace nvs::geodesy
