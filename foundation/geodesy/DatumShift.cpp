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

}  // namespace nvs::geodesy
