/*
 * Finds the latitude by repeated substitution, because the length of the ellipsoid normal depends
 * on the latitude being sought; longitude follows directly from X and Y.
 */
#include "gnss/EcefToGeodetic.h"

#include <cmath>

namespace nvs {

GeodeticPosition EcefToGeodetic(double x, double y, double z) {
    constexpr double a = 6378137.0;
    constexpr double e2 = 0.0066943799901413165;
    constexpr double pi = 3.141592653589793;
    double p = std::sqrt(x * x + y * y);
    double lambda = std::atan2(y, x);
    double phi = std::atan2(z, p * (1.0 - e2));
    for (int i = 0; i < 10; ++i) {
        double s = std::sin(phi);
        // The normal's length grows from 6378137 m at the equator to about 6399594 m at a pole.
        double n = a / std::sqrt(1.0 - e2 * s * s);
        phi = std::atan2(z + e2 * n * s, p);
    }
    double s = std::sin(phi);
    GeodeticPosition g;
    g.height = p / std::cos(phi) - a / std::sqrt(1.0 - e2 * s * s);
    g.latitude = phi * 180.0 / pi;
    g.longitude = lambda * 180.0 / pi;
    return g;
}

}  // namespace nvs
