/*
 * Projects latitude and longitude onto a cone and back, with all the arithmetic done in the
 * one-parallel routines. A setting call checks its values, then stores them together with derived
 * constants that the conversions read without recomputing. The two-parallel setter works out an
 * origin latitude, scale and false northing that give the same map from a single parallel. Its
 * conversions reload these before delegating, because a one-parallel setting may have replaced the
 * shared constants in between. Setting and converting must therefore not interleave across
 * threads.
 */
#include "foundation/geodesy/LambertConformalConic.h"

#include <cmath>

#include "foundation/geodesy/GeodesyConstants.h"

namespace nvs {

using geodesy::kHalfPi;
using geodesy::kPi;

namespace {

constexpr double kMaxLatitude = 1.5707914786580854;  // 89 deg 59' 59"
constexpr double kGridRange = 4e7;
constexpr double kLatitudeTolerance = 4.85e-10;
constexpr int kMaxRefinements = 30;

// Gives 1 at the equator, falls towards 0 at the north pole and grows without bound towards the
// south pole. The radius on the cone is proportional to this value raised to the cone constant, so
// both directions of the projection depend on it.
double IsometricT(double phi, double e, double halfE) {
    const double es = e * std::sin(phi);
    return std::tan(kPi / 4 - phi / 2) / std::pow((1 - es) / (1 + es), halfE);
}

// Radius of the parallel at phi divided by the semi-major axis: 1 at the equator, shrinking
// towards 0 at the poles.
double ParallelM(double phi, double e) {
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1 - e * e * s * s);
}

bool CommonLimitsOk(double a, double f, double centralMeridian) {
    if (!std::isfinite(a) || !std::isfinite(f) || !std::isfinite(centralMeridian)) return false;
    if (centralMeridian < -kPi || centralMeridian > 2 * kPi) return false;
    if (a <= 0) return false;
    // A flattening of 0 gives an infinite quotient and a negative one a negative quotient, so both
    // fail the range test and a sphere is not accepted.
    const double inverseFlattening = 1 / f;
    return inverseFlattening >= 250 && inverseFlattening <= 350;
}

// Written as a negated in-range test because comparisons with NaN are false: NaN thus counts as
// bad here and in the longitude test.
bool InputLatitudeBad(double phi) { return !(std::fabs(phi) <= kHalfPi); }
bool InputLongitudeBad(double lambda) { return !(lambda >= -kPi && lambda <= 2 * kPi); }

}  // namespace

LambertState& LambertModuleState() {
    static LambertState state;
    return state;
}

double LccSetParameters1SP(double a, double f, double originLatitude, double centralMeridian,
                           double falseEasting, double falseNorthing, double scale) {
    LambertState::OneParallel& s = LambertModuleState().one;
    // Every check precedes the first assignment, so a refused call cannot leave a mix of old and
    // new constants. Latitude 0 is refused because its sine is the divisor of rho0.
    if (!CommonLimitsOk(a, f, centralMeridian) || !std::isfinite(originLatitude) ||
        !std::isfinite(falseEasting) || !std::isfinite(falseNorthing) || !std::isfinite(scale) ||
        originLatitude == 0 || std::fabs(originLatitude) > kMaxLatitude || scale < 0.3 ||
        scale > 3.0)
        return s.n;
    s.a = a;
    s.f = f;
    s.originLatitude = originLatitude;
    // Keeps the stored meridian within -pi to pi, which the single wrap in the forward conversion
    // relies on; 3pi/2 becomes -pi/2.
    s.centralMeridian = centralMeridian > kPi ? centralMeridian - 2 * kPi : centralMeridian;
    s.falseEasting = falseEasting;
    s.falseNorthing = falseNorthing;
    s.scale = scale;
    s.e = std::sqrt(2 * f - f * f);
    s.halfE = s.e / 2;
    s.n = std::sin(originLatitude);
    s.t0 = IsometricT(originLatitude, s.e, s.halfE);
    // Takes the sign of n, so a southern origin has a negative radius. The starting values give
    // 6378137 * 0.70829 / 0.70711, about 6388838 m.
    s.rho0 = a * scale * ParallelM(originLatitude, s.e) / s.n;
    return s.n;
}

// After a two-parallel setting or a successful range check in a two-parallel conversion, these are
// the equivalent values, not the ones last passed to the one-parallel setter.
void LccGetParameters1SP(double& a, double& f, double& originLatitude, double& centralMeridian,
                         double& falseEasting, double& falseNorthing, double& scale) {
    const LambertState::OneParallel& s = LambertModuleState().one;
    a = s.a;
    f = s.f;
    originLatitude = s.originLatitude;
    centralMeridian = s.centralMeridian;
    falseEasting = s.falseEasting;
    falseNorthing = s.falseNorthing;
    scale = s.scale;
}

