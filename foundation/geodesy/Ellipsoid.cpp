#include "foundation/geodesy/Ellipsoid.h"

#include <cmath>

#include "foundation/geodesy/GeodesyConstants.h"

namespace nvs::geodesy {

bool Ellipsoid::Valid(double a, double f) {
    return std::isfinite(a) && a > 0 && std::isfinite(f) && f > 0 && f < 1;
}

Ellipsoid::Ellipsoid(double a, double f) : a_(a), f_(f), e2_(f * (2 - f)) {
    // e is formed and squared again, as the stored geocentric results were always computed
    // this way; it differs from e2_ in the last bit for some flattenings.
    const double e = std::sqrt(f * (2 - f));
    e2Geocentric_ = e * e;
}

void Ellipsoid::ToGeocentric(double lat, double lon, double h, double& x, double& y,
                             double& z) const {
    const double e2 = e2Geocentric_;
    const double s = std::sin(lat);
    const double n = a_ / std::sqrt(1 - e2 * s * s);
    const double c = std::cos(lat);
    x = (n + h) * c * std::cos(lon);
    y = (n + h) * c * std::sin(lon);
    z = (n * (1 - e2) + h) * s;
}

Ellipsoid::GeodeticResult Ellipsoid::ToGeodetic(double x, double y, double z, double& lat,
                                                double& lon, double& h) const {
    return Solve(x, y, z, lat, lon, &h);
}

Ellipsoid::GeodeticResult Ellipsoid::ToGeodetic(double x, double y, double z, double& lat,
                                                double& lon) const {
    return Solve(x, y, z, lat, lon, nullptr);
}

Ellipsoid::GeodeticResult Ellipsoid::Solve(double x, double y, double z, double& lat,
                                           double& lon, double* h) const {
    const double p = std::sqrt(x * x + y * y);
    // Exactly on the polar axis south of the equator the iteration divides zero by zero; the
    // answer is the south pole itself. (North of it, the latitude iterate pi/2 is reported
    // below as Polar; the centre of the earth has no answer.)
    if (p == 0 && z < 0 && std::isfinite(z)) {
        lat = -kHalfPi;
        lon = std::atan2(y, x);
        if (h) *h = -z - a_ * (1 - f_);
        return GeodeticResult::Ok;
    }
    // The height at the settled latitude only serves to report it and to refuse a result
    // that is not finite. It is finite whenever p is below 1e100: the latitude lies within
    // +-pi/2, where |cos| is at least 6.1e-17, and N is at most a / sqrt(1 - e2). So without
    // a wanted height, the last sine, cosine and root are left out there.
    const bool needFinalHeight = h != nullptr || !(p < 1e100);
    // The longitude does not depend on the iteration, and N at the next iterate is the N'
    // just computed for it, so both are taken once.
    //
    // The iteration runs on the tangent of the latitude: the sine and cosine it needs follow
    // from the tangent by one square root, so each step costs a root and a division instead
    // of an arc tangent, a sine and a cosine. The arc tangent is taken once, of the settled
    // tangent. Two iterates are compared by the angle between them, |dq| / (1 + q0 q1) to
    // first order, which is exact far below the 1e-12 rad the comparison asks for.
    const double lambda = std::atan2(y, x);
    const double zp = z / p;
    double q = 0;  // tan of the current latitude
    double height = 0;
    double next = 0;
    double n = a_;  // N at latitude 0
    int iterations = 0;
    for (;;) {
        next = zp / (1 - e2_ * n / (n + height));
        // Beyond 1e15 the arc tangent rounds to pi/2 or lies within 1e-15 of it: the iterate
        // sits on the polar axis, as the angle form reported it.
        if (next > 1e15 && std::atan(next) == kHalfPi) return GeodeticResult::Polar;
        const double diff = std::fabs(next - q) / (1 + next * q);
        const bool settled = !(diff > 1e-12);
        if (settled && !needFinalHeight) break;
        const double r = 1 / std::sqrt(1 + next * next);  // cos of the iterate
        const double sn = next * r;
        const double n2 = a_ / std::sqrt(1 - e2_ * sn * sn);
        height = p / r - n2;
        if (!settled) {
            if (++iterations >= kMaxIterations) return GeodeticResult::NoConvergence;
            q = next;
            n = n2;
            continue;
        }
        break;
    }
    next = std::atan(next);
    if (!std::isfinite(next) || !std::isfinite(lambda) || !std::isfinite(height))
        return GeodeticResult::NoConvergence;
    lat = next;
    lon = lambda;
    if (h) *h = height;
    return GeodeticResult::Ok;
}

bool Ellipsoid::NearLatitude(double x, double y, double z, double& lat, double& bound,
                             double& normal) const {
    // Within 1e5 m of the axis (beyond about 89 degrees) the tangent grows without bound and
    // the error bounds below stop holding; flattenings beyond 0.005 are not the earth's.
    const double p = std::sqrt(x * x + y * y);
    if (!(p >= 1e5 && p < 1e8) || !(std::fabs(z) < 1e8) || !(e2_ <= 0.01)) return false;
    const double zp = z / p;
    // Bowring: the parametric latitude of the point as if it lay on the surface, then one
    // closed-form step to the geodetic latitude.
    const double b = a_ * (1 - f_);
    const double ep2 = e2_ / (1 - e2_);
    const double tu = zp * (a_ / b);
    const double cu = 1 / std::sqrt(1 + tu * tu);
    const double su = tu * cu;
    double q = (z + ep2 * b * su * su * su) / (p - e2_ * a_ * cu * cu * cu);
    // The fixed-point map of ToGeodetic with the height taken out: N + h = p / cos(phi), so
    // e2 N / (N + h) = e2 a / (p sqrt(1 + (1 - e2) tan^2 phi)). Its slope at the answer is
    // below w / (1 - w), w that fraction; it contracts by about e2 a step near the surface.
    const double c = e2_ * a_ / p;
    const double oneMinusE2 = 1 - e2_;
    double diff = 1;
    double w = 0;
    for (int i = 0; i < 6 && diff > 1e-15; ++i) {
        w = c / std::sqrt(1 + oneMinusE2 * q * q);
        if (!(w < 0.02)) return false;  // deep inside the earth: slow or no convergence
        const double next = zp / (1 - w);
        diff = std::fabs(next - q) / (1 + next * q);
        q = next;
    }
    if (!(diff <= 1e-15)) return false;
    const double slope = 1.5 * w / (1 - w);  // room for w changing between the iterates
    // ToGeodetic's answer is within slope / (1 - slope) * 1e-12 of the limit, ours within
    // slope / (1 - slope) * diff; both carry a few units in the last place of the tangent.
    bound = slope / (1 - slope) * (1e-12 + diff) + 1e-15;
    lat = std::atan(q);
    normal = p * std::sqrt(1 + q * q);
    return std::isfinite(lat) && std::isfinite(normal);
}

}  // namespace nvs::geodesy
