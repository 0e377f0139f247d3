#pragma once
// A local datum with every parameter non-zero (International 1924 ellipsoid, a seven-parameter
// shift, Transverse Mercator on UTM zone 35), shared by the tests, benchmarks and fuzz targets
// that project positions, so that a sign or order slip in any parameter shows.
#include "navigation/GridProjector.h"

namespace nvs::test {

inline GeodeticTexts LocalDatum() {
    GeodeticTexts t;
    t.semiMajorAxis = "6378388.0";
    t.flattening = "0.0033670033670034";
    t.scalePpm = "1.2";
    t.rotationX = "0.5";
    t.rotationY = "-0.3";
    t.rotationZ = "0.8";
    t.shiftX = "-87.0";
    t.shiftY = "-98.0";
    t.shiftZ = "-121.0";
    t.centralMeridian = "27";
    t.referenceLatitude = "0";
    t.scaleFactor = "0.9996";
    t.falseEasting = "500000";
    t.falseNorthing = "0";
    return t;
}

}  // namespace nvs::test