int LccGeodeticToGrid1SP(double latitude, double longitude, double* easting, double* northing) {
    int bits = 0;
    if (InputLatitudeBad(latitude)) bits |= LccLatitudeError;
    if (InputLongitudeBad(longitude)) bits |= LccLongitudeError;
    if (bits) return bits;
    const LambertState::OneParallel& s = LambertModuleState().one;
    double rho;
    if (std::fabs(std::fabs(latitude) - kHalfPi) > 1e-10) {
        // At the origin latitude the ratio is 1 and rho equals rho0, so the northing there is the
        // false northing. With the starting values the equator has t = 1, hence rho = 6388838 * (1
        // / 0.41618)^0.70711, about 11875 km, and a northing near -5486 km on the central
        // meridian.
        rho = s.rho0 * std::pow(IsometricT(latitude, s.e, s.halfE) / s.t0, s.n);
    } else {
        // At a pole: the apex of the cone, or the opposite pole, which has no image.
        if (latitude * s.n <= 0) return LccLatitudeError;
        rho = 0;
    }
    // The difference lies between -2pi and 3pi, so one turn either way is enough. Longitude 3.1
    // with meridian -3.1 gives 6.2, which wraps to about -0.083, the short way round.
    double dLambda = longitude - s.centralMeridian;
    if (dLambda > kPi) dLambda -= 2 * kPi;
    if (dLambda < -kPi) dLambda += 2 * kPi;
    const double theta = s.n * dLambda;
    const double e = rho * std::sin(theta) + s.falseEasting;
    const double n = s.rho0 - rho * std::cos(theta) + s.falseNorthing;
    if (!std::isfinite(e) || !std::isfinite(n)) return LccLatitudeError;
    *easting = e;
    *northing = n;
    return 0;
}

int LccGridToGeodetic1SP(double easting, double northing, double* latitude, double* longitude) {
    const LambertState::OneParallel& s = LambertModuleState().one;
    int bits = 0;
    if (!(easting <= s.falseEasting + kGridRange && easting >= s.falseEasting - kGridRange))
        bits |= LccEastingError;
    if (!(northing <= s.falseNorthing + kGridRange && northing >= s.falseNorthing - kGridRange))
        bits |= LccNorthingError;
    if (bits) return bits;
    double dx = easting - s.falseEasting;
    double dy = s.rho0 - (northing - s.falseNorthing);
    const double rho2 = dx * dx + dy * dy;
    if (rho2 == 0) {
        *latitude = s.n > 0 ? kHalfPi : -kHalfPi;
        *longitude = s.centralMeridian;
        return 0;
    }
    double rho = std::sqrt(rho2);
    // For a southern cone rho0 is negative. Flipping all three keeps rho / rho0 positive, as the
    // fractional power needs, and gives atan2 the same angle the forward conversion used.
    if (s.n < 0) {
        rho = -rho;
        dx = -dx;
        dy = -dy;
    }
    const double theta = std::atan2(dx, dy);
    const double t = s.t0 * std::pow(rho / s.rho0, 1 / s.n);
    // First guess as on a sphere; the loop then feeds each latitude into the eccentricity factor
    // until two successive values agree. Very close to the equator that factor is practically 1,
    // so the loop is skipped.
    double phi = kHalfPi - 2 * std::atan(t);
    if (std::fabs(phi) > kLatitudeTolerance) {
        int refinements = 0;
        for (;;) {
            const double es = s.e * std::sin(phi);
            const double next = kHalfPi - 2 * std::atan(t * std::pow((1 - es) / (1 + es), s.halfE));
            // Counted before the settled test, so the thirtieth pass fails even if it would have
            // converged.
            if (++refinements >= kMaxRefinements) return LccNorthingError;
            // The negated comparison also ends the loop on NaN, which the finite check below turns
            // into an error.
            const bool settled = !(std::fabs(next - phi) > kLatitudeTolerance);
            phi = next;
            if (settled) break;
        }
    }
    double lambda = theta / s.n + s.centralMeridian;
    if (!std::isfinite(phi) || !std::isfinite(lambda)) return LccNorthingError;

    // Snaps latitudes within about 1.3 m of the equator to exactly 0, so a round trip there does
    // not return the tiny input.
    if (std::fabs(phi) < 2e-7) phi = 0;
    if (phi > kHalfPi) phi = kHalfPi;
    if (phi < -kHalfPi) phi = -kHalfPi;

    // Dividing by n can carry the angle past pi. An overshoot under 3.5e-6 is held at pi, so that
    // a point on the date line does not jump to the other sign; pi + 0.1 becomes -pi + 0.1.
    if (lambda > kPi) lambda = (lambda - kPi < 3.5e-6) ? kPi : lambda - 2 * kPi;
    if (lambda < -kPi) lambda = (std::fabs(kPi + lambda) < 3.5e-6) ? -kPi : lambda + 2 * kPi;
    if (std::fabs(lambda) < 2e-7) lambda = 0;
    if (lambda > kPi) lambda = kPi;
    if (lambda < -kPi) lambda = -kPi;

    *latitude = phi;
    *longitude = lambda;
    return 0;
}

