#pragma once
// Lambert conformal conic projection with one standard parallel (origin latitude and scale
// factor) or two standard parallels, on numbers: angles in radians, lengths in metres.
//
// The parameters live in one module-wide state (GUI thread only, no lock). A setting call
// that is out of range changes nothing and returns the cone constant n already in force. The
// one-parallel set is shared: every two-parallel setting and conversion loads the equivalent
// one-parallel projection into it, and a later one-parallel conversion uses that until the
// next one-parallel setting.
//
// Conversions return a bit set (0 on success) and write their out-arguments only on success:
//   1  latitude out of range (or not a number), or the pole opposite the cone's apex
//   2  longitude out of range (or not a number)
//   4  easting more than 4e7 m from the false easting (or not a number)
//   8  northing more than 4e7 m from the false northing (or not a number), or the inverse
//      latitude iteration did not settle within 29 refinements
//
// Parameter limits: central meridian from -pi to 2pi (above pi it is stored less 2pi);
// latitudes at most 89 deg 59' 59" in magnitude; a > 0; 1/f from 250 to 350; one parallel:
// origin latitude not 0, scale 0.3 to 3.0; two parallels: not each other's negative. Values
// that are not finite numbers are out of range.
namespace nvs {

inline constexpr int LccLatitudeError = 1;
inline constexpr int LccLongitudeError = 2;
inline constexpr int LccEastingError = 4;
inline constexpr int LccNorthingError = 8;

struct LambertState {
    struct OneParallel {
        double a = 6378137.0;
        double f = 0.0033528106647474805;
        double originLatitude = 0.7853981633974483;
        double centralMeridian = 0;
        double falseEasting = 0;
        double falseNorthing = 0;
        double scale = 1.0;
        double e = 0.08181919084262188;
        double halfE = 0.040909595421311;
        double n = 0.70710678118655;
        double t0 = 0.41618115138974;
        double rho0 = 6388838.2901212;
    } one;
    struct TwoParallel {
        double a = 6378137.0;
        double f = 0.0033528106647474805;
        double originLatitude = 0.7853981633974483;
        double parallel1 = 0.6981317007977318;
        double parallel2 = 0.8726646259971648;
        double centralMeridian = 0;
        double falseEasting = 0;
        double falseNorthing = 0;
        double equivalentLatitude = 0.78669154042193;
        double equivalentScale = 0.99620424745181;
        double equivalentFalseNorthing = 8204.2214438468;
    } two;
};

// The process's one state, starting at the values above (the stored values of 45 deg origin
// on WGS-84 and parallels 40 and 50 deg).
LambertState& LambertModuleState();

double LccSetParameters1SP(double a, double f, double originLatitude, double centralMeridian,
                           double falseEasting, double falseNorthing, double scale);
void LccGetParameters1SP(double& a, double& f, double& originLatitude, double& centralMeridian,
                         double& falseEasting, double& falseNorthing, double& scale);
int LccGeodeticToGrid1SP(double latitude, double longitude, double* easting, double* northing);
int LccGridToGeodetic1SP(double easting, double northing, double* latitude, double* longitude);

double LccSetParameters2SP(double a, double f, double originLatitude, double centralMeridian,
                           double parallel1, double parallel2, double falseEasting,
                           double falseNorthing);
void LccGetParameters2SP(double& a, double& f, double& originLatitude, double& centralMeridian,
                         double& parallel1, double& parallel2, double& falseEasting,
                         double& falseNorthing);
int LccGeodeticToGrid2SP(double latitude, double longitude, double* easting, double* northing);
int LccGridToGeodetic2SP(double easting, double northing, double* latitude, double* longitude);

}  // namespace nvs
