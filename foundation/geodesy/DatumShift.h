#pragma once
// A position carried from a source datum to a target datum through WGS-84: geodetic to
// geocentric on the source ellipsoid, the source block's seven parameters forward, the
// target block's seven parameters inverted, geocentric to geodetic on the target ellipsoid.
//
// The numbers of a datum parameter text are two blocks of nine: a, f, ppm, rx, ry, rz, tx,
// ty, tz (metres, flattening, parts per million, arc-seconds, metres), each block the shift
// that takes its datum to WGS-84.
//
// The routines of the text interface hand the intermediate geocentric coordinates and the
// parameters to each other as texts in the general form (15 significant digits). This class
// rounds at exactly the same places, so its results are those of the text chain, digit for
// digit, without writing and reading the texts.
#include <optional>
#include <string_view>

#include "foundation/geodesy/Ellipsoid.h"
#include "foundation/geodesy/HelmertShift.h"

namespace nvs::geodesy {

class DatumShift {
public:
    // Reads the 18 numbers; empty when fewer are readable or an ellipsoid is not valid.
    static std::optional<DatumShift> FromText(std::string_view parameterText);
    static std::optional<DatumShift> FromNumbers(const double (&numbers)[18]);

    // Geocentric coordinates in the target datum (each rounded as its text would be).
    // False when the input or the result is not a finite number.
    bool ToTargetGeocentric(double latDeg, double lonDeg, double h, double& x, double& y,
                            double& z) const;

    // The target latitude and longitude in degrees, each rounded to 8 decimals as the chain
    // of texts gives them, found without rounding between the stages and from a well-started
    // latitude. Leaving out those roundings moves the answer by far less than a unit of the
    // 8th decimal, so the written digits only differ where the answer lies that close to
    // half a unit: there, and outside the range where the bounds hold, this answers false
    // and writes nothing, and the caller takes ToTargetGeocentric and ToGeodetic.
    bool RoundedTargetLatLon(double latDeg, double lonDeg, double h, double& lat,
                             double& lon) const;

    const Ellipsoid& Source() const { return source_; }
    const Ellipsoid& Target() const { return target_; }

private:
    DatumShift(const Ellipsoid& source, const SevenParameters& sp, const Ellipsoid& target,
               const SevenParameters& tp)
        : source_(source), target_(target), sourceShift_(sp), targetShift_(tp) {}

    Ellipsoid source_;
    Ellipsoid target_;
    HelmertShift sourceShift_;
    HelmertShift targetShift_;
};

}  // namespace nvs::geodesy
