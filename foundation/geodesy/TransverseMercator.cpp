/*
 * Converts between latitude/longitude and plane easting/northing with truncated power series, so
 * no point needs iteration. The constructor turns ellipsoid and projection parameters into
 * coefficients that both directions share; it checks nothing, so Valid has to pass first. Forward
 * takes the meridian arc to the point's latitude and adds corrections for the offset from the
 * central meridian. Inverse turns the northing back into an arc, finds a latitude from it and
 * corrects that. Convergence works from its own arguments alone.
 */
#include "foundation/geodesy/TransverseMercator.h"

#include <cmath>

#include "foundation/geodesy/Ellipsoid.h"
#include "foundation/geodesy/GeodesyConstants.h"

namespace nvs::geodesy {

// A zero scale is refused because Inverse divides by it; an origin exactly at a pole passes.
bool TransverseMercator::Valid(double a, double f, const TmProjectionParameters& p) {
    return Ellipsoid::Valid(a, f) && std::isfinite(p.centralMeridian) &&
           std::isfinite(p.originLatitude) && std::fabs(p.originLatitude) <= 90 &&
           std::isfinite(p.scale) && p.scale > 0 && std::isfinite(p.falseEasting) &&
           std::isfinite(p.falseNorthing);
}

TransverseMercator::TransverseMercator(double a, double f, const TmProjectionParameters& p) {
    a_ = a;
    // Squared eccentricity from the flattening: f = 0.01 gives 0.0199. A sphere, f = 0, gives 0,
    // which leaves m0_ at 1 and the other series coefficients at 0.
    e2_ = f * (2 - f);
    ep2_ = e2_ / (1 - e2_);
    const double e4 = e2_ * e2_;
    const double e6 = e4 * e2_;
    m0_ = 1 - e2_ / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    m2_ = 3 * e2_ / 8 + 3 * e4 / 32 + 45 * e6 / 1024;
    m4_ = 15 * e4 / 256 + 45 * e6 / 1024;
    m6_ = 35 * e6 / 3072;
    const double r = std::sqrt(1 - e2_);
    const double e1 = (1 - r) / (1 + r), e12 = e1 * e1, e13 = e12 * e1, e14 = e12 * e12;
    // The footpoint series' coefficients and the products of e'^2 depend on the ellipsoid
    // alone; each is formed here as the series writes it, so the per-point sums are the same.
    f2_ = 3 * e1 / 2 - 27 * e13 / 32;
    f4_ = 21 * e12 / 16 - 55 * e14 / 32;
    f6_ = 151 * e13 / 96;
    f8_ = 1097 * e14 / 512;
    am0_ = a_ * m0_;
    ae_ = a_ * (1 - e2_);
    ep2x58_ = 58 * ep2_;
    ep2x330_ = 330 * ep2_;
    ep2x9_ = 9 * ep2_;
    ep2x252_ = 252 * ep2_;
    ep2x8_ = 8 * ep2_;
    lambda0_ = Radians(p.centralMeridian);
    // MeridianArc reads a_ and m0_ to m6_, so this has to follow their assignment.
    arc0_ = MeridianArc(Radians(p.originLatitude));
    k0_ = p.scale;
    fe_ = p.falseEasting;
    fn_ = p.falseNorthing;
}

namespace {

// sin(2x), sin(4x), sin(6x) and sin(8x) from one sine and cosine of 2x: the multiple-angle
// sums of the meridian arc and the footpoint latitude need no further library calls.
struct MultipleSines {
    double s2, s4, s6, s8;
    explicit MultipleSines(double x) {
        s2 = std::sin(2 * x);
        const double c2 = std::cos(2 * x);
        s4 = 2 * s2 * c2;
        // Cosine of 4x, which the two sums below need. With x at 22.5 degrees s2 is 0.7071, s4 is
        // 1 and c4 is 0, so s6 comes to 0.7071 and s8 to 0.
        const double c4 = 1 - 2 * s2 * s2;
        s6 = s4 * c2 + c4 * s2;
        s8 = 2 * s4 * c4;
    }
};

}  // namespace

double TransverseMercator::MeridianArc(double phi) const {
    const MultipleSines m(phi);
    return a_ * (m0_ * phi - m2_ * m.s2 + m4_ * m.s4 - m6_ * m.s6);
}

bool TransverseMercator::Forward(double latDeg, double lonDeg, double& easting,
                                 double& northing) const {
    if (!std::isfinite(latDeg) || !std::isfinite(lonDeg) || std::fabs(latDeg) > 90)
        return false;
    const double phi = Radians(latDeg);
    const double lambda = Radians(lonDeg);
    const double s = std::sin(phi), c = std::cos(phi), t = s / c;
    const double n = a_ / std::sqrt(1 - e2_ * s * s);
    const double tt = t * t;
    const double cc = ep2_ * c * c;
    // Longitude difference shrunk by the cosine of the latitude: 3 degrees at latitude 60 gives
    // 0.05236 * 0.5 = 0.02618. Easting takes its odd powers and northing its even ones, so points
    // mirrored about the central meridian share a northing.
    const double aa = (lambda - lambda0_) * c;
    const double a2 = aa * aa, a3 = a2 * aa, a4 = a2 * a2, a5 = a4 * aa, a6 = a3 * a3;
    const double e = fe_ + k0_ * n *
                               (aa + (1 - tt + cc) * a3 / 6 +
                                (5 - 18 * tt + tt * tt + 72 * cc - ep2x58_) * a5 / 120);
    const double nn =
        fn_ + k0_ * (MeridianArc(phi) - arc0_ +
                     n * t *
                         (a2 / 2 + (5 - tt + 9 * cc + 4 * cc * cc) * a4 / 24 +
                          (61 - 58 * tt + tt * tt + 600 * cc - ep2x330_) * a6 / 720));
    // A huge but finite longitude can overflow the powers. The outputs are assigned only after
    // this test, so a failed call leaves the caller's variables untouched.
    if (!std::isfinite(e) || !std::isfinite(nn)) return false;
    easting = e;
    northing = nn;
    return true;
}

bool TransverseMercator::Inverse(double easting, double northing, double& latDeg,
                                 double& lonDeg) const {
    if (!std::isfinite(easting) || !std::isfinite(northing)) return false;
    // Arc from the equator along the central meridian; a northing equal to fn_ gives arc0_, the
    // arc of the origin latitude.
    const double m = arc0_ + (northing - fn_) / k0_;
    const double mu = m / am0_;
    const MultipleSines ms(mu);
    // Footpoint latitude, where the central meridian has this northing. The radii and both series
    // below are evaluated here, not at the point's own latitude.
    const double phi1 = mu + f2_ * ms.s2 + f4_ * ms.s4 + f6_ * ms.s6 + f8_ * ms.s8;
    const double s1 = std::sin(phi1), c1 = std::cos(phi1), t1 = s1 / c1;
    const double cc = ep2_ * c1 * c1;
    const double tt = t1 * t1;
    const double w = 1 - e2_ * s1 * s1;
    const double n1 = a_ / std::sqrt(w);
    const double r1 = ae_ / (w * std::sqrt(w));
    const double d = (easting - fe_) / (n1 * k0_);
    const double d2 = d * d, d3 = d2 * d, d4 = d2 * d2, d5 = d4 * d, d6 = d3 * d3;
    const double phi =
        phi1 - (n1 * t1 / r1) *
                   (d2 / 2 - (5 + 3 * tt + 10 * cc - 4 * cc * cc - ep2x9_) * d4 / 24 +
                    (61 + 90 * tt + 298 * cc + 45 * tt * tt - ep2x252_ - 3 * cc * cc) * d6 / 720);
    const double lambda =
        lambda0_ + (d - (1 + 2 * tt + cc) * d3 / 6 +
                    (5 - 2 * cc + 28 * tt - 3 * cc * cc + ep2x8_ + 24 * tt * tt) * d5 / 120) /
                       c1;
    const double lat = Degrees(phi);
    const double lon = Degrees(lambda);
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90) return false;
    latDeg = lat;
    lonDeg = lon;
    return true;
}

