#pragma once
// The geodetic page's values (texts and switches, as typed) and the conversion of a WGS-84
// fix to local grid coordinates with them: the datum shift and Transverse Mercator, or the
// datum shift and Lambert conformal conic with one or two standard parallels. The map timer
// runs this for each changed fix; the settings window builds the parameters from its page.
// Plain C++ over foundation/geodesy.
#include <string>
#include <vector>

namespace nvs {

struct GeodeticParameters {
    // Local ellipsoid and the seven parameters that take it to WGS-84.
    std::string semiMajorAxis, flattening;  // metres; the flattening itself, not its inverse
    std::string rotationX, rotationY, rotationZ;  // arc-seconds, coordinate frame
    std::string shiftX, shiftY, shiftZ;           // metres
    std::string scalePpm;
    // Transverse Mercator.
    std::string centralMeridian, referenceLatitude, scaleFactor, falseEasting, falseNorthing;
    bool useTm = true;
    bool useDtp = true;
    std::string datumName;
    // Lambert conformal conic (degrees and metres).
    std::string lccParallel1, lccParallel2, lccScale, lccOriginLatitude, lccCentralMeridian;
    std::string lccFalseEasting, lccFalseNorthing;
    bool useLcc = false;
    bool lambert1 = false;  // one standard parallel (origin latitude and scale) instead of two
};

class IniFile;

// What [GEODETIC_PARAMETERS] holds, as the settings window would show it after a start: a
// missing key leaves the page's own value (empty edits, Transverse Mercator and "Use DTP"
// on, Lambert off); a flag that is no number counts as missing. The two projection switches
// follow the window's rule ("cbUseLCCProjection" wins over "Use Projection").
GeodeticParameters GeodeticParametersFromSettings(const IniFile& ini);

// Where shown and stored differ, each as "<caption> <shown> (stored <stored>)", in the
// page's order; empty when they agree on everything that decides a grid position or is
// recorded with it.
std::vector<std::string> GeodeticDifferences(const GeodeticParameters& shown, const GeodeticParameters& stored);

// "6378137.0 0.0033528106647474 <a> <f>": WGS-84 first, the local ellipsoid second.
std::string EllipsoidPairFor(const GeodeticParameters& p);
// "<cm> <lat0> <k0> <fe> <fn>".
std::string TmParametersFor(const GeodeticParameters& p);
// The WGS-84 block, then the local block "a f ppm rx ry rz tx ty tz".
std::string DatumParametersFor(const GeodeticParameters& p);

struct GridFix {
    double easting = 0;
    double northing = 0;
    double convergence = 0;  // degrees; Transverse Mercator only, 0 for Lambert
};

// WGS-84 latitude, longitude (degrees) and height (metres) to local grid. False, with the
// reason in words, when a parameter is not a number or the conversion fails; out is then
// unchanged. The Lambert parameters are set before the point is converted.
bool ProjectFix(const GeodeticParameters& p, double latitude, double longitude, double height,
                GridFix& out, std::string* reason = nullptr);

}  // namespace nvs
