#pragma once
// Earth-centred, earth-fixed X, Y, Z (metres) to WGS 84 latitude and longitude (degrees,
// north and east positive) and ellipsoidal height (metres).
//
// Fixed-point iteration on the latitude (ten rounds from phi0 = atan2(Z, p (1 - e2)));
// for points between 6000 and 7000 km from the centre it agrees with the closed forms to
// far below a millimetre. Not meant for points near the earth's centre.
namespace nvs {

struct GeodeticPosition {
    double latitude = 0;
    double longitude = 0;
    double height = 0;
};

GeodeticPosition EcefToGeodetic(double x, double y, double z);

}  // namespace nvs
