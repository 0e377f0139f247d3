#pragma once
// Turns the receiver's WGS-84 fixes into the survey grid and back, with the local datum and
// the projection chosen in the settings window.
//
//   forward:  WGS-84 lat, lon (h = 0) -> seven-parameter shift to the local datum ->
//             Transverse Mercator, or Lambert conformal conic with one or two parallels
//   inverse:  grid -> the projection's inverse on the local ellipsoid -> the inverse shift
//             (local block first) -> WGS-84 lat, lon
//
// The parameters arrive as the texts the user typed. Setup checks every text once, when the
// texts change, and keeps the numbers; a text that is not a number makes the setup unusable
// with a reason for the user, and every conversion then fails (the caller skips the tick
// rather than showing an old or a zero position). The Lambert routines keep their parameters
// in one module-wide state, so they are set here before a conversion whenever that state
// holds other values.
//
// Numbers travel as doubles from end to end (no text round trip), so a grid position agrees
// with PROJ to well under a millimetre. Convergence is in degrees: Transverse Mercator's at
// the receiver's own latitude and longitude, Lambert's n x (shifted longitude - central
// meridian). Plain C++, no Qt; GUI thread only (the Lambert state).
#include <optional>
#include <string>

#include "foundation/geodesy/DatumShift.h"
#include "foundation/geodesy/TransverseMercator.h"

namespace nvs {

// The settings window's datum and projection texts, as typed.
struct GeodeticTexts {
    std::string semiMajorAxis, flattening, scalePpm;      // edSMA, edIF, edPPM
    std::string rotationX, rotationY, rotationZ;          // edRX, edRY, edRZ (arc-seconds)
    std::string shiftX, shiftY, shiftZ;                   // edSX, edSY, edSZ (metres)
    std::string centralMeridian, referenceLatitude;       // edCM, edRL
    std::string scaleFactor, falseEasting, falseNorthing; // edSF, edFE, edFN
    bool useLambert = false;                              // cbUseLCCProjection
    bool lambertOneParallel = false;                      // cLambert1
    std::string lccParallel1, lccParallel2, lccScale;     // eLCCSP1, eLCCSP2, eLCCSF
    std::string lccOriginLatitude, lccCentralMeridian;    // eLCCCP, eLCCM (degrees)
    std::string lccFalseEasting, lccFalseNorthing;        // eLCCFE, eLCCFN

    bool operator==(const GeodeticTexts&) const = default;

    // The datum parameter text (WGS-84 block, two blanks apart, then the local block), the
    // ellipsoid pair and the Transverse Mercator parameter text, as the other windows use them.
    std::string DatumParameterText() const;
    std::string EllipsoidPairText() const;
    std::string TmParameterText() const;
};

struct GridPosition {
    double easting = 0;
    double northing = 0;
    // Degrees to add to a true bearing to get the grid bearing at this point: negative east of
    // the central meridian in the northern hemisphere, on both projections.
    double convergence = 0;
};

class GridProjector {
public:
    // Takes new texts; returns "" when usable, else the reason (also kept in Reason()).
    // Calling it again with the same texts does nothing.
    const std::string& Setup(const GeodeticTexts& texts);
    bool Usable() const { return usable_; }
    const std::string& Reason() const { return reason_; }
    const GeodeticTexts& Texts() const { return texts_; }
    // Bumped by every change of texts, so callers can tell that cached positions are stale.
    unsigned Generation() const { return generation_; }

    std::optional<GridPosition> Forward(double latitude, double longitude) const;
    std::optional<std::pair<double, double>> Inverse(double easting, double northing) const;

private:
    bool LoadLambert() const;

    GeodeticTexts texts_;
    bool haveTexts_ = false;
    bool usable_ = false;
    std::string reason_;
    unsigned generation_ = 0;
    double a_ = 0, f_ = 0;
    std::optional<geodesy::DatumShift> toLocal_;
    std::optional<geodesy::DatumShift> toWgs84_;
    std::optional<geodesy::TransverseMercator> tm_;
    double centralMeridian_ = 0;
    // Lambert: angles in radians as its routines take them.
    double lccOrigin_ = 0, lccMeridian_ = 0, lccParallel1_ = 0, lccParallel2_ = 0;
    double lccScale_ = 1, lccFalseEasting_ = 0, lccFalseNorthing_ = 0;
    mutable double lccN_ = 0;
};

}  // namespace nvs