double LccSetParameters2SP(double a, double f, double originLatitude, double centralMeridian,
                           double parallel1, double parallel2, double falseEasting,
                           double falseNorthing) {
    LambertState& state = LambertModuleState();
    LambertState::TwoParallel& s = state.two;
    // Opposite parallels would give a cone constant of 0, a cylinder, and later divisions by n
    // would fail.
    if (!CommonLimitsOk(a, f, centralMeridian) || !std::isfinite(originLatitude) ||
        !std::isfinite(parallel1) || !std::isfinite(parallel2) || !std::isfinite(falseEasting) ||
        !std::isfinite(falseNorthing) || parallel1 == -parallel2 ||
        std::fabs(parallel1) > kMaxLatitude || std::fabs(parallel2) > kMaxLatitude ||
        std::fabs(originLatitude) > kMaxLatitude)
        return state.one.n;
    s.a = a;
    s.f = f;
    s.originLatitude = originLatitude;
    s.parallel1 = parallel1;
    s.parallel2 = parallel2;
    s.centralMeridian = centralMeridian > kPi ? centralMeridian - 2 * kPi : centralMeridian;
    s.falseEasting = falseEasting;
    s.falseNorthing = falseNorthing;
    // For equal parallels both logarithms below would be 0, leaving n undefined, so they take the
    // tangent case with scale 1.
    const bool distinct = std::fabs(parallel1 - parallel2) > 1e-10;
    double n = 0;
    if (distinct) {
        const double e = std::sqrt(2 * f - f * f);
        const double halfE = e / 2;
        const double m1 = ParallelM(parallel1, e), m2 = ParallelM(parallel2, e);
        const double t1 = IsometricT(parallel1, e, halfE), t2 = IsometricT(parallel2, e, halfE);
        const double tOrigin = IsometricT(originLatitude, e, halfE);
        // Makes the scale true on both parallels. For 40 and 50 deg n is about 0.70802, whose
        // arcsine, 0.78669, is the latitude where a single-parallel cone has the same constant.
        n = std::log(m1 / m2) / std::log(t1 / t2);
        const double phiE = std::asin(n);
        const double tE = IsometricT(phiE, e, halfE);
        s.equivalentLatitude = phiE;
        s.equivalentScale = std::pow(tE / t1, n) * m1 / ParallelM(phiE, e);
        const double aF = a * m2 / (n * std::pow(t2, n));
        // The one-parallel form counts northing from the equivalent latitude, so the radius
        // difference to the real origin is added: 8204 m for the starting values, whose equivalent
        // latitude lies 0.00129 rad north of 45 deg.
        s.equivalentFalseNorthing =
            falseNorthing + aF * std::pow(tOrigin, n) - aF * std::pow(tE, n);
    } else {
        s.equivalentLatitude = parallel1;
        s.equivalentScale = 1;
        s.equivalentFalseNorthing = falseNorthing;
    }
    const double oneN =
        LccSetParameters1SP(a, f, s.equivalentLatitude, s.centralMeridian, falseEasting,
                            s.equivalentFalseNorthing, s.equivalentScale);
    // The stored constant is the sine of an arcsine and may differ from n in the last bits.
    return distinct ? n : oneN;
}

void LccGetParameters2SP(double& a, double& f, double& originLatitude, double& centralMeridian,
                         double& parallel1, double& parallel2, double& falseEasting,
                         double& falseNorthing) {
    const LambertState::TwoParallel& s = LambertModuleState().two;
    a = s.a;
    f = s.f;
    originLatitude = s.originLatitude;
    centralMeridian = s.centralMeridian;
    parallel1 = s.parallel1;
    parallel2 = s.parallel2;
    falseEasting = s.falseEasting;
    falseNorthing = s.falseNorthing;
}

namespace {

// Recomputes all derived one-parallel constants on each call, overwriting whatever set was there.
void LoadEquivalent() {
    const LambertState::TwoParallel& s = LambertModuleState().two;
    LccSetParameters1SP(s.a, s.f, s.equivalentLatitude, s.centralMeridian, s.falseEasting,
                        s.equivalentFalseNorthing, s.equivalentScale);
}

}  // namespace

int LccGeodeticToGrid2SP(double latitude, double longitude, double* easting, double* northing) {
    int bits = 0;
    if (InputLatitudeBad(latitude)) bits |= LccLatitudeError;
    if (InputLongitudeBad(longitude)) bits |= LccLongitudeError;
    // Returning before the load means that a rejected point leaves the shared one-parallel set
    // untouched.
    if (bits) return bits;
    LoadEquivalent();
    return LccGeodeticToGrid1SP(latitude, longitude, easting, northing);
}

int LccGridToGeodetic2SP(double easting, double northing, double* latitude, double* longitude) {
    const LambertState::TwoParallel& s = LambertModuleState().two;
    int bits = 0;
    if (!(easting <= s.falseEasting + kGridRange && easting >= s.falseEasting - kGridRange))
        bits |= LccEastingError;
    // Centred on the equivalent false northing, the value the delegated conversion tests against,
    // so both apply the same window.
    if (!(northing <= s.equivalentFalseNorthing + kGridRange &&
          northing >= s.equivalentFalseNorthing - kGridRange))
        bits |= LccNorthingError;
    if (bits) return bits;
    LoadEquivalent();
    return LccGridToGeodetic1SP(easting, northing, latitude, longitude);
}

}  // namespace nvs