double TransverseMercator::Convergence(double a, double f, double latDeg, double lonDeg,
                                       double centralMeridianDeg) {
    const double e2 = f * (2 - f);
    const double phi = latDeg * kPi / 180;
    const double omega = lonDeg * kPi / 180 - centralMeridianDeg * kPi / 180;
    const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    const double w = 1 - e2 * s * s;
    const double nu = a / std::sqrt(w);
    const double rho = a * (1 - e2) / std::pow(w, 1.5);
    // The radius a cancels, leaving w / (1 - e2), so the angle depends on the flattening but not
    // on the ellipsoid's size.
    const double psi = nu / rho;
    const double t2 = t * t, t4 = t2 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
    const double o3 = omega * omega * omega, o5 = o3 * omega * omega, o7 = o5 * omega * omega;
    const double c2 = c * c, c4 = c2 * c2, c6 = c4 * c2;
    // The first term dominates: 3 degrees east at latitude 30 gives -1.5 degrees, and the cubic
    // term adds only about -0.001.
    const double gamma =
        -omega * s - (o3 / 3) * s * c2 * (2 * psi2 - psi) -
        (o5 / 15) * s * c4 *
            (psi4 * (11 - 24 * t2) - psi3 * (11 - 36 * t2) + 2 * psi2 * (1 - 7 * t2) + psi * t2) -
        (o7 / 315) * s * c6 * (17 - 26 * t2 + 2 * t4);
    return gamma * 180 / kPi;
}

}  // namespace nvs::geodesy
