#pragma once
// Transverse Mercator and the grid conversions on texts (see DatumText.h for the texts and
// their failure results). Grid coordinates are written with 4 decimals, latitudes and
// longitudes with 10, one blank between the two numbers. "0" means the conversion failed.
//
// Transverse Mercator parameter text: central meridian (degrees), latitude of origin
// (degrees), scale factor on the central meridian, false easting, false northing (metres).
// Ellipsoid pair text: two (a, f) pairs. The forward projection reads the third and fourth
// numbers (after skipping two fields as words), the inverse the first and second, so callers
// write the local ellipsoid second for geographic -> grid and first for grid -> geographic.
#include <string>
#include <string_view>

namespace nvs {

// "lat lon" (degrees) to "E N". "0" with fewer than two numbers, a latitude beyond a pole,
// a parameter text with fewer than five numbers, an ellipsoid text without its a and f, an
// invalid ellipsoid (axis not positive, flattening not between 0 and 1) or scale, or a
// result that is not finite.
std::string TmGeodeticToGrid(std::string_view point, std::string_view tmParameters,
                             std::string_view ellipsoidPair);

// "E N" to "lat lon" (degrees) on the ellipsoid of the first two numbers of `ellipsoid`.
// "0" as for the forward projection, and for a grid point whose latitude falls beyond a pole.
std::string TmGridToGeodetic(std::string_view grid, std::string_view tmParameters,
                             std::string_view ellipsoid);

// Kind "GrdConv": the grid convergence in degrees at (lat, lon) for the central meridian
// (negative east of it in the northern hemisphere). The latitude of origin, scale and false
// origin are accepted and not used. Any other kind, an invalid ellipsoid, a latitude beyond
// a pole or a value that is not finite gives 0.
double TmPointFactor(std::string_view kind, double a, double f, double lat, double lon,
                     double centralMeridian, double originLatitude, double scale,
                     double falseEasting, double falseNorthing);

// WGS-84 "lat lon" to local grid "E N": the datum shift (height 0) with the datum text whose
// first block is WGS-84, then the forward projection. "0" when either step fails, including
// a shift that ends on the pole.
std::string GeodeticToGrid(std::string_view point, std::string_view datumParameters,
                           std::string_view tmParameters, std::string_view ellipsoidPair);

// Local grid "E N" to WGS-84 "lat lon": the inverse projection on the first ellipsoid of
// `ellipsoid`, then the datum shift with the datum text whose first block is the local one.
// "0" when either step fails.
std::string GridToLatLonText(std::string_view grid, std::string_view datumParameters,
                             std::string_view tmParameters, std::string_view ellipsoid);

}  // namespace nvs
