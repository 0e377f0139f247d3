#pragma once
// An ellipsoid of revolution and the conversions between geodetic and geocentric (earth-
// centred, earth-fixed) coordinates on it.
//
// a is the semi-major axis in metres, f the flattening itself (not its inverse). Angles in
// radians, lengths in metres. Nothing here throws; conversions report failure by result.
namespace nvs::geodesy {

class Ellipsoid {
public:
    // An ellipsoid needs a positive, finite semi-major axis and a flattening between 0 and 1
    // (both exclusive): an inverse flattening typed where the flattening belongs (298.257)
    // or a zero left in an empty field would otherwise give a negative or zero e².
    static bool Valid(double a, double f);

    Ellipsoid(double a, double f);

    double a() const { return a_; }
    double f() const { return f_; }
    double e2() const { return e2_; }

    // Geodetic latitude, longitude (radians) and height above the ellipsoid to X, Y, Z.
    void ToGeocentric(double lat, double lon, double h, double& x, double& y, double& z) const;

    enum class GeodeticResult { Ok, Polar, NoConvergence };
    // X, Y, Z to latitude, longitude (radians) and height by the fixed-point iteration on the
    // latitude (start at 0, stop when two iterates differ by at most 1e-12 rad). A latitude
    // iterate of exactly pi/2 (on the polar axis, north) has no answer here: Polar; exactly on
    // the axis south of the equator the result is the south pole. The
    // iteration converges fast near the surface but not for points deep inside the earth;
    // after kMaxIterations it gives up with NoConvergence, as it does for a result that is
    // not a finite number (the centre of the earth, X = Y = 0).
    GeodeticResult ToGeodetic(double x, double y, double z, double& lat, double& lon,
                              double& h) const;

    // The same latitude and longitude (and the same result) without the height.
    GeodeticResult ToGeodetic(double x, double y, double z, double& lat, double& lon) const;

    static constexpr int kMaxIterations = 100;

    // The latitude ToGeodetic settles on, found faster for points clear of the polar axis
    // and not deep inside the earth: started from Bowring's closed form and refined on the
    // tangent until two iterates agree to 1e-15 rad. `bound` is how far (rad) the answer can
    // lie from ToGeodetic's latitude for the same X, Y, Z; that one stops as soon as two
    // iterates agree to 1e-12 rad, so it is still off its limit by a little. False (nothing
    // written) outside the range where the bound holds; the caller then uses ToGeodetic.
    // The longitude is left to the caller: it is atan2(Y, X) in both. `normal` is N + h,
    // the length of the normal from the point to the polar axis.
    bool NearLatitude(double x, double y, double z, double& lat, double& bound,
                      double& normal) const;

private:
    GeodeticResult Solve(double x, double y, double z, double& lat, double& lon,
                         double* h) const;

    double a_;
    double f_;
    double e2_;
    double e2Geocentric_;  // e2 as the geocentric conversion forms it
};

}  // namespace nvs::geodesy
