#pragma once
// Transverse Mercator on an ellipsoid by the series of Snyder, "Map Projections: A Working
// Manual" (USGS Professional Paper 1395), with the meridian arc to e^6 and the easting and
// northing series to the sixth power of the longitude difference.
//
// Accuracy: well under a millimetre within 3 degrees of the central meridian up to
// latitude 75; the truncated series drift beyond that (centimetres at 6 degrees). Not for
// use across the pole or far from the central meridian. The longitude difference is used
// as it comes, without reduction to +-180 degrees.
//
// Angles in degrees at the interface, lengths in metres. Immutable after construction;
// Forward and Inverse never throw and return false when the input or the result is not a
// finite number or a latitude lies beyond a pole.
namespace nvs::geodesy {

struct TmProjectionParameters {
    double centralMeridian = 0;  // degrees
    double originLatitude = 0;   // degrees
    double scale = 1;            // on the central meridian
    double falseEasting = 0;     // metres
    double falseNorthing = 0;    // metres
};

class TransverseMercator {
public:
    // The ellipsoid must be valid (Ellipsoid::Valid), the scale positive, the origin
    // latitude within +-90 degrees and every value finite.
    static bool Valid(double a, double f, const TmProjectionParameters& p);

    TransverseMercator(double a, double f, const TmProjectionParameters& p);

    bool Forward(double latDeg, double lonDeg, double& easting, double& northing) const;
    bool Inverse(double easting, double northing, double& latDeg, double& lonDeg) const;

    // Grid convergence in degrees at a point: the angle from true north to grid north,
    // negative east of the central meridian in the northern hemisphere, positive west of
    // it, and the other way round in the southern hemisphere.
    static double Convergence(double a, double f, double latDeg, double lonDeg,
                              double centralMeridianDeg);

private:
    double MeridianArc(double phi) const;

    double a_, e2_, ep2_;
    double m0_, m2_, m4_, m6_;  // meridian arc coefficients
    double f2_, f4_, f6_, f8_;  // footpoint series
    double am0_, ae_;           // a * m0, a * (1 - e2)
    double ep2x58_, ep2x330_, ep2x9_, ep2x252_, ep2x8_;  // multiples of e'^2 in the series
    double lambda0_, arc0_;
    double k0_, fe_, fn_;
};

}  // namespace nvs::geodesy
