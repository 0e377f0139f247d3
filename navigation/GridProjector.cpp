/*
 * Converts WGS-84 latitude and longitude to easting and northing on a local datum, and back, from
 * parameters given as texts. Setup parses and checks the texts, builds a datum shift for each
 * direction and prepares either Transverse Mercator or Lambert; Forward and Inverse return nothing
 * until it has succeeded. The Lambert routines keep their parameters in state shared by the whole
 * module, so both directions call LoadLambert before using them. Latitudes and longitudes are
 * degrees at the public methods and radians in the Lambert calls.
 */
#include "navigation/GridProjector.h"

#include <cmath>

#include "foundation/geodesy/DatumText.h"
#include "foundation/geodesy/Ellipsoid.h"
#include "foundation/geodesy/GeodesyConstants.h"
#include "foundation/geodesy/LambertConformalConic.h"
#include "foundation/LastGoodNumber.h"

namespace nvs {

using geodesy::DatumShift;
using geodesy::Ellipsoid;
using geodesy::TransverseMercator;

// After the WGS-84 block the local values follow as axis, flattening, scale, rotations and shifts,
// the same order as the number array local in Setup.
std::string GeodeticTexts::DatumParameterText() const {
    return std::string(Wgs84DatumBlock) + " " + semiMajorAxis + " " + flattening + " " + scalePpm + " " + rotationX +
           " " + rotationY + " " + rotationZ + " " + shiftX + " " + shiftY + " " + shiftZ;
}

std::string GeodeticTexts::EllipsoidPairText() const {
    return std::string(Wgs84EllipsoidText) + " " + semiMajorAxis + " " + flattening;
}

std::string GeodeticTexts::TmParameterText() const {
    return centralMeridian + " " + referenceLatitude + " " + scaleFactor + " " + falseEasting + " " + falseNorthing;
}

namespace {

struct Field {
    const std::string* text;
    const char* name;
    double* out;
};

// Stops at the first text that does not parse and names it in reason. Outputs before it are
// already overwritten by then, so Setup clears usable_ before it reads into members such as a_ and
// f_.
bool ReadAll(std::initializer_list<Field> fields, std::string& reason) {
    for (const Field& f : fields) {
        const std::optional<double> v = LastGoodNumber::Parse(*f.text);
        if (!v) {
            reason = std::string(f.name) + " is not a number: \"" + *f.text + "\"";
            return false;
        }
        *f.out = *v;
    }
    return true;
}

constexpr double kWgs84A = 6378137.0;
// The flattening itself, about 1/298.257, not its inverse. The local f_ takes the same place in
// its datum block.
constexpr double kWgs84F = 0.0033528106647474;

}  // namespace

const std::string& GridProjector::Setup(const GeodeticTexts& texts) {
    // Equal texts return the earlier answer, a failure included, without a new try. haveTexts_
    // makes the first call do the work even if its texts equal the initial ones. The result refers
    // to a member, so a later call with other texts changes what the caller reads through it.
    if (haveTexts_ && texts == texts_) return reason_;
    texts_ = texts;
    haveTexts_ = true;
    // Goes up for each change of texts before they are checked, so a change to unusable parameters
    // counts too.
    ++generation_;
    // The former setup is dropped first, so an early return below leaves the projector unusable,
    // with a reason. tm_ has to be emptied because its presence alone sends Forward and Inverse
    // down the Transverse Mercator road.
    usable_ = false;
    reason_.clear();
    toLocal_.reset();
    toWgs84_.reset();
    tm_.reset();

    double ppm = 0, rx = 0, ry = 0, rz = 0, tx = 0, ty = 0, tz = 0;
    if (!ReadAll({{&texts.semiMajorAxis, "Semi-major axis", &a_},
                  {&texts.flattening, "Flattening", &f_},
                  {&texts.scalePpm, "Scale (ppm)", &ppm},
                  {&texts.rotationX, "X rotation", &rx},
                  {&texts.rotationY, "Y rotation", &ry},
                  {&texts.rotationZ, "Z rotation", &rz},
                  {&texts.shiftX, "X shift", &tx},
                  {&texts.shiftY, "Y shift", &ty},
                  {&texts.shiftZ, "Z shift", &tz}},
                 reason_))
        return reason_;
    if (!Ellipsoid::Valid(a_, f_)) {
        reason_ = "The local ellipsoid is not valid (semi-major axis and flattening)";
        return reason_;
    }
    const double wgs[9] = {kWgs84A, kWgs84F, 0, 0, 0, 0, 0, 0, 0};
    const double local[9] = {a_, f_, ppm, rx, ry, rz, tx, ty, tz};
    // Places 0 to 8 hold the source datum and 9 to 17 the target. The local semi-major axis
    // therefore lands in forward[9] and in backward[0].
    double forward[18], backward[18];
    for (int i = 0; i < 9; ++i) {
        forward[i] = wgs[i];
        forward[9 + i] = local[i];
        backward[i] = local[i];
        backward[9 + i] = wgs[i];
    }
    toLocal_ = DatumShift::FromNumbers(forward);
    toWgs84_ = DatumShift::FromNumbers(backward);
    if (!toLocal_ || !toWgs84_) {
        reason_ = "The datum parameters are not usable";
        return reason_;
    }

    // Only the texts of the chosen projection are read, so an unreadable Lambert field does not
    // stop a Transverse Mercator setup.
    if (!texts.useLambert) {
        geodesy::TmProjectionParameters p;
        if (!ReadAll({{&texts.centralMeridian, "Central meridian", &p.centralMeridian},
                      {&texts.referenceLatitude, "Reference latitude", &p.originLatitude},
                      {&texts.scaleFactor, "Scale factor", &p.scale},
                      {&texts.falseEasting, "False easting", &p.falseEasting},
                      {&texts.falseNorthing, "False northing", &p.falseNorthing}},
                     reason_))
            return reason_;
        if (!TransverseMercator::Valid(a_, f_, p)) {
            reason_ = "The Transverse Mercator parameters are not usable";
            return reason_;
        }
        tm_.emplace(a_, f_, p);
        centralMeridian_ = p.centralMeridian;
    } else {
        double sp1 = 0, sp2 = 0, origin = 0, meridian = 0;
        if (!ReadAll({{&texts.lccOriginLatitude, "Lambert origin latitude", &origin},
                      {&texts.lccCentralMeridian, "Lambert central meridian", &meridian},
                      {&texts.lccFalseEasting, "Lambert false easting", &lccFalseEasting_},
                      {&texts.lccFalseNorthing, "Lambert false northing", &lccFalseNorthing_}},
                     reason_))
            return reason_;
        if (texts.lambertOneParallel) {
            if (!ReadAll({{&texts.lccScale, "Lambert scale factor", &lccScale_}}, reason_)) return reason_;
        } else if (!ReadAll({{&texts.lccParallel1, "Lambert standard parallel 1", &sp1},
                             {&texts.lccParallel2, "Lambert standard parallel 2", &sp2}},
                            reason_)) {
            return reason_;
        }
        lccOrigin_ = geodesy::Radians(origin);
        lccMeridian_ = geodesy::Radians(meridian);
        lccParallel1_ = geodesy::Radians(sp1);
        lccParallel2_ = geodesy::Radians(sp2);
        centralMeridian_ = meridian;
        // Loading already here makes bad parameters fail in Setup, with a reason, and not at the
        // first position.
        if (!LoadLambert()) {
            reason_ = "The Lambert parameters are out of range";
            return reason_;
        }
    }
    usable_ = true;
    return reason_;
}

// Sets the module-wide Lambert state to this projection unless it holds it already; false
// when the routines refuse the parameters (they then keep what they had).
bool GridProjector::LoadLambert() const {
    // The tolerance grows with the value: about 5e-7 for a false easting of 500000, about 2e-12
    // for an angle near 1 radian. A NaN never counts as the same, so it leads to a new set call.
    const auto same = [](double x, double y) { return x == y || std::fabs(x - y) <= 1e-12 * (1 + std::fabs(y)); };
    if (texts_.lambertOneParallel) {
        double a, f, o, m, fe, fn, k;
        LccGetParameters1SP(a, f, o, m, fe, fn, k);
        if (!(same(a, a_) && same(f, f_) && same(o, lccOrigin_) && same(m, lccMeridian_) && same(fe, lccFalseEasting_) &&
              same(fn, lccFalseNorthing_) && same(k, lccScale_))) {
            lccN_ = LccSetParameters1SP(a_, f_, lccOrigin_, lccMeridian_, lccFalseEasting_, lccFalseNorthing_, lccScale_);
            // A refusal is recognised by reading the parameters back: if they are not the ones
            // just passed, the routines kept their old ones.
            LccGetParameters1SP(a, f, o, m, fe, fn, k);
            if (!(same(a, a_) && same(f, f_) && same(o, lccOrigin_) && same(fe, lccFalseEasting_) &&
                  same(fn, lccFalseNorthing_) && same(k, lccScale_)))
                return false;
        } else if (lccN_ == 0) {
            // The module already holds these parameters, perhaps through another projector, so no
            // set call has given this object its n. Forward needs it for the convergence.
            lccN_ = LambertModuleState().one.n;
        }
        return true;
    }
    double a, f, o, m, p1, p2, fe, fn;
    LccGetParameters2SP(a, f, o, m, p1, p2, fe, fn);
    // With two parallels, a missing lccN_ forces a set call even when the parameters agree,
    // because n is taken from that call's return value here.
    if (!(same(a, a_) && same(f, f_) && same(o, lccOrigin_) && same(m, lccMeridian_) && same(p1, lccParallel1_) &&
          same(p2, lccParallel2_) && same(fe, lccFalseEasting_) && same(fn, lccFalseNorthing_)) ||
        lccN_ == 0) {
        lccN_ = LccSetParameters2SP(a_, f_, lccOrigin_, lccMeridian_, lccParallel1_, lccParallel2_, lccFalseEasting_,
                                    lccFalseNorthing_);
        LccGetParameters2SP(a, f, o, m, p1, p2, fe, fn);
        if (!(same(a, a_) && same(f, f_) && same(o, lccOrigin_) && same(p1, lccParallel1_) && same(p2, lccParallel2_) &&
              same(fe, lccFalseEasting_) && same(fn, lccFalseNorthing_)))
            return false;
    }
    return true;
}

std::optional<GridPosition> GridProjector::Forward(double latitude, double longitude) const {
    if (!usable_ || !std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
        std::fabs(longitude) > 180)
        return std::nullopt;
    double x, y, z;
    // The point is taken at height 0 on WGS-84 and carried through geocentric coordinates to the
    // local ellipsoid. The local height h that comes out is not used further.
    if (!toLocal_->ToTargetGeocentric(latitude, longitude, 0.0, x, y, z)) return std::nullopt;
    double phi, lambda, h;
    if (toLocal_->Target().ToGeodetic(x, y, z, phi, lambda, h) != Ellipsoid::GeodeticResult::Ok) return std::nullopt;
    GridPosition out;
    if (tm_) {
        if (!tm_->Forward(geodesy::Degrees(phi), geodesy::Degrees(lambda), out.easting, out.northing))
            return std::nullopt;
        out.convergence = TransverseMercator::Convergence(a_, f_, latitude, longitude, centralMeridian_);
        // A convergence that cannot be computed does not cost the position; the bearing then goes
        // uncorrected.
        if (!std::isfinite(out.convergence)) out.convergence = 0;
        return out;
    }
    // Another projector may have loaded its own parameters since Setup, so the shared state is
    // checked again for each point.
    if (!LoadLambert()) return std::nullopt;
    const int bits = texts_.lambertOneParallel ? LccGeodeticToGrid1SP(phi, lambda, &out.easting, &out.northing)
                                               : LccGeodeticToGrid2SP(phi, lambda, &out.easting, &out.northing);
    if (bits != 0) return std::nullopt;
    // The meridian through the point leans n x (longitude - central meridian) clockwise from
    // grid north; a true bearing becomes a grid bearing by turning it back by that much, the
    // same sign as the Transverse Mercator convergence (negative east of the meridian).
    double east = lambda - lccMeridian_;
    // Takes the short way round the 180 degree line: a point at -179 with the central meridian at
    // 179 gives -358, which becomes 2 degrees east.
    if (east > geodesy::kPi) east -= 2 * geodesy::kPi;
    if (east < -geodesy::kPi) east += 2 * geodesy::kPi;
    // With n = 0.7, a point 2 degrees east of the central meridian gets a convergence of -1.4
    // degrees.
    out.convergence = -geodesy::Degrees(lccN_ * east);
    return out;
}

std::optional<std::pair<double, double>> GridProjector::Inverse(double easting, double northing) const {
    if (!usable_ || !std::isfinite(easting) || !std::isfinite(northing)) return std::nullopt;
    double localLat = 0, localLon = 0;
    if (tm_) {
        if (!tm_->Inverse(easting, northing, localLat, localLon)) return std::nullopt;
    } else {
        if (!LoadLambert()) return std::nullopt;
        double phi, lambda;
        const int bits = texts_.lambertOneParallel ? LccGridToGeodetic1SP(easting, northing, &phi, &lambda)
                                                   : LccGridToGeodetic2SP(easting, northing, &phi, &lambda);
        if (bits != 0) return std::nullopt;
        localLat = geodesy::Degrees(phi);
        localLon = geodesy::Degrees(lambda);
    }
    // The forward road starts on the WGS-84 ellipsoid (height 0), which lies some tens of
    // metres off the local one; starting the inverse at local height 0 would put the point
    // up to a millimetre aside. So the local height is found that lands on WGS-84 height 0.
    double localHeight = 0, phi = 0, lambda = 0;
    // If the first pass lands at h = 40 m, the local height becomes -40 m and the next pass comes
    // out close to 0. Should the bound still be missed after three passes, the latitude and
    // longitude of the last pass are returned.
    for (int pass = 0; pass < 3; ++pass) {
        double x, y, z, h;
        if (!toWgs84_->ToTargetGeocentric(localLat, localLon, localHeight, x, y, z)) return std::nullopt;
        if (toWgs84_->Target().ToGeodetic(x, y, z, phi, lambda, h) != Ellipsoid::GeodeticResult::Ok)
            return std::nullopt;
        // The bound is 0.1 mm of height; breaking before the correction keeps phi and lambda
        // matched to the height they were computed with.
        if (std::fabs(h) < 1e-4) break;
        localHeight -= h;
    }
    // Latitude comes first, then longitude, both in WGS-84 degrees, the order in which Forward
    // takes them.
    return std::make_pair(geodesy::Degrees(phi), geodesy::Degrees(lambda));
}

}  // namespace nvs
